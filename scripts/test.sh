#!/usr/bin/env bash
# Sets up, builds and runs every test. The services the tests talk to
# (a virtual X display, a private D-Bus session bus, a pulseaudio with a
# null sink, a headless sway for the Wayland tests) are started here and
# stopped at the end.
#
# With --sanitize the whole suite runs built with AddressSanitizer and
# UndefinedBehaviorSanitizer (build-sanitize/): the tests and the app and
# helper they start. Every report, from a test or from a child process, is
# written to a folder that is checked at the end; any report fails the run.
# ORVANE_JOBS caps the build and test jobs (default: one per core). Further
# arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize=()
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=(--sanitize)
  shift
fi
bash scripts/setup.sh test
bash scripts/build.sh "${sanitize[@]}"
source scripts/services.sh
# The tests' own compositor only: a desktop's Wayland session would draw the
# X11 tests' app there.
unset WAYLAND_DISPLAY
ensure_runtime_dir force
start_xvfb force
start_dbus
start_pulseaudio
start_sway || echo "test: no headless sway; the Wayland tests will be skipped" >&2
if [ ${#sanitize[@]} -eq 0 ]; then
  ctest --test-dir build --output-on-failure -j "${ORVANE_JOBS:-$(nproc)}" "$@"
  exit 0
fi

source scripts/sanitize-env.sh
status=0
# The EndToEnd.* tests start the README's run command, which builds and runs
# the plain build/ app: the other end-to-end tests start the sanitized app.
ctest --test-dir build-sanitize --output-on-failure -j "${ORVANE_JOBS:-$(nproc)}" -E '^EndToEnd\.' "$@" || status=$?
if ! sanitizer_reports_clean; then
  status=1
fi
exit $status
