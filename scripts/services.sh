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
  if [ -n "${ORVANE_SWAY_DIR:-}" ]; then
    rm -rf "$ORVANE_SWAY_DIR"
  fi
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

# A headless sway (a wlroots compositor) with two outputs of known sizes:
# HEADLESS-1, 1280x720 at 0,0, and HEADLESS-2, 1024x768 right of it, with
# no input devices, and a blue-grey background (swaybg) that HUDs show
# against. Exports its socket's absolute path as
# ORVANE_SWAY_WAYLAND_DISPLAY and its IPC socket as SWAYSOCK; with "session",
# also as WAYLAND_DISPLAY, as a Wayland session does (the X11 tests leave it
# unset, so that GTK programs among them stay on the X server). sway refuses to run as root: then it runs as
# the unprivileged user scripts/setup.sh test makes ($ORVANE_SWAY_USER,
# orvane-sway by default), in a folder of its own that it owns; root's
# clients reach its sockets all the same.
start_sway() {
  local session="${1:-}"
  if ! command -v sway >/dev/null 2>&1; then
    echo "services: no sway; the Wayland tests will be skipped" >&2
    return 0
  fi
  local user="${ORVANE_SWAY_USER:-orvane-sway}" as=()
  ORVANE_SWAY_DIR="$(mktemp -d -t orvane-sway.XXXXXX)"
  local dir="$ORVANE_SWAY_DIR"
  mkdir -p -m 0700 "$dir/runtime"
  cat >"$dir/config" <<'CONFIG'
output HEADLESS-1 mode 1280x720 position 0 0
output HEADLESS-2 mode 1024x768 position 1280 0
output * bg #3a5a7a solid_color
default_border none
focus_follows_mouse no
xwayland disable
CONFIG
  if [ "$(id -u)" -eq 0 ]; then
    if ! id "$user" >/dev/null 2>&1; then
      echo "services: sway does not run as root and there is no user $user (scripts/setup.sh test makes it);" \
        "the Wayland tests will be skipped" >&2
      return 0
    fi
    chown -R "$user:" "$dir"
    chmod 0711 "$dir"
    as=(setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups --reset-env)
  fi
  # Its own session, as Xvfb: a Ctrl-C meant for a test leaves it running.
  setsid "${as[@]}" env -u DISPLAY -u WAYLAND_DISPLAY -u SWAYSOCK HOME="$dir" XDG_RUNTIME_DIR="$dir/runtime" \
    PATH="$PATH" WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=2 WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway --config "$dir/config" >"$dir/sway.log" 2>&1 &
  ORVANE_SERVICE_PIDS+=($!)
  local socket="" ipc=""
  for _ in $(seq 1 200); do
    socket="$(find "$dir/runtime" -maxdepth 1 -name 'wayland-*' -type s 2>/dev/null | head -1)"
    ipc="$(find "$dir/runtime" -maxdepth 1 -name 'sway-ipc.*.sock' -type s 2>/dev/null | head -1)"
    [ -n "$socket" ] && [ -n "$ipc" ] && SWAYSOCK="$ipc" swaymsg -t get_outputs >/dev/null 2>&1 && break
    sleep 0.05
  done
  if [ -z "$socket" ] || [ -z "$ipc" ]; then
    echo "services: sway did not start" >&2
    tail -20 "$dir/sway.log" >&2
    return 1
  fi
  export ORVANE_SWAY_WAYLAND_DISPLAY="$socket" SWAYSOCK="$ipc"
  if [ "$session" = session ]; then
    export WAYLAND_DISPLAY="$socket"
  fi
  echo "services: headless sway at $socket"
}
