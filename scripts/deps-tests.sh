#!/usr/bin/env bash
# Installs what the tests, the benchmarks, the fuzzers and the lint need on top of
# scripts/deps.sh (Debian 12): clang with its sanitizer and fuzzer runtimes, clang-format and
# clang-tidy, GoogleTest and Google Mock, Google Benchmark, and the tools the tests run for
# real (ImageMagick and netpbm for the picture recipes, tmux for the terminal tests, Python
# for the fixture and measuring scripts), and dpkg-shlibdeps and file for the Debian package
# that scripts/check-package.sh makes. Run as root or with sudo.
set -euo pipefail
packages=(
  clang libclang-rt-14-dev clang-format clang-tidy
  libgtest-dev libgmock-dev libbenchmark-dev
  imagemagick netpbm tmux python3
  dpkg-dev file
)
# shellcheck source=scripts/install_missing.sh
. "$(dirname "$0")/install_missing.sh"
install_missing -- "${packages[@]}"
