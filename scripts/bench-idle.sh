#!/usr/bin/env bash
# What Orvane and its helper cost while nothing happens, beside the volume
# tray apps a user would pick instead (Debian's volumeicon-alsa and
# pasystray): wake-ups per minute (context switches of all threads, from
# /proc) over a window left untouched, resident memory (RSS, and PSS: the
# shared libraries divided among the processes mapping them) after start and
# after 1,000 volume key presses, and the wake-ups once more after those
# presses.
# All on one Xvfb with two screens (RandR monitors), a system tray (trayer),
# one session bus and one pulseaudio; the apps run one after another, each
# in homes of its own, measured from outside by orvane-hud-road --idle
# (bench/HUDRoadHarness.cpp). The runs are printed side by side.
#
#   scripts/bench-idle.sh [--seconds N] [--settle N] [--player none|playing|paused] [--only NAME]
#
# --seconds: the untouched window (60 by default); --settle: the wait after
# an app starts before it is measured (30 by default: Orvane re-reads its
# screens' insets for the first 20 seconds); --player: an mpv with its MPRIS
# plugin runs meanwhile, playing or paused; --only: measure one app
# (orvane, volumeicon-alsa or pasystray). Orvane runs as a user who has
# finished onboarding and reads now playing through its helper (the MPRIS
# players), so the helper runs and is measured beside it. It sets up and
# builds what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=60
settle=30
player=none
only=""
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds="$2"; shift 2 ;;
    --settle) settle="$2"; shift 2 ;;
    --player) player="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    *) echo "usage: $0 [--seconds N] [--settle N] [--player none|playing|paused] [--only NAME]" >&2; exit 2 ;;
  esac
done
case "$player" in none | playing | paused) ;; *) echo "bench: --player is none, playing or paused" >&2; exit 2 ;; esac
bash scripts/setup.sh bench
bash scripts/build.sh orvane OrvaneHelper orvane-hud-road

harness=build/bench/orvane-hud-road
for f in "$harness" build/Orvane/orvane build/libexec/orvane/OrvaneHelper; do
  if [ ! -x "$f" ]; then
    echo "bench: the build made no $f" >&2
    exit 1
  fi
done

source scripts/services.sh
ensure_runtime_dir
start_xvfb force
start_dbus
start_pulseaudio
if [ -z "${PULSE_SERVER:-}" ]; then
  echo "bench: needs pulseaudio" >&2
  exit 1
fi

# Two screens side by side on the one Xvfb screen, as Qt and the X server
# see them.
xrandr --setmonitor ORVANE-LEFT 960/254x1080/286+0+0 screen >/dev/null
xrandr --setmonitor ORVANE-RIGHT 960/254x1080/286+960+0 none >/dev/null
xrandr --listmonitors >&2

# A tray to dock in, as on a desktop.
trayer --edge top --align right --widthtype request --height 32 --SetDockType false --expand false \
  >"$ORVANE_SERVICE_DIR/trayer.log" 2>&1 &
ORVANE_SERVICE_PIDS+=($!)

if [ "$player" != none ]; then
  # A file of a fixed length: a generated stream's grows every second, and
  # the player says so on the bus each time.
  track="$ORVANE_SERVICE_DIR/tone.wav"
  python3 - "$track" <<'PY'
import math, struct, sys, wave
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(1)
    w.setsampwidth(2)
    w.setframerate(22050)
    w.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(i * 2 * math.pi * 440 / 22050))) for i in range(22050 * 30)))
PY
  mpv --no-config --script=/usr/lib/mpv-mpris/mpris.so --ao=pulse --vo=null --no-terminal --loop-file=inf \
    "$([ "$player" = paused ] && echo --pause || echo --no-pause)" "$track" >"$ORVANE_SERVICE_DIR/mpv.log" 2>&1 &
  ORVANE_SERVICE_PIDS+=($!)
fi

# Homes of the app's own: settings, state, data, cache.
make_home() {
  local home="$ORVANE_SERVICE_DIR/home-$1"
  mkdir -p "$home/config" "$home/state" "$home/data" "$home/cache"
  echo "$home"
}

# Starts one app, lets it settle, measures it (and its helper), stops it.
measure() {
  local name="$1" home="$2" hud="$3"
  shift 3
  XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" XDG_DATA_HOME="$home/data" \
    XDG_CACHE_HOME="$home/cache" "$@" >"$home/output.log" 2>&1 &
  local pid=$!
  echo "bench: $name (pid $pid) settles for $settle s" >&2
  sleep "$settle"
  local flags=(--name "$name" --pid "$pid" --idle "$seconds")
  [ "$hud" = yes ] && flags+=(--hud)
  local helper
  helper="$(pgrep -P "$pid" -x OrvaneHelper || true)"
  [ -n "$helper" ] && flags+=(--also "OrvaneHelper=$helper")
  if [ "$name" = orvane ] && [ -z "$helper" ]; then
    echo "bench: Orvane started no helper" >&2
  fi
  echo "bench: measuring $name over ${seconds} s twice" >&2
  "$harness" "${flags[@]}" | tee "$ORVANE_SERVICE_DIR/$name.tsv" >&2 || true
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  results+=("$ORVANE_SERVICE_DIR/$name.tsv")
}

wanted() { [ -z "$only" ] || [ "$only" = "$1" ]; }

results=()
if wanted orvane; then
  home="$(make_home orvane)"
  mkdir -p "$home/config/Orvane"
  echo '{"hasLaunchedBefore": true, "nowPlayingUseScriptingBridge": false}' \
    >"$home/config/Orvane/com.plovix.Orvane.json"
  measure orvane "$home" yes build/Orvane/orvane
fi
if wanted volumeicon-alsa && command -v volumeicon >/dev/null 2>&1; then
  # Its volume keys on (they are off by default); ALSA's default device is
  # the sound server's.
  home="$(make_home volumeicon-alsa)"
  mkdir -p "$home/config/volumeicon"
  printf '%s\n' '[Hotkeys]' up_enabled=true down_enabled=true mute_enabled=true \
    up=XF86AudioRaiseVolume down=XF86AudioLowerVolume mute=XF86AudioMute >"$home/config/volumeicon/volumeicon"
  measure volumeicon-alsa "$home" no volumeicon
fi
if wanted pasystray && command -v pasystray >/dev/null 2>&1; then
  measure pasystray "$(make_home pasystray)" no pasystray --key-grabbing --notify=none
fi
"$harness" --table "${results[@]}"
echo "bench: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the end" >&2
