#!/usr/bin/env bash
# Configures and builds Orvane into build/:
#   scripts/build.sh [--sanitize] [--app] [TARGET...]
# Without options: everything, the tests and benchmarks too. --app: the app,
# its helper and libViewTweaks only; a build/ made by it has no tests or
# benchmarks until the next plain build.sh, and one made before keeps what
# it had. TARGETs: only those (with the tests and benchmarks configured).
# --sanitize builds into build-sanitize/ instead, every target with
# AddressSanitizer and UndefinedBehaviorSanitizer (no benchmarks).
# ORVANE_JOBS caps the jobs (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
suite=(-DORVANE_BUILD_TESTS=ON -DORVANE_BUILD_BENCH=ON)
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --sanitize)
      dir=build-sanitize
      options+=(-DORVANE_SANITIZE=ON)
      [ ${#suite[@]} -eq 0 ] || suite=(-DORVANE_BUILD_TESTS=ON -DORVANE_BUILD_BENCH=OFF)
      ;;
    --app)
      suite=()
      targets=(orvane OrvaneHelper ViewTweaks)
      ;;
    -*)
      echo "usage: $0 [--sanitize] [--app] [TARGET...]" >&2
      exit 2
      ;;
    *) targets+=("$1") ;;
  esac
  shift
done
if [ ${#suite[@]} -eq 0 ] && [ ! -f "$dir/CMakeCache.txt" ]; then
  suite=(-DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF)
fi
generator=()
if command -v ninja >/dev/null 2>&1 && [ ! -f "$dir/CMakeCache.txt" ]; then
  generator=(-G Ninja)
fi
cmake -S . -B "$dir" "${generator[@]}" "${options[@]}" "${suite[@]}" >/dev/null
build=(cmake --build "$dir" -j "${ORVANE_JOBS:-$(nproc)}")
if [ ${#targets[@]} -gt 0 ]; then
  build+=(--target "${targets[@]}")
fi
"${build[@]}"
