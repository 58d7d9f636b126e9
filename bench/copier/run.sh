#!/usr/bin/env bash
# The copier's benchmark. Builds Release into build-bench-copier, then prints:
#   1. CRC-32 throughput: ChCRC32 beside libdeflate, zlib and the plain table loop (warm
#      buffers: 1 MiB, in cache; 256 MiB, from memory);
#   2. a copy list of 10 million entries: load, one million lookups, save, peak memory;
#   3. mirvane-cli copy beside cp -r and jdupes -r, on a generated tree of large files (3000
#      files, 2.4 GB) and on two sets of small files (20,000 and 100,000 files of 1-16 KiB);
#   4. (set rerun100k) a re-run over the 100,000 small files, all in the copy list, with
#      SourceHints=1 beside one without: first run, re-run with hints, re-run without, warm and
#      (as root) cold.
# Usage: bench/copier/run.sh [WORK_FOLDER] (default /tmp/mirvane-bench; needs about 3 x the
# trees' size free: 2.4 GB + 0.2 GB + 0.9 GB). Each set is timed warm (tree in the page cache,
# no sync) and, as root, cold (page cache dropped before each run, sync inside the timing).
# TREE_FILES and TREE_KIB size the large tree; SETS picks the sets ("large small20k small100k").
# The generated trees are kept in WORK_FOLDER for later runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-bench-copier"
work="${1:-/tmp/mirvane-bench}"
files="${TREE_FILES:-3000}"
kib="${TREE_KIB:-800}"
sets="${SETS:-large small20k small100k rerun100k}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWITH_GUI=OFF \
    -DBUILD_TESTING=OFF -DWITH_FUZZERS=OFF >/dev/null
cmake --build "$build" --target copier_bench mirvane-cli >/dev/null
bench="$build/bench/copier/copier_bench"
cli="$build/copier/cli/mirvane-cli"

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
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

# The copier with settings that copy every image: no size or error-size limit.
ini="$work/bench.INI"
cat >"$ini" <<INI
[Parameters]
CopyImageSize=1
ErrorSizeX=100000
ErrorSizeY=100000
CopyFilesInFolder=1000
INI

ratios() {
    python3 - "$1" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
cp = results["cp -r"]["mean"]
for name, r in results.items():
    print(f"{name:18s} mean {r['mean']:6.2f} s  min {r['min']:6.2f} s   {r['mean'] / cp:5.2f} x cp -r")
PY
}

# One set: generated once into $work/<name>, then timed warm and cold.
time_set() {
    local name=$1 make=$2 runs=$3
    local src="$work/$name"
    if [ ! -f "$src.done" ]; then
        rm -rf "$src"
        eval "$make"
        touch "$src.done"
    fi
    echo
    echo "== Copy job: $name, $(find "$src" -type f | wc -l) files, $(du -sh "$src" | cut -f1)"
    local reset="rm -rf '$work/dst' '$work/cp' '$work/bench-run.INI'; mkdir -p '$work/dst'; cp '$ini' '$work/bench-run.INI'; sync"
    local mirvane="$cli copy --ini '$work/bench-run.INI' '$src' '$work/dst' >/dev/null"

    # Warm: the tree is in the page cache and the copies stay in it (the previous copy is
    # removed and synced before each run, outside the timing). This measures each program's own
    # work.
    find "$src" -type f -print0 | xargs -0 cat >/dev/null
    echo "-- warm page cache, written data not synced (load average $(cut -d' ' -f1 /proc/loadavg))"
    hyperfine --runs "$runs" --warmup 1 --export-json "$work/warm.json" --prepare "$reset" \
        -n "mirvane-cli copy" "$mirvane" \
        -n "cp -r" "cp -r '$src' '$work/cp'" \
        -n "jdupes -r" "jdupes -r -q '$src' >/dev/null" >/dev/null
    ratios "$work/warm.json"

    # Cold: the page cache dropped before each run and the written data synced inside the
    # timing, so the disk's own reads and writes count. Needs root; skipped otherwise.
    if [ "$(id -u)" = 0 ] && sync && echo 3 >/proc/sys/vm/drop_caches 2>/dev/null; then
        echo "-- cold page cache (dropped before each run), written data synced inside the timing (load average $(cut -d' ' -f1 /proc/loadavg))"
        hyperfine --runs 3 --export-json "$work/cold.json" \
            --prepare "$reset; echo 3 > /proc/sys/vm/drop_caches" \
            -n "mirvane-cli copy" "$mirvane; sync" \
            -n "cp -r" "cp -r '$src' '$work/cp'; sync" \
            -n "jdupes -r" "jdupes -r -q '$src' >/dev/null; sync" >/dev/null
        ratios "$work/cold.json"
    else
        echo "-- cold runs skipped: dropping the page cache needs root"
    fi
    eval "$reset"
    echo "-- what the copy job did"
    "$cli" copy --ini "$work/bench-run.INI" "$src" "$work/dst" | tr '\n' ' '
    echo
    rm -rf "$work/dst" "$work/cp" "$work/bench-run.INI"
}

# Seconds taken by a command (its output dropped).
seconds() {
    local start end
    start=$(date +%s.%N)
    eval "$1" >/dev/null
    end=$(date +%s.%N)
    python3 -c "print(f'{$end - $start:.2f}')"
}

# A re-run over a tree copied before: every file is in the copy list. Without hints each file is
# read whole again for its CRC; with SourceHints=1 a file whose size, times and inode are as the
# first run noted them is taken by its key without being opened.
time_rerun() {
    local src="$work/small100k"
    if [ ! -f "$src.done" ]; then
        rm -rf "$src"
        python3 "$root/bench/copier/make_tree.py" --small "$src" 100000
        touch "$src.done"
    fi
    # Files changed less than two seconds before they are looked at are not noted.
    sleep 2
    echo
    echo "== Re-run with source hints: small100k, $(find "$src" -type f | wc -l) files, $(du -sh "$src" | cut -f1)"
    local run_ini="$work/rerun.INI" list="$work/rerun.FLS"
    local cold=""
    if [ "$(id -u)" = 0 ] && sync && echo 3 >/proc/sys/vm/drop_caches 2>/dev/null; then
        cold="cold"
    fi
    for cache in warm $cold; do
        rm -rf "$work/dst" "$list" "$list.hints" "$run_ini"
        mkdir -p "$work/dst"
        cp "$ini" "$run_ini"
        echo "SourceHints=1" >>"$run_ini"
        local drop=":"
        [ "$cache" = cold ] && drop="sync; echo 3 > /proc/sys/vm/drop_caches"
        [ "$cache" = warm ] && find "$src" -type f -print0 | xargs -0 cat >/dev/null
        eval "$drop"
        local first hinted unhinted
        first=$(seconds "$cli copy --ini '$run_ini' --save '$list' '$src' '$work/dst'; sync")
        eval "$drop"
        hinted=$(seconds "$cli copy --ini '$run_ini' --load '$list' --save '$list' '$src' '$work/dst'")
        mv "$list.hints" "$list.hints.kept"
        eval "$drop"
        unhinted=$(seconds "$cli copy --set SourceHints=0 --ini '$run_ini' --load '$list' --save '$list' '$src' '$work/dst'")
        mv "$list.hints.kept" "$list.hints"
        echo "-- $cache (load average $(cut -d' ' -f1 /proc/loadavg)): first run $first s, re-run with hints $hinted s ($(python3 -c "print(f'{$hinted / $first:.3f}')") of the first), re-run without hints $unhinted s"
    done
    echo "-- what the re-run with hints did"
    "$cli" copy --ini "$run_ini" --load "$list" "$src" "$work/dst" | tr '\n' ' '
    echo
    rm -rf "$work/dst" "$list" "$list.hints" "$run_ini"
}

for set in $sets; do
    case $set in
    large) time_set large "python3 '$root/bench/copier/make_tree.py' '$work/large' $files $kib" 5 ;;
    small20k) time_set small20k "python3 '$root/bench/copier/make_tree.py' --small '$work/small20k' 20000" 5 ;;
    small100k) time_set small100k "python3 '$root/bench/copier/make_tree.py' --small '$work/small100k' 100000" 3 ;;
    rerun100k) time_rerun ;;
    *) echo "unknown set $set" >&2; exit 2 ;;
    esac
done
