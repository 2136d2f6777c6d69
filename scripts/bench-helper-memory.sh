#!/usr/bin/env bash
# The helper's resident memory while it follows one and three players:
# OrvaneHelper on a private session bus beside as many mpv (with Debian's MPRIS
# plugin), each playing two short tracks in a loop with a cover beside them (a
# generated PNG, which the plugin gives as a file:// art URL), measured from
# /proc after it settles: VmRSS, its anonymous and file-backed parts, its
# threads and the Qt libraries it mapped. playerctld, the desktop's own
# player follower, is measured the same way where it is installed.
# build/bench/orvane-bench-helper-memory splits the figure by what it is made of.
#
#   scripts/bench-helper-memory.sh [--settle N] [--runs N]
#
# --settle: seconds after the players start before a measurement (5 by
# default); --runs: measurements of each, the median is printed last (3 by
# default). It builds the helper first.
set -euo pipefail
cd "$(dirname "$0")/.."

settle=5
runs=3
while [ $# -gt 0 ]; do
  case "$1" in
    --settle) settle="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    *) echo "usage: $0 [--settle N] [--runs N]" >&2; exit 2 ;;
  esac
done
[[ "$settle" =~ ^[0-9]+$ && "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "bench: --settle and --runs are whole numbers" >&2; exit 2; }

plugin=""
for candidate in /usr/lib/mpv-mpris/mpris.so /etc/mpv/scripts/mpris.so; do
  [ -f "$candidate" ] && plugin="$candidate" && break
done
if ! command -v mpv >/dev/null || [ -z "$plugin" ] || ! command -v dbus-daemon >/dev/null; then
  echo "bench: needs mpv, mpv-mpris and dbus-daemon (scripts/setup.sh installs them)" >&2
  exit 1
fi
bash scripts/build.sh OrvaneHelper >/dev/null
helper=build/libexec/orvane/OrvaneHelper

work="$(mktemp -d)"
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$work/run" "$work/music" "$work/state"
# Two silent 2-second tracks and a 512×512 cover: what a music player's art
# URL typically holds.
python3 - "$work/music" <<'PY'
import struct, sys, wave, zlib
folder = sys.argv[1]
for name in ("one", "two"):
    with wave.open(f"{folder}/{name}.wav", "wb") as track:
        track.setnchannels(1)
        track.setsampwidth(2)
        track.setframerate(8000)
        track.writeframes(b"\0\0" * 16000)
w = h = 512
rows = b"".join(b"\0" + bytes((x * 7 + y) % 256 for x in range(w) for _ in range(3)) for y in range(h))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) \
    + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(f"{folder}/cover.png", "wb").write(png)
PY

# Field of /proc/PID/status in kB.
field() { awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status"; }

measure() { # name players command...
  local name="$1" players="$2"
  shift 2
  : >"$work/addr"
  dbus-daemon --session --nofork --print-address=3 3>"$work/addr" 2>/dev/null &
  local bus=$!
  for _ in $(seq 50); do [ -s "$work/addr" ] && break; sleep 0.1; done
  export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$work/addr")" XDG_RUNTIME_DIR="$work/run" XDG_STATE_HOME="$work/state"
  "$@" >/dev/null 2>&1 &
  local follower=$!
  pids=("$bus" "$follower")
  for _ in $(seq "$players"); do
    mpv --no-config --script="$plugin" --ao=null --vo=null --no-terminal --idle=no --loop-playlist=inf \
      "$work/music/one.wav" "$work/music/two.wav" >/dev/null 2>&1 &
    pids+=($!)
  done
  sleep "$settle"
  if kill -0 "$follower" 2>/dev/null; then
    printf '%-12s %s player(s)  VmRSS %6s kB  (anonymous %s kB, files %s kB, %s threads)  %s\n' "$name" "$players" \
      "$(field "$follower" VmRSS)" "$(field "$follower" RssAnon)" "$(field "$follower" RssFile)" \
      "$(field "$follower" Threads)" "$(grep -o 'libQt6[A-Za-z]*' "/proc/$follower/maps" | sort -u | tr '\n' ' ')"
    field "$follower" VmRSS >>"$work/$name-$players"
  else
    echo "$name: did not stay up" >&2
  fi
  kill "${pids[@]}" 2>/dev/null || true
  wait "${pids[@]}" 2>/dev/null || true
  pids=()
}

followers=(OrvaneHelper)
command -v playerctld >/dev/null && followers+=(playerctld)
for _ in $(seq "$runs"); do
  for players in 1 3; do
    measure OrvaneHelper "$players" "$helper"
    if command -v playerctld >/dev/null; then measure playerctld "$players" playerctld daemon; fi
  done
done
for name in "${followers[@]}"; do
  for players in 1 3; do
    [ -s "$work/$name-$players" ] || continue
    echo "$name with $players player(s): median VmRSS $(sort -n "$work/$name-$players" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }') kB," \
      "range $(sort -n "$work/$name-$players" | sed -n '1p;$p' | paste -sd-) kB"
  done
done
