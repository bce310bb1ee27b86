#!/usr/bin/env bash
# Makes the Debian package from a build folder and checks it:
#   scripts/check-package.sh BUILD_DIR
# `cpack -G DEB` must give vorline_VERSION_amd64.deb holding the three programs, their man pages,
# the two sample pictures and the copyright file, with the runtime libraries vorline-prep
# needs as dependencies (the ones it links and libvips, which it opens with dlopen); `cmake --install` must install the same files. The package is then
# unpacked into a scratch root and the programs run from there: vorline takes no options,
# so `vorline --version` answers with its help text, whose title line carries the version,
# and status 1; `vorline-prep --version` and `vorline-grab --version` answer with status 0.
set -euo pipefail
build=$(realpath "${1:?usage: scripts/check-package.sh BUILD_DIR}")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb="$build/vorline_${version}_${arch}.deb"
scratch=$(mktemp -d /tmp/vorline-package-XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "package: $*" >&2; failed=1; }

rm -f "$deb"
(cd "$build" && cpack -G DEB >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log" >&2; exit 1; }
[ -f "$deb" ] || { echo "package: cpack made no $deb" >&2; exit 1; }

want=(
  usr/bin/vorline
  usr/bin/vorline-prep
  usr/bin/vorline-grab
  usr/share/man/man1/vorline.1
  usr/share/man/man1/vorline-prep.1
  usr/share/man/man1/vorline-grab.1
  usr/share/vorline/samples/shaded_scene.pcx
  usr/share/vorline/samples/test_card.pcx
  usr/share/doc/vorline/copyright
)
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./||' | grep -v '/$' | sort >"$scratch/deb.list"
for f in "${want[@]}"; do
  grep -qx "$f" "$scratch/deb.list" || fail "$f is not in $(basename "$deb")"
done

depends=$(dpkg-deb -f "$deb" Depends)
vips_package=$(sed -n 's/^VORLINE_VIPS_PACKAGE:INTERNAL=//p' "$build/CMakeCache.txt")
for lib in libc6 libstdc++6 libjpeg62-turbo libpng16-16 liblcms2-2 "$vips_package"; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends ($depends) does not name $lib"
done

# cmake --install puts the same files in place (under its own prefix).
cmake --install "$build" --prefix "$scratch/install/usr" >/dev/null
(cd "$scratch/install" && find . -type f | sed 's|^\./||' | sort) >"$scratch/install.list"
diff -u "$scratch/deb.list" "$scratch/install.list" >&2 || fail "cmake --install and the package differ"

dpkg-deb -x "$deb" "$scratch/root"
status=0
"$scratch/root/usr/bin/vorline" --version </dev/null >"$scratch/version.txt" 2>/dev/null || status=$?
[ "$status" -eq 1 ] || fail "vorline --version ended with status $status, not 1"
tr -d '\r' <"$scratch/version.txt" | grep -qx "VORLINE v${version} - .*" ||
  fail "vorline --version printed no title line with v$version"
"$scratch/root/usr/bin/vorline-prep" --version >/dev/null || fail "vorline-prep --version failed"
"$scratch/root/usr/bin/vorline-grab" --version >/dev/null || fail "vorline-grab --version failed"

if [ "$failed" -eq 0 ]; then
  echo "package: $(basename "$deb") holds ${#want[@]} files, Depends: $depends; vorline $version runs from it"
fi
exit "$failed"
