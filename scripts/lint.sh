#!/usr/bin/env bash
# Checks the C++ sources against the project's habits; exits non-zero on any finding.
#
#   scripts/lint.sh [BUILD_DIR]
#
# 1. clang-format: every C++ file in the source folders is already formatted (.clang-format).
# 2. clang-tidy with the repository's .clang-tidy over the program's own files (app, kit,
#    converter, terminal, tools, fuzz) as BUILD_DIR (default build) compiles them, read from
#    its compile_commands.json; the headers they include are checked with them.
# The tests are formatted but not tidied: GoogleTest's macros are outside the code's habits.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
jobs="${LINT_JOBS:-$(nproc)}"
format="$(command -v clang-format-14 || command -v clang-format || true)"
tidy="$(command -v clang-tidy-14 || command -v clang-tidy || true)"
if [ -z "$format" ] || [ -z "$tidy" ]; then
  echo "lint.sh: clang-format and clang-tidy are needed (scripts/deps.sh installs them)" >&2
  exit 2
fi
if [ ! -f "$build/compile_commands.json" ]; then
  echo "lint.sh: no $build/compile_commands.json: configure that build first" >&2
  exit 2
fi
cd "$root"
status=0

echo "== clang-format ($("$format" --version | grep -o 'version [0-9.]*'))"
# shellcheck source=scripts/cpp_sources.sh
. scripts/cpp_sources.sh
if ! cpp_sources | xargs -0 "$format" --dry-run -Werror; then
  echo "lint.sh: clang-format finds files out of format: run scripts/format.sh" >&2
  status=1
fi

echo "== clang-tidy ($("$tidy" --version | grep -o 'version [0-9.]*'))"
# One entry per source file (the kit is compiled twice: once more for the fuzzer).
mapfile -d '' files < <(python3 - "$build/compile_commands.json" "$root" <<'PY'
import json, os, sys
root = sys.argv[2] + "/"
seen = []
for entry in json.load(open(sys.argv[1])):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    rel = path[len(root):] if path.startswith(root) else ""
    if rel.split("/")[0] in ("app", "kit", "converter", "terminal", "tools", "fuzz"):
        if path not in seen:
            seen.append(path)
sys.stdout.write("".join(p + "\0" for p in seen))
PY
)
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
printf '%s\0' "${files[@]}" |
  xargs -0 -n 1 -P "$jobs" "$tidy" -p "$build" --quiet 2>/dev/null >"$log" || true
# Each finding once, though a header included by many files reports it from each.
# A layer's headers are reached through the build's include links (build/layers/<layer>/):
# the source path is named instead.
findings="$(grep -E '^[^ ]+:[0-9]+:[0-9]+: (warning|error):' "$log" |
  sed -E "s|^$build/layers/[^/]+/|$root/|" | sort -u || true)"
count="$(printf '%s' "$findings" | grep -c . || true)"
if [ "$count" -gt 0 ]; then
  printf '%s\n' "$findings"
  echo "lint.sh: clang-tidy: $count findings in ${#files[@]} files" >&2
  status=1
else
  echo "lint.sh: clang-tidy: no findings in ${#files[@]} files"
fi
exit "$status"
