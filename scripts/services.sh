#!/usr/bin/env bash
# Starts the services Orvane and its tests talk to, for this shell only.
# Source it, then call the start_* functions; everything started is stopped
# when the shell exits.

ORVANE_SERVICE_PIDS=()
ORVANE_SERVICE_DIR="$(mktemp -d -t orvane-services.XXXXXX)"

stop_services() {
  for pid in "${ORVANE_SERVICE_PIDS[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${ORVANE_SERVICE_PIDS[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$ORVANE_SERVICE_DIR"
}
trap stop_services EXIT

# A private runtime folder when the session has none.
# With "force", always: the tests never meet the runtime folder, and so the
# sockets, of an Orvane the user runs meanwhile.
ensure_runtime_dir() {
  if [ "${1:-}" = force ] || [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "${XDG_RUNTIME_DIR}" ]; then
    export XDG_RUNTIME_DIR="$ORVANE_SERVICE_DIR/runtime"
    mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
  fi
}

# A virtual X display, when the shell has none (or when forced).
start_xvfb() {
  local force="${1:-}"
  if [ -n "${DISPLAY:-}" ] && [ "$force" != "force" ]; then
    return 0
  fi
  # Xvfb picks a free display number itself and writes it to the file: two
  # shells starting at once (tests in parallel on one machine) never share
  # one display and take it away from each other.
  local file="$ORVANE_SERVICE_DIR/display"
  : >"$file"
  # Its own session, so a Ctrl-C meant for the app does not take the display
  # away under it. -noreset: the server would otherwise reset whenever its
  # last client leaves, refusing the next test's connection meanwhile.
  setsid Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset +extension XTEST +extension RANDR \
    3>"$file" >"$ORVANE_SERVICE_DIR/xvfb.log" 2>&1 &
  ORVANE_SERVICE_PIDS+=($!)
  local n=""
  for _ in $(seq 1 200); do
    n="$(tr -dc '0-9' <"$file")"
    [ "$(wc -l <"$file")" -ge 1 ] && [ -n "$n" ] && [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.05
  done
  if [ -z "$n" ] || [ ! -e "/tmp/.X11-unix/X$n" ]; then
    echo "services: Xvfb did not start" >&2
    cat "$ORVANE_SERVICE_DIR/xvfb.log" >&2
    return 1
  fi
  if [ -n "${DISPLAY:-}" ]; then
    echo "services: started a virtual X display (Xvfb) of its own on :$n"
  else
    echo "services: no display was set; started a virtual X display (Xvfb) on :$n"
  fi
  export DISPLAY=":$n"
}

# A private D-Bus session bus. Its socket is a file in the service folder:
# the default, an abstract socket, belongs to one network namespace, and the
# tests that run in one of their own (Lunar's fixed port) could not reach it.
start_dbus() {
  local out
  out="$(dbus-daemon --session --address="unix:dir=$ORVANE_SERVICE_DIR" --fork --nopidfile --print-address=1 \
    --print-pid=1 2>"$ORVANE_SERVICE_DIR/dbus.log")" || {
    echo "services: dbus-daemon did not start" >&2
    cat "$ORVANE_SERVICE_DIR/dbus.log" >&2
    return 1
  }
  DBUS_SESSION_BUS_ADDRESS="$(echo "$out" | sed -n 1p)"
  ORVANE_SERVICE_PIDS+=("$(echo "$out" | sed -n 2p)")
  export DBUS_SESSION_BUS_ADDRESS
  echo "services: private D-Bus session bus at $DBUS_SESSION_BUS_ADDRESS"
}

# A private pulseaudio with one null sink ("orvane_null"), reachable through
# PULSE_SERVER. Its home and runtime folder are its own, so it also starts as
# root and never meets the desktop's server.
start_pulseaudio() {
  if ! command -v pulseaudio >/dev/null 2>&1; then
    echo "services: no pulseaudio; audio tests will be skipped" >&2
    return 0
  fi
  local dir="$ORVANE_SERVICE_DIR/pulse"
  mkdir -p -m 0700 "$dir"
  # No display either: with no session bus, libdbus (with dbus-x11, which
  # python3-dbusmock brings) would start one shared by the display's clients.
  HOME="$dir" XDG_RUNTIME_DIR="$dir" XDG_CONFIG_HOME="$dir/config" PULSE_SERVER= DBUS_SESSION_BUS_ADDRESS= \
    setsid env -u DISPLAY pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --disable-shm=yes \
      --load="module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
      --load="module-null-sink sink_name=orvane_null sink_properties=device.description=Orvane-Null" \
      >"$dir/pulseaudio.log" 2>&1 &
  ORVANE_SERVICE_PIDS+=($!)
  export PULSE_SERVER="unix:$dir/native"
  for _ in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.05
  done
  if ! pactl info >/dev/null 2>&1; then
    echo "services: pulseaudio did not start" >&2
    cat "$dir/pulseaudio.log" >&2
    unset PULSE_SERVER
    return 1
  fi
  echo "services: private pulseaudio at $PULSE_SERVER"
}
