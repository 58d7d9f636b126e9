#!/usr/bin/env bash
# Installs the dependencies, builds the programs and starts Ondrel. Without a display it runs
# the command-line demo instead: the sample collection is copied into a numbered tree by
# mirvane-cli, the tree is listed by ondrel-cli, and the path of the page written is printed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$root/build}"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DWITH_FUZZERS=OFF
cmake --build "$build" --parallel "$(nproc)"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -x "$build/lister/gui/ondrel" ]; then
    exec "$build/lister/gui/ondrel"
fi
exec "$root/scripts/demo.sh" "$build"
