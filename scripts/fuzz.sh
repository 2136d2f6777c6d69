#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz and runs each for a bounded time
# from its committed seed corpus (fuzz/corpus/<target>, and the inputs of
# past faults in fuzz/regressions/<target>). New inputs go to
# build-fuzz/corpus/<target>, never into the committed corpus; a crash, leak,
# time-out or broken check leaves its input in build-fuzz/findings/<target>.
#
#   scripts/fuzz.sh [seconds] [target...]
#
# seconds: per target (default 60, or $FUZZ_SECONDS); targets: by name
# (default all, as listed in build-fuzz/fuzzers.txt). $FUZZ_JOBS build jobs
# (default 2). Exits non-zero, naming the targets, when any run found something.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh fuzz

seconds="${FUZZ_SECONDS:-60}"
if [[ $# -gt 0 && "$1" =~ ^[0-9]+$ ]]; then
  seconds="$1"
  shift
fi
build=build-fuzz

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DORVANE_FUZZ=ON -DORVANE_BUILD_TESTS=OFF -DORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "${FUZZ_JOBS:-2}" --target fuzzers

if [[ $# -gt 0 ]]; then
  targets=("$@")
else
  mapfile -t targets < "$build/fuzzers.txt"
fi

# Longest input per target: a line, a notification or a request is small; a
# settings file, an item with its cover or a frame stream needs room.
max_len() {
  case "$1" in
    fuzz_single_instance) echo 256 ;;
    fuzz_lunar_line | fuzz_betterdisplay_notification | fuzz_shortcut) echo 1024 ;;
    fuzz_mpris_metadata | fuzz_desktop_entry | fuzz_acknowledgements) echo 4096 ;;
    *) echo 16384 ;;
  esac
}

failed=()
for target in "${targets[@]}"; do
  binary="$build/fuzz/$target"
  if [[ ! -x "$binary" ]]; then
    echo "fuzz: no target $target" >&2
    failed+=("$target")
    continue
  fi
  seeds=("fuzz/corpus/$target")
  # Inputs that once found a fault run first, every time.
  if [[ -d "fuzz/regressions/$target" ]]; then
    seeds+=("fuzz/regressions/$target")
  fi
  scratch="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$scratch" "$findings"
  log="$build/findings/$target.log"
  echo "fuzz: $target for ${seconds}s"
  # A leak, a sanitizer report, a broken check or an input that takes over
  # 10 s ends the run with a non-zero status and its input in findings/.
  if "$binary" "$scratch" "${seeds[@]}" -max_total_time="$seconds" -max_len="$(max_len "$target")" -timeout=10 \
    -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$findings/" >"$log" 2>&1; then
    # Inputs run, inputs a second, and the edges and features covered at the end.
    grep -E "^#[0-9]+[[:space:]]+DONE" "$log" | tail -1 || true
  else
    echo "fuzz: $target FOUND A FAULT; see $log and $findings/" >&2
    grep -E "ERROR:|SUMMARY:|fuzz check failed|runtime error" "$log" | head -5 >&2 || true
    failed+=("$target")
  fi
done

if [[ ${#failed[@]} -gt 0 ]]; then
  echo "fuzz: faults in ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: all ${#targets[@]} targets ran ${seconds}s with nothing found"
