#!/usr/bin/env bash
# Installs the terminals and the X/Wayland tools that scripts/terminals.sh runs vorline in
# (Debian 12). Not part of scripts/deps.sh: building and testing need none of this.
# Run as root or with sudo.
set -euo pipefail
packages=(
  # a private X server and a headless Wayland compositor, keys and screenshots for both
  xvfb xauth x11-utils xdotool xclip imagemagick python3-pil
  sway wtype grim
  dbus dbus-x11 libgl1-mesa-dri
  fonts-dejavu-core xfonts-base
  # the terminals
  xterm mlterm kitty foot konsole gnome-terminal xfce4-terminal alacritty
  rxvt-unicode stterm zutty tmux screen
)
# shellcheck source=scripts/install_missing.sh
. "$(dirname "$0")/install_missing.sh"
install_missing --no-install-recommends -- "${packages[@]}"
