#!/usr/bin/env bash
# The INI list benchmark. Builds Release into build-bench-shared, then prints the time, CPU time
# and peak memory of storing and loading Mirvane's settings with two extension lists of N
# entries each (default 100,000), and of the same list written and read one key at a time
# (default 1,000 entries) for comparison.
# Usage: bench/shared/run.sh [WORK_FOLDER] [N] [ONE_BY_ONE_N] (default /tmp/ini-list-bench).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-bench-shared"
work="${1:-/tmp/ini-list-bench}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWITH_GUI=OFF \
    -DBUILD_TESTING=OFF -DWITH_FUZZERS=OFF >/dev/null
cmake --build "$build" --target ini_list_bench >/dev/null
mkdir -p "$work"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bench/shared/ini_list_bench" "$work" "${2:-100000}" "${3:-1000}"
ls -l "$work/bench.INI" | awk '{printf "INI file %.1f MB\n", $5 / 1e6}'
