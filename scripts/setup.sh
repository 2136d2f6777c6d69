#!/usr/bin/env bash
# Installs the Debian 12 packages Orvane needs to build, run and test.
# Only what is missing is installed; sudo is used when not root.
set -euo pipefail

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins qt6-qpa-plugins
  libpulse-dev libxcb1-dev libxcb-keysyms1-dev libxcb-xtest0-dev libxcb-xkb-dev libxcb-shape0-dev libxcb-xfixes0-dev libgl-dev
  libudev-dev libddcutil-dev libxcb-randr0-dev
  fonts-dejavu-core
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # fuzzing (scripts/fuzz.sh): clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
  # the key road and idle benches: X damage events, and the peers to measure beside Orvane
  libxcb-damage0-dev pasystray volumeicon-alsa
  # real services the tests start, and a display for machines without one
  xvfb xauth dbus-daemon dbus-bin pulseaudio pulseaudio-utils xdotool x11-utils x11-xserver-utils
  # the compositing managers the HUD windows are tested under
  xcompmgr picom
  # system services (logind, UPower, the screen saver) mocked on a private bus
  python3-dbusmock
  # the intents flood of the key road bench (bench/flood-intents.py)
  python3-dbus
  # /sys and udev as a test bed of devices
  umockdev libumockdev-dev
  # a real MPRIS player for the now-playing tests: mpv with its MPRIS plugin
  mpv mpv-mpris
  # the desktop's settings tools the app talks to (gsettings), and MATE's daemon with
  # dconf for the media-key handover and pop-up tests
  libglib2.0-bin dconf-service dconf-gsettings-backend mate-settings-daemon
  # setpriv: tests started as root start the app without root's file-permission override
  util-linux
  # the feedback mail through the desktop's mail client; a system tray for the tray icon's tests
  xdg-utils trayer
  # the Debian package (scripts/package.sh) and the installed desktop entry's check
  dpkg-dev file desktop-file-utils lintian man-db groff-base python3-debian
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "setup: installing ${missing[*]}"
$SUDO apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
