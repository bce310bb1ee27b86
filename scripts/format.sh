#!/usr/bin/env bash
# Formats every C++ source of the project's folders in place with clang-format and the
# repository's .clang-format. scripts/lint.sh checks the same files.
set -euo pipefail
cd "$(dirname "$0")/.."
format="$(command -v clang-format-14 || command -v clang-format || true)"
if [ -z "$format" ]; then
  echo "format.sh: clang-format is needed (scripts/deps.sh installs it)" >&2
  exit 2
fi
# shellcheck source=scripts/cpp_sources.sh
. scripts/cpp_sources.sh
cpp_sources | xargs -0 "$format" -i
