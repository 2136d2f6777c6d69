#!/usr/bin/env bash
# umockdev-wrapper for the sanitized tests. With umockdev's library preloaded
# the sanitizer crashes opening its log file at start, so these tests (and
# the app they start) report to stderr instead, which ctest shows and a
# report fails the test.
ASAN_OPTIONS="$(echo "${ASAN_OPTIONS:-}" | sed -E 's/(^|:)log_path=[^:]*//')"
UBSAN_OPTIONS="$(echo "${UBSAN_OPTIONS:-}" | sed -E 's/(^|:)log_path=[^:]*//')"
export ASAN_OPTIONS UBSAN_OPTIONS
exec umockdev-wrapper "$@"
