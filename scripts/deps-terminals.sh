#!/usr/bin/env bash
# Installs the terminals and the X/Wayland tools that scripts/terminals.sh runs vorline in
# (Debian 12). Not part of scripts/deps.sh: building and testing need none of this.
# Run as root or with sudo.
set -euo pipefail
packages=(
  # a private X server and a headless Wayland compositor, keys, the mouse and screenshots
  # for both (xdotool clicks under X; under sway scripts/wayland_pointer.py, in Python, makes
  # a virtual pointer: ydotool would need /dev/uinput, and a headless sway reads no device)
  xvfb xauth x11-utils xdotool xclip imagemagick python3 python3-pil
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
