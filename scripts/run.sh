#!/usr/bin/env bash
# Sets up, builds and starts Orvane. Without a display it starts a virtual
# one (Xvfb) and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
source scripts/services.sh
ensure_runtime_dir
start_xvfb
echo "run: starting Orvane (logs in \${XDG_STATE_HOME:-~/.local/state}/Orvane/logs; Ctrl-C quits)"
build/Orvane/orvane "$@" &
app=$!
trap 'kill -TERM $app 2>/dev/null; wait $app; stop_services' INT TERM
wait $app
