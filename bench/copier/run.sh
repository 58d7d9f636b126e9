#!/usr/bin/env bash
# The copier's benchmark. Builds Release into build-bench-copier, then prints:
#   1. CRC-32 throughput: ChCRC32 beside libdeflate, zlib and the plain table loop (warm
#      buffers: 1 MiB, in cache; 256 MiB, from memory);
#   2. a copy list of 10 million entries: load, one million lookups, save, peak memory;
#   3. mirvane-cli copy of a generated tree beside cp -r of the same tree and jdupes -r.
# Usage: bench/copier/run.sh [WORK_FOLDER] (default /tmp/mirvane-bench; needs about 3 x the tree
# size free). The copy job is timed twice: warm (tree in the page cache, no sync) and, as root,
# cold (page cache dropped before each run, sync inside the timing). TREE_FILES and TREE_KIB size
# the generated tree, which is kept in WORK_FOLDER for later runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-bench-copier"
work="${1:-/tmp/mirvane-bench}"
files="${TREE_FILES:-3000}"
kib="${TREE_KIB:-800}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWITH_GUI=OFF \
    -DBUILD_TESTING=OFF -DWITH_FUZZERS=OFF >/dev/null
cmake --build "$build" --target copier_bench mirvane-cli >/dev/null
bench="$build/bench/copier/copier_bench"
cli="$build/copier/cli/mirvane-cli"

echo "== CRC-32"
"$bench" crc 1
"$bench" crc 256

echo
echo "== Copy list, 10 million entries"
mkdir -p "$work"
"$bench" list-make "$work/big.FLS" 10000000
ls -l "$work/big.FLS" | awk '{printf "file %.0f MB\n", $5 / 1e6}'
"$bench" list "$work/big.FLS" 1000000
rm -f "$work/big.FLS"

echo
echo "== Copy job"
if [ ! -f "$work/tree.done" ]; then
    rm -rf "$work/src"
    python3 "$root/bench/copier/make_tree.py" "$work/src" "$files" "$kib"
    touch "$work/tree.done"
fi
du -sh "$work/src" | awk '{print "tree " $1}'
# The copier with settings that copy every image: no size or error-size limit.
ini="$work/bench.INI"
cat >"$ini" <<INI
[Parameters]
CopyImageSize=1
ErrorSizeX=100000
ErrorSizeY=100000
CopyFilesInFolder=1000
INI
reset="rm -rf '$work/dst' '$work/cp' '$work/bench-run.INI'; mkdir -p '$work/dst'; cp '$ini' '$work/bench-run.INI'; sync"
mirvane="$cli copy --ini '$work/bench-run.INI' '$work/src' '$work/dst' >/dev/null"

ratios() {
    python3 - "$1" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
cp = results["cp -r"]["mean"]
for name, r in results.items():
    print(f"{name:18s} mean {r['mean']:6.2f} s  min {r['min']:6.2f} s   {r['mean'] / cp:5.2f} x cp -r")
PY
}

# Warm: the tree is in the page cache and the copies stay in it (the previous copy is removed and
# synced before each run, outside the timing). This measures the work of each program itself.
cat $(find "$work/src" -type f) >/dev/null
echo "-- warm page cache, written data not synced"
hyperfine --runs 5 --warmup 1 --export-json "$work/warm.json" --prepare "$reset" \
    -n "mirvane-cli copy" "$mirvane" \
    -n "cp -r" "cp -r '$work/src' '$work/cp'" \
    -n "jdupes -r" "jdupes -r -q '$work/src' >/dev/null" >/dev/null
ratios "$work/warm.json"

# Cold: the page cache dropped before each run and the written data synced inside the timing,
# so the disk's own reads and writes count. Needs root; skipped otherwise.
if [ "$(id -u)" = 0 ] && sync && echo 3 >/proc/sys/vm/drop_caches 2>/dev/null; then
    echo "-- cold page cache (dropped before each run), written data synced inside the timing"
    hyperfine --runs 5 --export-json "$work/cold.json" \
        --prepare "$reset; echo 3 > /proc/sys/vm/drop_caches" \
        -n "mirvane-cli copy" "$mirvane; sync" \
        -n "cp -r" "cp -r '$work/src' '$work/cp'; sync" \
        -n "jdupes -r" "jdupes -r -q '$work/src' >/dev/null; sync" >/dev/null
    ratios "$work/cold.json"
else
    echo "-- cold runs skipped: dropping the page cache needs root"
fi
eval "$reset"
echo "-- what the copy job did"
"$cli" copy --ini "$work/bench-run.INI" "$work/src" "$work/dst" | tr '\n' ' '
echo
rm -rf "$work/dst" "$work/cp" "$work/bench-run.INI"
