#!/usr/bin/env bash
# Makes a picture that vorline reads well from a PNG, JPEG or other image: grey, fitted to
# 320 x 200 with the shape it will have on the 4:3 screen, and a palette in which colour
# index i is grey level i, so the index rises with brightness.
#
#   scripts/pcx-from-image.sh [--imagemagick | --netpbm] INPUT OUTPUT.pcx
#
# vorline-prep does this better (contrast stretch, centring); this needs only ImageMagick or
# netpbm.
set -euo pipefail
tool=""
# The first ImageMagick found; a `convert` that is something else is passed over.
im=""
for c in magick convert /usr/bin/convert; do
  if "$c" -version 2>/dev/null | grep -q ImageMagick; then im=$c; break; fi
done
case "${1:-}" in
  --imagemagick) tool=imagemagick; shift ;;
  --netpbm) tool=netpbm; shift ;;
esac
if [ $# -ne 2 ]; then
  echo "usage: $0 [--imagemagick | --netpbm] INPUT OUTPUT.pcx" >&2
  exit 1
fi
in=$1 out=$2
if [ -z "$tool" ]; then
  if [ -n "$im" ]; then tool=imagemagick
  elif command -v ppmtopcx >/dev/null; then tool=netpbm
  else echo "$0: needs ImageMagick (convert) or netpbm" >&2; exit 1; fi
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
case $tool in
  imagemagick)
    # A 256-step grey ramp as the palette to map onto: index i becomes grey i.
    [ -n "$im" ] || { echo "$0: ImageMagick is not installed" >&2; exit 1; }
    "$im" -size 1x256 gradient:black-white -colorspace Gray -set colorspace sRGB "$tmp/ramp.png"
    # Fit into 320 x 240, then squash by 1.2: the old screen's pixels are that much taller.
    "$im" "$in" -resize 320x240 -resize '100%x83.333%!' -colorspace Gray \
      -set colorspace sRGB -dither None -remap "$tmp/ramp.png" "pcx:$tmp/out.pcx"
    ;;
  netpbm)
    pgmramp -lr 256 1 | pgmtoppm white >"$tmp/ramp.ppm"
    anytopnm "$in" | pamscale -xyfit 320 240 | pamscale -yscale 0.83333 | ppmtopgm | pamdepth 255 |
      pgmtoppm white | ppmtopcx -8bit -palette="$tmp/ramp.ppm" >"$tmp/out.pcx"
    ;;
esac
mv "$tmp/out.pcx" "$out"
