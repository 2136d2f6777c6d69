#!/usr/bin/env bash
# Checks a built Debian package: its name, that it holds exactly the files
# an install lays out (the list, relative to /usr) with the programs
# executable, that it declares what the app needs at run time, runs no
# maintainer script and that its changelog ends at its version.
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
for program in "$(grep '/orvane$' "$list")" "$(grep '/orvane-key$' "$list")" "$(grep '/OrvaneHelper$' "$list")"; do
  echo "$contents" | grep -qE "^-rwxr-xr-x root/root .* \./usr/$program\$" || fail "usr/$program is no executable of root's"
done

# The libraries' packages, found by dpkg-shlibdeps, and the tools the app starts.
depends="$(field Depends)"
for needed in libc6 libdbus-1-3 libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libqt6network6 libqt6svg6 \
  libpulse0 libpulse-mainloop-glib0 libxcb1 libxcb-keysyms1 libjpeg62-turbo libpng16-16 xdg-utils \
  qt6-image-formats-plugins; do
  echo "$depends" | grep -qE "(^|, )$needed( |,|$)" || fail "Depends lacks $needed: $depends"
done

# Installing and removing it runs nothing: the library lives in the app's own
# folder, so there is no ldconfig to call.
scripts="$(dpkg-deb --ctrl-tarfile "$deb" | tar -tf - | sed -n 's|^\./||; /^\(pre\|post\)\(inst\|rm\)$\|^triggers$/p' | xargs)"
[ -z "$scripts" ] || fail "the package has maintainer scripts: $scripts"

# The changelog's latest entry is this version.
changelog="$(mktemp)"
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/orvane/changelog.gz | gzip -dc >"$changelog" || true
latest="$(dpkg-parsechangelog -l "$changelog" -S Version 2>/dev/null || true)"
rm -f "$changelog"
[ "$latest" = "$version" ] || fail "the changelog's latest entry is \"$latest\", not $version (add one to packaging/changelog)"

[ "$failures" -eq 0 ] || exit 1
echo "check-deb: ok ($(basename "$deb"); Depends: $depends)"
