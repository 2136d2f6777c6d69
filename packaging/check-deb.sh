#!/usr/bin/env bash
# Checks a built Debian package: its name, that it holds exactly the files
# an install lays out (the list, relative to /usr) with the programs
# executable, and that it declares what the app needs at run time.
#   check-deb.sh orvane_<version>_<arch>.deb FILE_LIST
set -euo pipefail

deb="$1"
list="$2"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
field() {
  dpkg-deb -f "$deb" "$1"
}

version="$(field Version)"
arch="$(field Architecture)"
[ "$(field Package)" = orvane ] || fail "the package is named $(field Package)"
[ "$arch" = "$(dpkg --print-architecture)" ] || fail "the package is for $arch"
[ "$(basename "$deb")" = "orvane_${version}_${arch}.deb" ] || fail "the file is named $(basename "$deb")"

# Files and links only; directories come with them.
contents="$(dpkg-deb -c "$deb")"
expected="$(sed 's|^|usr/|' "$list" | sort)"
actual="$(echo "$contents" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort)"
if [ "$expected" != "$actual" ]; then
  fail "the package's files differ from the list (< listed, > packed):"
  diff <(echo "$expected") <(echo "$actual") >&2 || true
fi
for program in "$(grep '/orvane$' "$list")" "$(grep '/OrvaneHelper$' "$list")"; do
  echo "$contents" | grep -qE "^-rwxr-xr-x root/root .* \./usr/$program\$" || fail "usr/$program is no executable of root's"
done

# The libraries' packages, found by dpkg-shlibdeps, and the tools the app starts.
depends="$(field Depends)"
for needed in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libqt6network6 libqt6svg6 \
  libpulse0 libpulse-mainloop-glib0 libxcb1 libxcb-keysyms1 xdg-utils qt6-image-formats-plugins; do
  echo "$depends" | grep -qE "(^|, )$needed( |,|$)" || fail "Depends lacks $needed: $depends"
done

[ "$failures" -eq 0 ] || exit 1
echo "check-deb: ok ($(basename "$deb"); Depends: $depends)"
