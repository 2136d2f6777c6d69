#!/usr/bin/env bash
# Checks the installed manual page against the program it describes:
#   check-man-page.sh PAGE.gz PROGRAM
# man formats it without a warning (as lintian runs it), its NAME line makes
# a whatis entry, it is the program's version, and its OPTIONS are exactly
# the options `PROGRAM --help` lists.
set -euo pipefail

page="$1"
program="$2"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)" ||
  fail "man could not format $page"
[ -z "$warnings" ] || fail "man warns about $page: $warnings"

whatis="$(lexgrog "$page" 2>&1)" || true
echo "$whatis" | grep -q ': "orvane - ' || fail "no whatis entry in the NAME section: $whatis"

source="$(gzip -dc "$page")"
version="$("$program" --version | awk '{ print $2 }')"
echo "$source" | grep -qE "^\.TH ORVANE 1 .*\"Orvane ${version//./\\.}\"" || fail "the page is not of version $version: $(echo "$source" | grep '^\.TH')"

# The options: in the help, "-h, --help" and the like; in the page, the
# words of the OPTIONS section that start with \- (not enable\-audio's).
helped="$("$program" --help | grep -oE '^ +-{1,2}[a-z][a-z-]*(, --[a-z][a-z-]*)?' | grep -oE -- '--?[a-z][a-z-]*' | sort -u)"
documented="$(echo "$source" | sed -n '/^\.SH OPTIONS/,/^\.SH /p' | grep -oE '(^|[^a-zA-Z\\-])(\\-)+[a-z][a-z\\-]*' |
  sed 's/^[^\\]*//; s/\\-/-/g' | sort -u)"
[ -n "$helped" ] || fail "\`$program --help\` lists no options"
if [ "$helped" != "$documented" ]; then
  fail "the page's options differ from the help's (< help, > page):"
  diff <(echo "$helped") <(echo "$documented") >&2 || true
fi

[ "$failures" -eq 0 ] || exit 1
echo "check-man-page: ok ($(echo "$helped" | xargs))"
