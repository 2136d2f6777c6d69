#!/usr/bin/env bash
# Configures (once) and builds Orvane into build/. With --sanitize it builds
# into build-sanitize/ instead, every target with AddressSanitizer and
# UndefinedBehaviorSanitizer (no benchmarks). ORVANE_JOBS caps the jobs
# (default: one per core).
set -euo pipefail
cd "$(dirname "$0")/.."

dir=build
options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-sanitize
  options+=(-DORVANE_SANITIZE=ON -DORVANE_BUILD_BENCH=OFF)
fi
generator=()
if command -v ninja >/dev/null 2>&1 && [ ! -f "$dir/CMakeCache.txt" ]; then
  generator=(-G Ninja)
fi
cmake -S . -B "$dir" "${generator[@]}" "${options[@]}" >/dev/null
cmake --build "$dir" -j "${ORVANE_JOBS:-$(nproc)}"
