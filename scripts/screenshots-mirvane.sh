#!/usr/bin/env bash
# Makes the screenshots of Mirvane's windows in docs/screenshots: the main window after a copy
# job over samples/ (mirvane-main.png), the copy settings dialog (mirvane-settings.png) and the
# About box (mirvane-about.png), and the same windows in English (mirvane-main-en.png,
# mirvane-settings-en.png, mirvane-about-en.png).
# Runs without a display (Qt's offscreen platform); the user's settings are not touched.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$root/build}"

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWITH_GUI=ON
fi
cmake --build "$build" --target mirvane_screenshots --parallel "$(nproc)"

# The sanitizer builds report Qt's one-off allocations at exit; they do not matter here.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
QT_QPA_PLATFORM=offscreen "$build/tests/copier_gui/mirvane_screenshots" \
    "$root/samples" "$root/docs/screenshots"
QT_QPA_PLATFORM=offscreen "$build/tests/copier_gui/mirvane_screenshots" --english \
    "$root/samples" "$root/docs/screenshots"
