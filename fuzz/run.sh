#!/usr/bin/env bash
# Fuzzes the PCX decoder for a bounded time.
#
#   fuzz/run.sh [BUILD_DIR] [SECONDS]
#
# Configures a Clang build in BUILD_DIR (default build-fuzz, relative to the repository
# root), builds fuzz_pcx and runs it for SECONDS (default 60) on a copy of fuzz/corpus in
# fuzz-corpus-work/. An input that crashes the decoder is copied into tests/fixtures/pcx/
# as fuzz_crash_<hash>.pcx, where the tests pick it up, and the script exits non-zero.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build-fuzz}"
seconds="${2:-60}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
work="$root/fuzz-corpus-work"

if ! command -v clang++ >/dev/null; then
  echo "fuzz/run.sh: clang++ is needed for libFuzzer" >&2
  exit 2
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORLINE_TESTS=OFF -DVORLINE_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target fuzz_pcx

rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
cp "$root"/fuzz/corpus/* "$work/corpus/"

status=0
"$build/fuzz_pcx" "$work/corpus" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$work/artifacts/" || status=$?

found=0
for artifact in "$work"/artifacts/*; do
  [ -e "$artifact" ] || continue
  name="fuzz_$(basename "$artifact" | cut -d- -f1)_$(sha1sum "$artifact" | cut -c1-12).pcx"
  cp "$artifact" "$root/tests/fixtures/pcx/$name"
  echo "fuzz/run.sh: kept $(basename "$artifact") as tests/fixtures/pcx/$name" >&2
  found=1
done

if [ "$status" -ne 0 ] || [ "$found" -ne 0 ]; then
  echo "fuzz/run.sh: the fuzzer failed (status $status)" >&2
  exit 1
fi
echo "fuzz/run.sh: no crash in ${seconds} s"
