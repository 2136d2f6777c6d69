#!/usr/bin/env bash
# Installs the Debian 12 packages one job needs, no more:
#   scripts/setup.sh [run|test|bench|fuzz|package]...
#     run      build the app and run it, on this display or on a private
#              desktop served over VNC (scripts/run.sh); the default
#     test     run, and the tools and services the tests use (scripts/test.sh)
#     bench    test, and the benchmarks' libraries and the apps they measure
#     fuzz     the build, and clang with libFuzzer (scripts/fuzz.sh)
#     package  the build, and the Debian packaging tools (scripts/package.sh)
# Only what is missing is installed; sudo is used when not root.
set -euo pipefail

BUILD=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins qt6-qpa-plugins
  libpulse-dev libxcb1-dev libxcb-keysyms1-dev libxcb-xkb-dev libxcb-shape0-dev libxcb-xfixes0-dev libxcb-render0-dev libgl-dev
  libudev-dev libddcutil-dev libxcb-randr0-dev
  libjpeg-dev libpng-dev
  # the layer-shell surfaces on Wayland: libwayland-client and wayland-scanner
  libwayland-dev libwayland-bin wayland-protocols
  # orvane-key, the key bindings' launcher: libdbus alone
  libdbus-1-dev
  fonts-dejavu-core
)
RUN=(
  # the private desktop where there is no display: X server, window manager,
  # tray host, session bus, sound server with a null sink, and VNC to see it
  xvfb xauth openbox trayer dbus-daemon pulseaudio pulseaudio-utils x11vnc x11-xserver-utils
  # the feedback mail through the desktop's mail client
  xdg-utils
  # Qt on a Wayland session
  qt6-wayland
  # the demo: keys, a mocked backlight and keyboard light, a player with MPRIS,
  # and python3 for its track and screenshots
  xdotool umockdev mpv mpv-mpris python3
)
TEST=(
  clang-format
  libgtest-dev libgmock-dev
  # XTest for the key tests and umockdev's library for /sys and udev test beds
  libxcb-xtest0-dev libumockdev-dev
  # the session bus's command line, window and screen tools the tests call
  dbus-bin x11-utils
  # the compositing managers the HUD windows are tested under
  xcompmgr picom
  # system services (logind, UPower, the screen saver) mocked on a private bus
  python3-dbusmock
  # the desktop's settings tools the app talks to (gsettings), and MATE's daemon with
  # dconf for the media-key handover and pop-up tests
  libglib2.0-bin dconf-service dconf-gsettings-backend mate-settings-daemon
  # a real Wayland compositor, headless, with its background, key typing and screenshots
  sway swaybg wtype grim
  # setpriv: tests started as root start the app without root's file-permission override
  util-linux
  # the installed desktop entry's check
  desktop-file-utils
  # the package tests' checks of the manual page and the copyright file
  man-db groff-base python3-debian
)
BENCH=(
  libbenchmark-dev
  # the key road and idle benches: X damage events, and the peers to measure beside Orvane
  libxcb-damage0-dev pasystray volumeicon-alsa
  # the intents flood of the key road bench (bench/flood-intents.py)
  python3-dbus
)
# clang with libFuzzer and the sanitizer runtimes
FUZZ=(clang libclang-rt-14-dev)
# the Debian package and its checks
PACKAGE=(dpkg-dev file desktop-file-utils lintian man-db groff-base python3-debian)

levels=("$@")
[ ${#levels[@]} -gt 0 ] || levels=(run)
PACKAGES=()
for level in "${levels[@]}"; do
  case "$level" in
    run) PACKAGES+=("${BUILD[@]}" "${RUN[@]}") ;;
    test) PACKAGES+=("${BUILD[@]}" "${RUN[@]}" "${TEST[@]}") ;;
    bench) PACKAGES+=("${BUILD[@]}" "${RUN[@]}" "${TEST[@]}" "${BENCH[@]}") ;;
    fuzz) PACKAGES+=("${BUILD[@]}" "${FUZZ[@]}") ;;
    package) PACKAGES+=("${BUILD[@]}" "${PACKAGE[@]}") ;;
    *)
      echo "usage: $0 [run|test|bench|fuzz|package]..." >&2
      exit 2
      ;;
  esac
done

missing=()
for p in $(printf '%s\n' "${PACKAGES[@]}" | sort -u); do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present (${levels[*]})"
else
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# sway will not run as root: a test run as root starts it as this
# unprivileged system user (scripts/services.sh, start_sway).
if [[ " ${levels[*]} " =~ \ (test|bench)\  ]] && [ "$(id -u)" -eq 0 ] && ! id orvane-sway >/dev/null 2>&1; then
  useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin orvane-sway
  echo "setup: made the system user orvane-sway (headless sway for the Wayland tests)"
fi
