#!/usr/bin/env bash
# Installs what building and testing vorline needs on Debian 12. Run as root or with sudo.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev clang-format clang-tidy
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libstb-dev
  python3 tmux imagemagick netpbm
)
# shellcheck source=scripts/install_missing.sh
. "$(dirname "$0")/install_missing.sh"
install_missing -- "${packages[@]}"
