#!/usr/bin/env bash
# Makes the README's pictures of Ondrel's windows: the main window in the middle of a job with a
# reduced image in its preview, and the creation settings dialog. The windows are drawn on Qt's
# offscreen platform from the sample collection, so no display is needed.
#   scripts/screenshots-ondrel.sh            (builds into $BUILD_DIR, default ./build)
# Writes docs/screenshots/ondrel-main.png, ondrel-folders.png (the idle window with its folder
# list) and ondrel-settings.png, and the same windows in English as *-en.png.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$root/build}"

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWITH_GUI=ON -DWITH_FUZZERS=OFF
fi
cmake --build "$build" --target ondrel_screenshots

mapfile -t images < <(find "$root/samples" -type f \( -iname '*.jpg' -o -iname '*.gif' \) | sort)
if ((${#images[@]} == 0)); then
    echo "screenshots-ondrel.sh: no sample images under $root/samples" >&2
    exit 1
fi
mkdir -p "$root/docs/screenshots"
QT_QPA_PLATFORM=offscreen "$build/tests/lister_gui/ondrel_screenshots" "$root/docs/screenshots" "${images[@]}"
QT_QPA_PLATFORM=offscreen "$build/tests/lister_gui/ondrel_screenshots" --english "$root/docs/screenshots" "${images[@]}"
