#!/usr/bin/env bash
# The volume key's road measured from outside the apps, as a user meets it,
# by orvane-hud-road (bench/HUDRoadHarness.cpp): key → volume applied on the
# sound server, → HUD window mapped, → first frame whose pixels differ
# visibly from the desktop (median and 99th percentile, HUD hidden before
# each press) and the dark pixels it and the show's other frames have
# beyond the HUD at rest, CPU per press shown and hidden and per 100 volume
# changes, a held key, resident memory idle, after the first press and
# after 1,000 presses. Then CPU per show and hide for each of Orvane's
# transition kinds, and for the other HUDs. Each app runs alone on a
# private Xvfb (no compositing manager), session bus and pulseaudio; the
# runs are printed side by side, each figure the range over the runs.
#
#   scripts/bench-hud-road.sh [--presses N] [--shows N] [--runs N] [--flood] [--load]
#                             [--hud NAME=COMMAND]... [--app NAME=COMMAND]...
#
# --runs: how many times every app is measured (default 1).
# --shows: presses per transition kind for its CPU figure (default 30;
# 0 leaves that part out).
# --flood: Orvane is measured while bench/flood-intents.py calls its intents
# (each a settings change) as fast as it answers them.
#
# --load: every app is measured while scripts/bench-load.sh runs a compiler
# build's load (one compiler per core, ORVANE_LOAD_JOBS to change it); its
# rows are named NAME-loaded.
#
# --hud names an app that draws a HUD window of its own, --app one that does
# not (only its key → volume road is timed). Without any, Orvane from build/
# and mate-settings-daemon (its media-keys plugin draws an OSD window of its
# own) as HUDs, and pasystray grabbing the volume keys. It sets up and
# builds what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

presses=200
shows=30
runs=1
flood=no
load=no
huds=()
others=()
while [ $# -gt 0 ]; do
  case "$1" in
    --presses) presses="$2"; shift 2 ;;
    --shows) shows="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --flood) flood=yes; shift ;;
    --load) load=yes; shift ;;
    --hud) huds+=("$2"); shift 2 ;;
    --app) others+=("$2"); shift 2 ;;
    *) echo "usage: $0 [--presses N] [--shows N] [--runs N] [--flood] [--load] [--hud NAME=COMMAND]... [--app NAME=COMMAND]..." >&2; exit 2 ;;
  esac
done
bash scripts/setup.sh bench
bash scripts/build.sh orvane OrvaneHelper orvane-hud-road
if [ ${#huds[@]} -eq 0 ] && [ ${#others[@]} -eq 0 ]; then
  huds=("orvane=build/Orvane/orvane")
  if command -v mate-settings-daemon >/dev/null 2>&1; then
    # in a MATE session of its own, as the desktop starts it
    huds+=("mate-settings-daemon=env XDG_CURRENT_DESKTOP=MATE mate-settings-daemon")
  else
    echo "bench: mate-settings-daemon is not installed (scripts/setup.sh bench installs it)" >&2
  fi
  if command -v pasystray >/dev/null 2>&1; then
    others=("pasystray=pasystray --key-grabbing --notify=none")
  else
    echo "bench: pasystray is not installed (scripts/setup.sh bench installs it)" >&2
  fi
fi
for number in "$presses" "$shows" "$runs"; do
  case "$number" in
    '' | *[!0-9]*) echo "bench: --presses, --shows and --runs take a whole number" >&2; exit 2 ;;
  esac
done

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

# Starts one app in homes of its own, waits until it takes keys, measures
# it: measure NAME COMMAND HUD(yes|no) SETTINGS [HARNESS OPTION]...
# SETTINGS: Orvane's settings file to start with (empty: none).
measure() {
  local name="$1" command="$2" hud="$3" settings="$4"
  shift 4
  local home="$ORVANE_SERVICE_DIR/home-$name"
  rm -rf "$home"
  mkdir -p "$home/config/Orvane" "$home/state" "$home/data" "$home/cache"
  [ -z "$settings" ] || printf '%s\n' "$settings" >"$home/config/Orvane/com.plovix.Orvane.json"
  local argv
  read -r -a argv <<<"$command"
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" \
    XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" "${argv[@]}" >"$home/output.log" 2>&1 &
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
  local flags=(--name "$name" --pid "$pid" "$@")
  [ "$hud" = yes ] && flags+=(--hud)
  echo "bench: measuring $name (pid $pid) ${*}" >&2
  local out="$ORVANE_SERVICE_DIR/$name-run$run$1.tsv"
  "$harness" "${flags[@]}" | tee "$out" >&2 || true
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
  measured+=("$out")
}

kinds=(blurGrow blurShrink fade grow shrink growFromEdge popInFadeOut growFromEdgeFadeOut)
results=()
transitions=()
for ((run = 1; run <= runs; run++)); do
  measured=()
  for app in "${huds[@]}"; do
    measure "${app%%=*}" "${app#*=}" yes "" --presses "$presses"
  done
  for app in "${others[@]}"; do
    measure "${app%%=*}" "${app#*=}" no "" --presses "$presses"
  done
  results+=("${measured[@]}")
  [ "$shows" -gt 0 ] || continue
  # CPU per show and hide: Orvane with each transition kind, the other HUDs
  # as they come.
  measured=()
  for app in "${huds[@]}"; do
    name="${app%%=*}"
    if [ "$name" = orvane ]; then
      for kind in "${kinds[@]}"; do
        measure "orvane $kind" "${app#*=}" yes "{\"popupTransition\":\"{\\\"$kind\\\":{}}\"}" --shows "$shows"
      done
    else
      measure "$name" "${app#*=}" yes "" --shows "$shows"
    fi
  done
  transitions+=("${measured[@]}")
done
"$harness" --table "${results[@]}"
if [ ${#transitions[@]} -gt 0 ]; then
  echo
  "$harness" --table "${transitions[@]}"
fi
