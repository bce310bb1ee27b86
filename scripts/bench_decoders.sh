#!/usr/bin/env bash
# Measures vorline-prep's whole run on large photos beside vipsthumbnail and ImageMagick doing
# the nearest job (a picture shrunk to fit 320 x 200), and vorline-prep's peak memory.
#
#   scripts/bench_decoders.sh [BUILD_DIR] [WORK_DIR]
#
# The inputs are made once in WORK_DIR (default /tmp/vorline-bench-prep) with vips from a
# smooth synthetic scene plus grain, so that the compressed files are photo-like in size.
# Each command runs three times; the best wall time is printed, with vorline-prep's peak
# resident memory (VmHWM, from GNU time's maximum resident set size) and the ratios.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="${2:-/tmp/vorline-bench-prep}"
prep="$build/vorline-prep"
for tool in vips vipsthumbnail /usr/bin/convert /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench_decoders.sh: $tool is needed" >&2; exit 2; }
done
[ -x "$prep" ] || { echo "bench_decoders.sh: no $prep (build first)" >&2; exit 2; }
mkdir -p "$work"
cd "$work"

# photo W H OUT: a W x H picture, broad shapes from a radial gradient and a sine grid, with
# noise of the size a camera leaves.
photo() {
  local w=$1 h=$2 out=$3
  [ -e "$out" ] && return
  vips xyz "xy-$w.v" "$w" "$h"
  vips sines "s-$w.v" "$w" "$h" --hfreq 3 --vfreq 2
  vips gaussnoise "n-$w.v" "$w" "$h" --sigma 12 --mean 0
  vips linear "s-$w.v" "a-$w.v" 90 128 --uchar
  vips add "a-$w.v" "n-$w.v" "b-$w.v"
  vips bandjoin "b-$w.v b-$w.v b-$w.v" "c-$w.v"
  vips linear "c-$w.v" "d-$w.v" "1 0.8 0.6" "0 20 40" --uchar
  case "$out" in
    *.pgm) vips colourspace "d-$w.v" "g-$w.v" grey16 && vips copy "g-$w.v" "$out" ;;
    *) vips copy "d-$w.v" "$out" ;;
  esac
  rm -f xy-"$w".v s-"$w".v n-"$w".v a-"$w".v b-"$w".v c-"$w".v d-"$w".v g-"$w".v
}
photo 4000 3000 photo-4000x3000.jpg
photo 10000 10000 photo-10000x10000.png
photo 10000 10000 photo-10000x10000.jpg
photo 10000 10000 photo-10000x10000-16bit.pgm
photo 6000 4000 photo-6000x4000.heic
photo 6000 4000 photo-6000x4000.webp
photo 30000 20000 photo-30000x20000.jpg

# best SECONDS of three runs of a command, printed as "seconds max_rss_kib", or "- -" when
# the command fails (ImageMagick's resource policy refuses some of the largest pictures)
measure() {
  local best="" rss=""
  for _ in 1 2 3; do
    if ! /usr/bin/time -f '%e %M' -o time.out "$@" >/dev/null 2>&1; then
      echo "- -"
      return
    fi
    read -r t m <time.out
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; rss=$m; fi
  done
  echo "$best $rss"
}

printf '%-28s %10s %10s %12s %12s %10s %10s\n' input prep_s prep_MiB vipsthumb_s convert_s prep/vips prep/IM
for input in photo-4000x3000.jpg photo-10000x10000.jpg photo-10000x10000.png \
             photo-10000x10000-16bit.pgm photo-6000x4000.heic photo-6000x4000.webp \
             photo-30000x20000.jpg; do
  read -r p pm < <(measure "$prep" "$input" out.pcx)
  read -r v _ < <(measure vipsthumbnail "$input" --size 320x200 -o "$work/thumb.jpg")
  read -r c _ < <(measure /usr/bin/convert "$input" -resize 320x200 thumb-im.png)
  awk -v i="$input" -v p="$p" -v pm="$pm" -v v="$v" -v c="$c" '
    function shown(x, f) { return x == "-" ? "failed" : sprintf(f, x) }
    function ratio(a, b) { return (a == "-" || b == "-" || b == 0) ? "-" : sprintf("%.2f", a / b) }
    BEGIN {
      printf "%-28s %10s %10s %12s %12s %10s %10s\n", i, shown(p, "%.2f"),
             (pm == "-" ? "-" : sprintf("%.1f", pm / 1024)), shown(v, "%.2f"), shown(c, "%.2f"),
             ratio(p, v), ratio(p, c) }'
done
