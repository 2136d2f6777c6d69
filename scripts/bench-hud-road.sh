#!/usr/bin/env bash
# The volume key's road measured from outside the apps, as a user meets it,
# by orvane-hud-road (bench/HUDRoadHarness.cpp): key → volume applied on the
# sound server, → HUD window mapped, → first HUD pixels (median and 99th
# percentile, HUD hidden before each press), CPU per 100 volume changes,
# a held key, resident memory idle, after the first press and after 1,000
# presses. Each app runs alone on a private Xvfb, session bus and pulseaudio;
# the runs are printed side by side.
#
#   scripts/bench-hud-road.sh [--presses N] [--flood] [--load] [--hud NAME=COMMAND]... [--app NAME=COMMAND]...
#
# --flood: Orvane is measured while bench/flood-intents.py calls its intents
# (each a settings change) as fast as it answers them.
#
# --load: every app is measured while scripts/bench-load.sh runs a compiler
# build's load (one compiler per core, ORVANE_LOAD_JOBS to change it); its
# rows are named NAME-loaded.
#
# --hud names an app that draws a HUD window of its own, --app one that does
# not (only its key → volume road is timed). Without any, Orvane from build/
# and pasystray grabbing the volume keys. It sets up and builds what it
# needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

presses=200
flood=no
load=no
huds=()
others=()
while [ $# -gt 0 ]; do
  case "$1" in
    --presses) presses="$2"; shift 2 ;;
    --flood) flood=yes; shift ;;
    --load) load=yes; shift ;;
    --hud) huds+=("$2"); shift 2 ;;
    --app) others+=("$2"); shift 2 ;;
    *) echo "usage: $0 [--presses N] [--flood] [--load] [--hud NAME=COMMAND]... [--app NAME=COMMAND]..." >&2; exit 2 ;;
  esac
done
bash scripts/setup.sh bench
bash scripts/build.sh orvane OrvaneHelper orvane-hud-road
if [ ${#huds[@]} -eq 0 ] && [ ${#others[@]} -eq 0 ]; then
  huds=("orvane=build/Orvane/orvane")
  if command -v pasystray >/dev/null 2>&1; then
    others=("pasystray=pasystray --key-grabbing --notify=none")
  else
    echo "bench: pasystray is not installed (scripts/setup.sh bench installs it); measuring Orvane alone" >&2
  fi
fi

harness=build/bench/orvane-hud-road
if [ ! -x "$harness" ]; then
  echo "bench: the build made no $harness" >&2
  exit 1
fi

source scripts/services.sh
ensure_runtime_dir
start_xvfb force
start_dbus
start_pulseaudio
if [ -z "${PULSE_SERVER:-}" ]; then
  echo "bench: needs pulseaudio" >&2
  exit 1
fi

# Starts one app in homes of its own, waits until it takes keys, measures it.
measure() {
  local name="$1" command="$2" hud="$3"
  local home="$ORVANE_SERVICE_DIR/home-$name"
  mkdir -p "$home/config" "$home/state" "$home/data" "$home/cache"
  local argv
  read -r -a argv <<<"$command"
  XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" "${argv[@]}" >"$home/output.log" 2>&1 &
  local pid=$!
  # Orvane says when it listens; for the others a few seconds will do.
  local waited=0
  while [ $waited -lt 300 ]; do
    grep -qs "Listening to keyboard keys" "$home"/state/Orvane/logs/* && break
    [ $waited -ge 30 ] && [ ! -d "$home/state/Orvane" ] && break
    sleep 0.1
    waited=$((waited + 1))
  done
  sleep 1
  local flooder=""
  if [ "$flood" = yes ] && [ -d "$home/state/Orvane" ]; then
    /usr/bin/python3 bench/flood-intents.py >"$home/flood.log" 2>&1 &
    flooder=$!
    name="$name-flooded"
  fi
  local loader=""
  if [ "$load" = yes ]; then
    bash scripts/bench-load.sh "${ORVANE_LOAD_JOBS:-$(nproc)}" &
    loader=$!
    name="$name-loaded"
    sleep 3
  fi
  local flags=(--name "$name" --pid "$pid" --presses "$presses")
  [ "$hud" = yes ] && flags+=(--hud)
  echo "bench: measuring $name (pid $pid)" >&2
  "$harness" "${flags[@]}" | tee "$ORVANE_SERVICE_DIR/$name.tsv" >&2 || true
  if [ -n "$loader" ]; then
    kill -TERM "$loader" 2>/dev/null || true
    wait "$loader" 2>/dev/null || true
  fi
  if [ -n "$flooder" ]; then
    kill "$flooder" 2>/dev/null || true
    wait "$flooder" 2>/dev/null || true
  fi
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  results+=("$ORVANE_SERVICE_DIR/$name.tsv")
}

results=()
for app in "${huds[@]}"; do
  measure "${app%%=*}" "${app#*=}" yes
done
for app in "${others[@]}"; do
  measure "${app%%=*}" "${app#*=}" no
done
"$harness" --table "${results[@]}"
