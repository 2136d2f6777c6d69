#!/usr/bin/env bash
# Sets up, builds and starts Orvane:
#   scripts/run.sh [--demo] [ORVANE-OPTION...]
#
# In the user's session, Wayland ($WAYLAND_DISPLAY) or X11 ($DISPLAY), Orvane
# starts there, in the user's own settings (on Wayland its HUDs are
# layer-shell surfaces; see the README for the key bindings). Without one it
# starts a private desktop of its own: an X server (Xvfb) with a window
# manager (openbox), a system tray (trayer), a session bus and a pulseaudio
# with a null sink, served over VNC on 127.0.0.1 only (x11vnc); Orvane's settings, logs and caches stay in build/run-home
# ($ORVANE_RUN_HOME), kept from run to run. Ctrl-C, or quitting Orvane,
# stops everything it started.
#
# --demo: on a private desktop always, with a mocked backlight and keyboard
# light (umockdev) and mpv playing a tone, Orvane does its main jobs one by
# one (a volume key, a brightness key, a keyboard-light key, now playing, the
# settings window); a picture of each goes to build/demo ($ORVANE_DEMO_DIR),
# then everything stops.
set -euo pipefail
caller="$PWD"
cd "$(dirname "$0")/.."
root="$PWD"
demo=no
if [ "${1:-}" = --demo ]; then
  demo=yes
  shift
fi
bash scripts/setup.sh run
bash scripts/build.sh --app
source scripts/services.sh
app=""

# Quits the app first (it gives the desktop's keys back as it goes), then
# the rest; the exit trap of services.sh stops the services.
stop_app() {
  if [ -n "$app" ]; then
    kill -TERM "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    app=""
  fi
}
trap 'stop_app; exit 130' INT
trap 'stop_app; exit 143' TERM

if [ "$demo" = no ] && { [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${DISPLAY:-}" ]; }; then
  ensure_runtime_dir
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    where="the Wayland session ($WAYLAND_DISPLAY)"
  else
    where="$DISPLAY"
  fi
  echo "run: starting Orvane on $where (logs in \${XDG_STATE_HOME:-~/.local/state}/Orvane/logs; Ctrl-C quits)"
  build/Orvane/orvane "$@" &
  app=$!
  status=0
  wait "$app" || status=$?
  app=""
  exit $status
fi

# A program of the private desktop, stopped with the services.
start_part() {
  local log="$ORVANE_SERVICE_DIR/$1.log"
  shift
  "$@" >"$log" 2>&1 &
  ORVANE_SERVICE_PIDS+=($!)
}

# Waits up to $1 seconds for the command after it to succeed.
wait_until() {
  local seconds="$1"
  shift
  for _ in $(seq 1 $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Orvane's log says it has taken the keys (the volume, brightness and
# keyboard-light keys with --demo) and has not taken them anew for a
# second: the key grabs are redone as each model subscribes.
listening() {
  local lines
  lines="$(cat "$XDG_STATE_HOME"/Orvane/logs/*.log 2>/dev/null | grep -F 'Listening to keyboard keys' || true)"
  [ -n "$lines" ] || return 1
  if [ "$demo" = yes ]; then
    echo "$lines" | tail -1 | grep -q keyboardBrightnessUp || return 1
  fi
  [ "$lines" = "${last_lines:-}" ] && [ $((SECONDS - since)) -ge 2 ] && return 0
  [ "$lines" = "${last_lines:-}" ] || since=$SECONDS
  last_lines="$lines"
  return 1
}

# A folder named by the user, relative to where run.sh was started.
folder() { (cd "$caller" && realpath -m "$1"); }
if [ "$demo" = yes ]; then
  # The pictures, and home/ with the run's settings and logs, made anew.
  shots="$(folder "${ORVANE_DEMO_DIR:-$root/build/demo}")"
  home="$shots/home"
  rm -rf "${home:?}"/{config,state,data,cache,music} "$home/lights.umockdev" "$home/orvane.log"
  rm -f "$shots"/{volume,brightness,keyboard-backlight,now-playing,settings}.png
else
  home="$(folder "${ORVANE_RUN_HOME:-$root/build/run-home}")"
fi
mkdir -p "$home/config" "$home/state" "$home/data" "$home/cache"
export XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache"
# An X11 session of its own: nothing of the user's desktop, if any.
export XDG_SESSION_TYPE=x11 QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION
ensure_runtime_dir force
start_xvfb force
start_dbus
start_pulseaudio
xsetroot -solid '#3a5a7a'
start_part openbox openbox --sm-disable
start_part trayer trayer --edge top --align right --widthtype request --height 32 --SetDockType true \
  --SetPartialStrut true --expand false --transparent true --alpha 0 --tint 0xd8dde3
start_part x11vnc x11vnc -display "$DISPLAY" -localhost -noipv6 -nopw -forever -shared
vnc_port() { sed -n 's/^PORT=\([0-9]*\)$/\1/p' "$ORVANE_SERVICE_DIR/x11vnc.log" | head -1; }
vnc_listens() { [ -n "$(vnc_port)" ]; }
if ! wait_until 60 vnc_listens; then
  echo "run: x11vnc did not start:" >&2
  tail -20 "$ORVANE_SERVICE_DIR/x11vnc.log" >&2
  exit 1
fi
port="$(vnc_port)"

if [ "$demo" = yes ]; then
  # Only the demo's first launch is over; everything else is as installed.
  mkdir -p "$XDG_CONFIG_HOME/Orvane"
  echo '{"hasLaunchedBefore": true}' >"$XDG_CONFIG_HOME/Orvane/com.plovix.Orvane.json"
  # A panel backlight and a keyboard light in umockdev's /sys; no system bus
  # but the private one, so no logind reaches a real light.
  cat >"$home/lights.umockdev" <<'EOF'
P: /devices/pci0000:00/0000:00:02.0/drm/card0/card0-eDP-1/intel_backlight
E: SUBSYSTEM=backlight
A: brightness=800
A: max_brightness=1600
A: type=raw

P: /devices/platform/thinkpad_acpi/leds/tpacpi::kbd_backlight
E: SUBSYSTEM=leds
A: brightness=1
A: max_brightness=3
EOF
  export DBUS_SYSTEM_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS"
  unset XDG_SESSION_ID
  python3 scripts/demo.py track "$home/music"
  start_part mpv mpv --no-config --script=/usr/lib/mpv-mpris/mpris.so --ao=pulse --vo=null --no-audio-display \
    --loop-file=inf --no-terminal "$home/music/track.wav"
  umockdev-run --device "$home/lights.umockdev" -- build/Orvane/orvane "$@" >"$home/orvane.log" 2>&1 &
else
  build/Orvane/orvane "$@" >"$home/orvane.log" 2>&1 &
fi
app=$!
since=$SECONDS
if ! wait_until 120 listening; then
  if ! kill -0 "$app" 2>/dev/null; then
    echo "run: Orvane ended at start; its output ($home/orvane.log):" >&2
    tail -20 "$home/orvane.log" >&2
    exit 1
  fi
  echo "run: Orvane has not taken the keys yet; its logs are in $XDG_STATE_HOME/Orvane/logs" >&2
fi
echo "run: Orvane is running on a private desktop (X display $DISPLAY): view it with a VNC viewer at" \
  "127.0.0.1:$port (from another machine: ssh -L $port:127.0.0.1:$port this-host, then 127.0.0.1:$port);" \
  "settings and logs in $home; Ctrl-C stops it."

if [ "$demo" = yes ]; then
  python3 scripts/demo.py shots "$shots" &
  shooter=$!
  ORVANE_SERVICE_PIDS+=($shooter)
  status=0
  wait "$shooter" || status=$?
  stop_app
  if [ $status -ne 0 ]; then
    echo "run: the demo stopped; Orvane's logs are in $XDG_STATE_HOME/Orvane/logs" >&2
    exit $status
  fi
  echo "run: the demo's screenshots are in $shots"
  exit 0
fi
status=0
wait "$app" || status=$?
app=""
exit $status
