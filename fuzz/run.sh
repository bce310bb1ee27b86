#!/usr/bin/env bash
# Fuzzes the decoders of untrusted bytes for a bounded time, the targets side by side.
#
#   fuzz/run.sh [BUILD_DIR] [SECONDS] [TARGET...]
#
# Configures a Clang build in BUILD_DIR (default build-fuzz, relative to the repository
# root), builds the targets (default all: pcx keys replies prep, i.e. fuzz_pcx, fuzz_keys,
# fuzz_replies, fuzz_prep) and runs each for SECONDS (default 60) at the same time, each on a copy of
# its corpus fuzz/corpus/<target>/ in fuzz-corpus-work/<target>/. An input that crashes a
# target is kept, and the script exits non-zero: a PCX file goes to tests/fixtures/pcx/ as
# fuzz_crash_<hash>.pcx, where the tests pick it up; any other into the target's corpus
# folder, which the tests replay.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build-fuzz}"
seconds="${2:-60}"
shift $(($# < 2 ? $# : 2))
targets=("$@")
[ "${#targets[@]}" -gt 0 ] || targets=(pcx keys replies prep)
case "$build" in /*) ;; *) build="$root/$build" ;; esac
work="$root/fuzz-corpus-work"

if ! command -v clang++ >/dev/null; then
  echo "fuzz/run.sh: clang++ is needed for libFuzzer" >&2
  exit 2
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORLINE_TESTS=OFF -DVORLINE_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

# Leaks inside third-party decoders are no finding of ours (fuzz/lsan.supp says which).
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

rm -rf "$work"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  cp "$root/fuzz/corpus/$t"/* "$work/$t/corpus/"
  "$build/fuzz_$t" "$work/$t/corpus" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/$t/artifacts/" \
    >"$work/$t/log" 2>&1 &
  pids+=($!)
done

failed=()
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  status=0
  wait "${pids[$i]}" || status=$?
  found=0
  for artifact in "$work/$t"/artifacts/*; do
    [ -e "$artifact" ] || continue
    kind="$(basename "$artifact" | cut -d- -f1)"
    hash="$(sha1sum "$artifact" | cut -c1-12)"
    if [ "$t" = pcx ]; then
      kept="tests/fixtures/pcx/fuzz_${kind}_$hash.pcx"
    else
      kept="fuzz/corpus/$t/fuzz_${kind}_$hash"
    fi
    cp "$artifact" "$root/$kept"
    echo "fuzz/run.sh: fuzz_$t: kept $(basename "$artifact") as $kept" >&2
    found=1
  done
  grep -E '^stat::(number_of_executed_units|new_units_added)' "$work/$t/log" |
    sed "s/^/fuzz_$t: /" || true
  if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
    tail -n 40 "$work/$t/log" >&2
    echo "fuzz/run.sh: fuzz_$t failed (status $status); its log: $work/$t/log" >&2
    failed+=("$t")
  fi
done

if [ "${#failed[@]}" -gt 0 ]; then
  exit 1
fi
echo "fuzz/run.sh: no crash in ${seconds} s of each of: ${targets[*]}"
