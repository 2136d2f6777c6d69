#!/usr/bin/env bash
# Builds the Debian package: sets up, configures a Release build for the /usr
# prefix in build-package/, builds it, packs it with CPack and checks the
# package, then has lintian check it (an error or warning fails). The
# package lands in the project's folder as
# orvane_<version>_<arch>.deb; install it with `sudo apt install ./orvane_*.deb`.
#   ORVANE_JOBS=N  build jobs (default: the number of processors)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh package

dir=build-package
generator=()
if command -v ninja >/dev/null 2>&1 && [ ! -f "$dir/CMakeCache.txt" ]; then
  generator=(-G Ninja)
fi
cmake -S . -B "$dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "${ORVANE_JOBS:-$(nproc)}"
rm -f "$dir"/orvane_*.deb
(cd "$dir" && cpack -G DEB)
deb="$(ls "$dir"/orvane_*.deb)"
bash packaging/check-deb.sh "$deb" "$dir/packaging/installed-files.txt"
# Debian's own checks, their findings shown: an error or a warning fails.
if ! lintian --fail-on error,warning "$deb"; then
  echo "package: lintian found errors or warnings in $(basename "$deb")" >&2
  exit 1
fi
echo "lintian: clean"
mv -f "$deb" .
echo "package: $(basename "$deb")"
