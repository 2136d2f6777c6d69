#!/usr/bin/env bash
# Sets up, builds and runs every test. The services the tests talk to
# (a virtual X display, a private D-Bus session bus, a pulseaudio with a
# null sink) are started here and
# stopped at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
source scripts/services.sh
ensure_runtime_dir
start_xvfb force
start_dbus
start_pulseaudio
ctest --test-dir build --output-on-failure -j "$(nproc)" "$@"
