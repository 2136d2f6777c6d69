# Sourced by scripts/test.sh --sanitize: the sanitizers' options for every
# process the tests start, and the check of their reports.
#
# Reports go to files in one folder rather than to stderr: the tests start
# the app and the helper as child processes, whose stderr a test may read or
# drop, and a report there would be lost. The folder is checked at the end.

ORVANE_SANITIZER_REPORTS="$ORVANE_SERVICE_DIR/sanitizer-reports"
mkdir -p "$ORVANE_SANITIZER_REPORTS"
# The app is also started with root's file-permission override dropped.
chmod 0777 "$ORVANE_SANITIZER_REPORTS"
orvane_sanitizer_scripts="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# verify_asan_link_order=0: the backlight tests run under umockdev-wrapper,
# whose preloaded library comes before the sanitizer's runtime.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:check_initialization_order=1:strict_init_order=1:verify_asan_link_order=0:log_path=$ORVANE_SANITIZER_REPORTS/asan"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$ORVANE_SANITIZER_REPORTS/ubsan"
export LSAN_OPTIONS="suppressions=$orvane_sanitizer_scripts/sanitize-leaks.supp:print_suppressions=0"

# Prints every report and fails when there is one.
sanitizer_reports_clean() {
  local reports
  mapfile -t reports < <(find "$ORVANE_SANITIZER_REPORTS" -type f -size +0 | sort)
  if [ ${#reports[@]} -eq 0 ]; then
    echo "sanitize: no sanitizer reports"
    return 0
  fi
  for r in "${reports[@]}"; do
    echo "===== $(basename "$r")"
    cat "$r"
  done
  echo "sanitize: ${#reports[@]} sanitizer reports (above)" >&2
  return 1
}
