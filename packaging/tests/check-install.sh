#!/usr/bin/env bash
# Checks an install of Orvane (cmake --install --prefix PREFIX), the way a
# user's system would see it, with the build tree left where it is:
#   check-install.sh layout PREFIX FILE_LIST BUILD_DIR
#     the prefix holds exactly the listed files; the desktop entry is valid and
#     names the installed program and icon; each PNG icon has its size; the
#     programs' run paths lead nowhere but into the prefix.
#   check-install.sh run PREFIX FILE_LIST BUILD_DIR
#     the installed app, started from the prefix in a clean environment,
#     starts the installed helper, maps no file of the build tree outside the
#     prefix, and ends cleanly, its helper with it, on SIGTERM.
set -euo pipefail

mode="$1"
prefix="$(realpath "$2")"
list="$3"
build="$(realpath "$4")"
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The one line of the list that matches a pattern (the list is the layout).
listed() {
  grep -E "$1" "$list"
}

check_files() {
  local expected actual
  expected="$(sort "$list")"
  actual="$(cd "$prefix" && find . \( -type f -o -type l \) -printf '%P\n' | sort)"
  if [ "$expected" != "$actual" ]; then
    fail "the installed files differ from the list (< listed, > installed):"
    diff <(echo "$expected") <(echo "$actual") >&2 || true
  fi
}

check_desktop_entry() {
  local entry program icon
  entry="$prefix/$(listed '/applications/.*\.desktop$')"
  if ! command -v desktop-file-validate >/dev/null; then
    fail "desktop-file-validate is missing (desktop-file-utils; scripts/setup.sh installs it)"
  elif ! desktop-file-validate "$entry"; then
    fail "$entry is no valid desktop entry"
  fi
  program="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")"
  [ "$program" = "$(basename "$(listed '/orvane$')")" ] || fail "the entry starts \"$program\", not the installed app"
  icon="$(sed -n 's/^Icon=//p' "$entry")"
  [ -n "$(listed "/icons/hicolor/.*/apps/$icon\.(png|svg)$")" ] || fail "no installed icon named \"$icon\""
}

# Width and height from the PNG header, as "WxH".
png_size() {
  od -An -tu1 -j16 -N8 "$1" | awk '{ printf "%dx%d", $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8 }'
}

check_icons() {
  local png size
  while read -r png; do
    size="$(echo "$png" | sed -n 's|.*/hicolor/\([0-9]*x[0-9]*\)/apps/.*|\1|p')"
    [ "$(png_size "$prefix/$png")" = "$size" ] || fail "$png is $(png_size "$prefix/$png"), not $size"
  done < <(listed '\.png$')
}

# Every run path entry of the installed programs stays inside the prefix
# ($ORIGIN-relative); one into the build tree would hide a broken install.
check_run_paths() {
  local program entry
  for program in "$(listed '/orvane$')" "$(listed '/OrvaneHelper$')"; do
    while read -r entry; do
      [ -n "$entry" ] || continue
      # shellcheck disable=SC2016 # the literal $ORIGIN
      case "$entry" in
        '$ORIGIN'*) ;;
        *) fail "$program has the run path $entry" ;;
      esac
    done < <(readelf -d "$prefix/$program" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p' | tr ':' '\n')
  done
}

layout() {
  check_files
  check_desktop_entry
  check_icons
  check_run_paths
}

# The files a process maps from the build tree outside the prefix.
build_tree_files() {
  awk '{ print $6 }' "/proc/$1/maps" | grep "^$build/" | grep -v "^$prefix/" | sort -u || true
}

run() {
  if [ -z "${DISPLAY:-}" ] || [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    echo "needs the X server and session bus that scripts/test.sh starts"
    exit 77
  fi
  local helper line status deadline
  home="$(mktemp -d -t orvane-installed.XXXXXX)"
  app=""
  trap 'if [ -n "$app" ]; then kill -KILL "$app" 2>/dev/null || true; fi; rm -rf "$home"' EXIT
  mkdir -p "$home/config/Orvane" "$home/state" "$home/data" "$home/cache"
  mkdir -m 0700 "$home/runtime"
  # The system-wide player source, which the helper serves: with it the app
  # starts its helper at launch.
  echo '{"nowPlayingUseScriptingBridge":false}' >"$home/config/Orvane/com.plovix.Orvane.json"
  # A user's session as the desktop gives it, no more: nothing from the
  # build, the test runner or this shell's Qt settings.
  env -i HOME="$home" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 \
    DISPLAY="$DISPLAY" ${XAUTHORITY:+XAUTHORITY="$XAUTHORITY"} ${PULSE_SERVER:+PULSE_SERVER="$PULSE_SERVER"} \
    DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" XDG_RUNTIME_DIR="$home/runtime" \
    XDG_CONFIG_HOME="$home/config" XDG_STATE_HOME="$home/state" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
    "$prefix/$(listed '/orvane$')" >"$home/output" 2>&1 &
  app=$!

  line=""
  deadline=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$deadline" ]; do
    line="$(cat "$home"/state/Orvane/logs/*.log 2>/dev/null | grep -o 'Started OrvaneHelper (pid [0-9]*)' | head -1)" || true
    if [ -n "$line" ] || ! kill -0 "$app" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  if [ -z "$line" ]; then
    fail "the installed app logged no start of its helper; its log of it, and its output:"
    cat "$home"/state/Orvane/logs/*.log 2>/dev/null | grep OrvaneHelper >&2 || true
    cat "$home/output" >&2
    return
  fi
  helper="$(echo "$line" | tr -dc '0-9')"
  [ "$(readlink "/proc/$helper/exe")" = "$prefix/$(listed '/OrvaneHelper$')" ] ||
    fail "the helper runs $(readlink "/proc/$helper/exe"), not the installed one"
  [ "$(awk '{ print $4 }' "/proc/$helper/stat")" = "$app" ] || fail "the helper is no child of the app"
  for pid in "$app" "$helper"; do
    [ -z "$(build_tree_files "$pid")" ] || fail "$(readlink "/proc/$pid/exe") maps build files: $(build_tree_files "$pid")"
  done

  kill -TERM "$app"
  status=0
  wait "$app" || status=$?
  app=""
  if [ "$status" -ne 0 ]; then
    fail "the app ended with status $status on SIGTERM; its output:"
    cat "$home/output" >&2
  fi
  for _ in $(seq 1 50); do
    kill -0 "$helper" 2>/dev/null || break
    sleep 0.1
  done
  ! kill -0 "$helper" 2>/dev/null || fail "the helper outlived the app"
}

case "$mode" in
  layout) layout ;;
  run) run ;;
  *) echo "usage: check-install.sh layout|run PREFIX FILE_LIST BUILD_DIR" >&2; exit 2 ;;
esac
[ "$failures" -eq 0 ] || exit 1
echo "check-install $mode: ok ($prefix)"
