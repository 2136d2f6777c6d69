#!/usr/bin/env bash
# A compiler build's load for the benches, until killed (TERM): JOBS workers
# (default one per core) at nice 0, each compiling a C++ file of the standard
# library's heavier headers with optimisation, over and over, each compile a
# process of its own, as a parallel build runs its compilers. Busy loops
# alone load the processors but not the scheduler the way a build does:
# short-lived processes coming and going on every core.
#
#   scripts/bench-load.sh [JOBS]
set -euo pipefail

jobs="${1:-$(nproc)}"
case "$jobs" in
  '' | *[!0-9]*) echo "usage: $0 [JOBS]" >&2; exit 2 ;;
esac
if [ "$jobs" -lt 1 ] || [ "$jobs" -gt 256 ]; then
  echo "bench-load: JOBS must be 1…256" >&2
  exit 2
fi
compiler="${CXX:-g++}"
if ! command -v "$compiler" >/dev/null 2>&1; then
  echo "bench-load: no $compiler" >&2
  exit 1
fi

work="$(mktemp -d)"
workers=()
stop() {
  for pid in "${workers[@]}"; do
    kill -TERM "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 0' TERM INT

cat >"$work/unit.cpp" <<'EOF'
#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

std::string unit(const std::vector<std::string> &lines)
{
    std::map<std::string, int> counts;
    std::unordered_map<std::string, std::vector<int>> where;
    const std::regex word("[A-Za-z_]+");
    for (size_t i = 0; i < lines.size(); ++i)
        for (std::sregex_iterator it(lines[i].begin(), lines[i].end(), word), end; it != end; ++it) {
            ++counts[it->str()];
            where[it->str()].push_back(int(i));
        }
    std::ostringstream out;
    for (const auto &[w, n] : counts)
        out << w << ' ' << n << ' ' << where[w].size() << '\n';
    return out.str();
}
EOF

for i in $(seq 1 "$jobs"); do
  (
    trap 'exit 0' TERM
    while :; do
      "$compiler" -std=c++20 -O2 -c "$work/unit.cpp" -o "$work/unit-$i.o" 2>/dev/null || sleep 1
    done
  ) &
  workers+=($!)
done
wait
