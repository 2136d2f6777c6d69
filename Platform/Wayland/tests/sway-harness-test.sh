#!/usr/bin/env bash
# The test bed of the Wayland tests: scripts/services.sh starts a headless
# sway of its own, it has the two outputs it was configured with, and grim
# takes a picture of the second one at its size.
set -uo pipefail
root="$1"
skip() {
  echo "[  SKIPPED ] $*"
  exit 0
}
for program in sway swaymsg grim python3; do
  command -v "$program" >/dev/null 2>&1 || skip "needs $program (scripts/setup.sh test installs it)"
done
if [ "$(id -u)" -eq 0 ] && ! id "${ORVANE_SWAY_USER:-orvane-sway}" >/dev/null 2>&1; then
  skip "sway does not run as root, and there is no user ${ORVANE_SWAY_USER:-orvane-sway} (scripts/setup.sh test makes it)"
fi
source "$root/scripts/services.sh"
start_sway || {
  echo "FAILED: sway did not start"
  exit 1
}
[ -S "$ORVANE_SWAY_WAYLAND_DISPLAY" ] || {
  echo "FAILED: no socket at $ORVANE_SWAY_WAYLAND_DISPLAY"
  exit 1
}
outputs="$(swaymsg -t get_outputs -r)" || {
  echo "FAILED: swaymsg get_outputs"
  exit 1
}
shot="$ORVANE_SERVICE_DIR/output-2.png"
WAYLAND_DISPLAY="$ORVANE_SWAY_WAYLAND_DISPLAY" grim -o HEADLESS-2 "$shot" || {
  echo "FAILED: grim -o HEADLESS-2"
  exit 1
}
python3 - "$shot" "$outputs" <<'PY'
import json, struct, sys
shot, outputs = sys.argv[1], json.loads(sys.argv[2])
found = {o["name"]: (o["rect"]["x"], o["rect"]["y"], o["rect"]["width"], o["rect"]["height"]) for o in outputs}
want = {"HEADLESS-1": (0, 0, 1280, 720), "HEADLESS-2": (1280, 0, 1024, 768)}
if found != want:
    sys.exit(f"FAILED: outputs {found}, expected {want}")
with open(shot, "rb") as f:
    head = f.read(24)
if head[:8] != b"\x89PNG\r\n\x1a\n":
    sys.exit("FAILED: grim wrote no PNG")
width, height = struct.unpack(">II", head[16:24])
if (width, height) != (1024, 768):
    sys.exit(f"FAILED: the picture of HEADLESS-2 is {width}x{height}, expected 1024x768")
print("the two outputs as configured; grim's picture of HEADLESS-2 is 1024x768")
PY
