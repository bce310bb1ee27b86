#!/usr/bin/env bash
# Installs what building and running vorline and vorline-prep need on Debian 12: a compiler,
# CMake and Ninja, and the libraries the programs are built with. What the tests and the
# lint need on top is installed by scripts/deps-tests.sh (scripts/test.sh runs both).
# Run as root or with sudo.
set -euo pipefail
packages=(
  cmake ninja-build g++
  zlib1g-dev  # vorline: kitty images are compressed PNG
  pkg-config libjpeg-dev libpng-dev liblcms2-dev  # vorline-prep: JPEG, PNG, ICC profiles
  libvips-dev  # vorline-prep: the other formats (opened at run time; built with its headers)
)
# shellcheck source=scripts/install_missing.sh
. "$(dirname "$0")/install_missing.sh"
install_missing -- "${packages[@]}"
