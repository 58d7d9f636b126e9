#!/usr/bin/env bash
# What the hostile files of the second hostile-input review cost ondrel-cli: the full-size files
# (too large to keep as fixtures; tests/lister/fixtures holds smaller ones of the same kinds) are
# written by make_hostile_fixtures.py --full, each put alone in a folder beside a real picture, and
# ondrel-cli makes the reduced images with MoreImageTypes=1 on one thread. Prints for each file
# the CPU time and peak memory of the whole job, and whether the real picture's reduced image was
# still made. The HEIF files whose item locations ask more than the file holds (extents past the
# file, extents of length 0 in fields of size 0, thousands of items) and the grid whose tile is an
# overlay are small already: they are run from the fixtures as they are.
#
#   bench/lister/hostile_bench.sh [WORK_FOLDER]
#
# BUILD_DIR picks the release build of ondrel-cli (default build-bench-lister); CLI names an
# ondrel-cli to use instead of building one.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${BUILD_DIR:-$root/build-bench-lister}"
work="${1:-$(mktemp -d /tmp/ondrel-hostile-XXXXXX)}"
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time" >&2; exit 2; }

cli="${CLI:-}"
if [ -z "$cli" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWITH_GUI=OFF \
        -DBUILD_TESTING=OFF -DWITH_FUZZERS=OFF > /dev/null
    cmake --build "$build" --target ondrel-cli > /dev/null
    cli="$build/lister/cli/ondrel-cli"
fi

fixtures="$root/tests/lister/fixtures"
mkdir -p "$work/files"
[ -f "$work/files/.complete" ] || {
    python3 "$fixtures/make_hostile_fixtures.py" --full "$work/files"
    touch "$work/files/.complete"
}

printf '%-55s %9s %8s %9s  %s\n' file bytes "cpu s" "peak MB" "real picture"
heif_fixtures=("$fixtures"/*-extents-adding-up-past-the-file.* \
    "$fixtures"/*-extents-of-length-0-in-fields-of-size-0.* \
    "$fixtures"/avif-4000-items-of-16-whole-file-extents.avif \
    "$fixtures"/avif-grid-first-tile-an-overlay.avif)
for file in "$work"/files/* "${heif_fixtures[@]}"; do
    name=$(basename "$file")
    run="$work/run-$name"
    rm -rf "$run"
    mkdir -p "$run/src"
    cp "$file" "$fixtures/png-red-left-blue-right-64x48.png" "$run/src/"
    /usr/bin/time -o "$run/time" -f '%U %S %M' "$cli" --ini "$run/ondrel.INI" \
        --set MakeSmallImage=1 --set MoreImageTypes=1 --jobs 1 "$run/src" > /dev/null 2>&1 || true
    # The last line: GNU time writes "Command exited with non-zero status" first when it did.
    read -r user system peak < <(tail -n 1 "$run/time")
    made=no
    [ -f "$run/png-red-left-blue-right-64x48.png" ] && made=made
    printf '%-55s %9d %8.2f %9.1f  %s\n' "$name" "$(stat -c %s "$file")" \
        "$(echo "$user + $system" | bc)" "$(echo "$peak / 1024" | bc -l)" "$made"
done
