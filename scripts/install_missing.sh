# Sourced by scripts/deps.sh, scripts/deps-tests.sh and scripts/deps-terminals.sh.
# install_missing [APT_OPTION...] -- PACKAGE...: installs, with apt-get (as root, else with
# sudo), those of the Debian packages that are not installed yet; nothing when all are.
install_missing() {
  local options=()
  while [ "$#" -gt 0 ] && [ "$1" != "--" ]; do
    options+=("$1")
    shift
  done
  shift
  local sudo="" missing=() p
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq "${options[@]}" "${missing[@]}"
  fi
}
