#!/usr/bin/env bash
# The copier's benchmark. Builds Release into build-bench-copier, then prints:
#   1. CRC-32 throughput: ChCRC32 beside libdeflate, zlib and the plain table loop (warm
#      buffers: 1 MiB, in cache; 256 MiB, from memory);
#   2. a copy list of 10 million entries: load, one million lookups, save, peak memory;
#   3. mirvane-cli copy of a generated tree beside cp -r of the same tree and jdupes -r.
# Usage: bench/copier/run.sh [WORK_FOLDER] (default /tmp/mirvane-bench; needs about 3 x the tree
# size free). Run as root to drop the page cache before every timed run (cold runs); otherwise
# every run is warm and the script says so. TREE_FILES and TREE_KIB size the tree.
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
if [ "$(id -u)" = 0 ] && sync && echo 3 >/proc/sys/vm/drop_caches 2>/dev/null; then
    mode=cold
    drop='sync; echo 3 > /proc/sys/vm/drop_caches'
else
    mode=warm
    drop='true'
    cat "$(find "$work/src" -type f)" >/dev/null 2>&1 || true
fi
echo "page cache: $mode (each run: remove the previous copy, sync, ${mode} start; the timed command ends with sync, so written data is on disk)"

# The copier with settings that copy every image: no size or error-size limit.
ini="$work/bench.INI"
cat >"$ini" <<INI
[Parameters]
CopyImageSize=1
ErrorSizeX=100000
ErrorSizeY=100000
CopyFilesInFolder=1000
INI
prepare="rm -rf '$work/dst' '$work/cp' '$work/bench-run.INI'; mkdir -p '$work/dst'; cp '$ini' '$work/bench-run.INI'; $drop"
hyperfine --runs 3 --export-json "$work/copy.json" --prepare "$prepare" \
    -n "mirvane-cli copy" "$cli copy --ini '$work/bench-run.INI' '$work/src' '$work/dst' >/dev/null; sync" \
    -n "cp -r" "cp -r '$work/src' '$work/cp'; sync" \
    -n "jdupes -r" "jdupes -r -q '$work/src' >/dev/null; sync"
python3 - "$work/copy.json" <<'PY'
import json, sys
results = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
cp = results["cp -r"]
for name, mean in results.items():
    print(f"{name:18s} {mean:7.2f} s   {mean / cp:5.2f} x cp -r")
PY
"$cli" copy --ini "$work/bench-run.INI" "$work/src" "$work/dst" | tr '\n' ' '
echo
rm -rf "$work/dst" "$work/cp" "$work/bench-run.INI"
