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
#   4. mirvane-cli copy beside cp -r and cp -r + sync on 20,000 distinct 4 KiB images, all of
#      them copied (distinct20k; distinct100k for 100,000), warm (COLD=1 adds cold runs), with
#      each program's system calls per file counted by strace -c -f outside the timing.
# TREE_FILES and TREE_KIB size the large tree; SETS picks the sets ("large small20k small100k
# distinct20k"; distinct100k too on request); PARTS the other parts ("crc list"; "" for none).
#   SETS=distinct20k PARTS= bench/copier/run.sh     # the per-file cost alone
# The generated trees are kept in WORK_FOLDER for later runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build-bench-copier"
work="${1:-/tmp/mirvane-bench}"
files="${TREE_FILES:-3000}"
kib="${TREE_KIB:-800}"
sets="${SETS:-large small20k small100k distinct20k rerun100k}"
parts="${PARTS-crc list}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWITH_GUI=OFF \
    -DBUILD_TESTING=OFF -DWITH_FUZZERS=OFF >/dev/null
cmake --build "$build" --target copier_bench mirvane-cli >/dev/null
bench="$build/bench/copier/copier_bench"
cli="$build/copier/cli/mirvane-cli"

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
mkdir -p "$work"
if [[ " $parts " == *" crc "* ]]; then
    echo "== CRC-32"
    "$bench" crc 1
    "$bench" crc 256
fi

if [[ " $parts " == *" list "* ]]; then
    echo
    echo "== Copy list, 10 million entries"
    "$bench" list-make "$work/big.FLS" 10000000
    ls -l "$work/big.FLS" | awk '{printf "file %.0f MB\n", $5 / 1e6}'
    "$bench" list "$work/big.FLS" 1000000
    rm -f "$work/big.FLS"
fi

# The copier with settings that copy every image: no size or error-size limit. Each job runs on a
# copy of it, which the job writes its numbers into.
ini="$root/bench/copier/copy_every_image.INI"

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

# Per-file figures beside the plain copy and the plain copy made as durable as the job's copies
# (flushed to disk): mean and min wall time, user + system CPU time, and both ratios.
ratios_durable() {
    python3 - "$1" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
cp, cps = results["cp -r"]["mean"], results["cp -r + sync"]["mean"]
for name, r in results.items():
    print(f"{name:18s} mean {r['mean']:6.2f} s  min {r['min']:6.2f} s  user+sys {r['user'] + r['system']:6.2f} s"
          f"   {r['mean'] / cp:5.2f} x cp -r  {r['mean'] / cps:5.2f} x cp -r + sync")
PY
}

# System calls per file of one command, counted by strace -c -f (outside any timing).
syscalls_per_file() {
    local label=$1 files=$2 command=$3
    strace -c -f -o "$work/strace.txt" sh -c "$command" >/dev/null 2>&1
    python3 - "$work/strace.txt" "$files" "$label" <<'PY'
import sys
counts = {}
for line in open(sys.argv[1]):
    f = line.split()
    if len(f) >= 5 and f[0][0].isdigit() and f[-1] != "total":
        counts[f[-1]] = int(f[3])
files = int(sys.argv[2])
top = sorted(counts.items(), key=lambda c: -c[1])
main = ", ".join(f"{name} {calls / files:.2f}" for name, calls in top if calls / files >= 0.05)
print(f"{sys.argv[3]:18s} {sum(counts.values()) / files:6.2f} calls per file: {main}")
PY
}

# A set of distinct small files, every one copied: the job beside cp -r and cp -r + sync (of the
# destination's file system, sync -f, as the job flushes it), warm
# (COLD=1 adds cold runs, as root), then the system calls per file of each.
time_distinct() {
    local name=$1 count=$2 runs=$3
    local src="$work/$name"
    if [ ! -f "$src.done" ]; then
        rm -rf "$src"
        python3 "$root/bench/copier/make_tree.py" --distinct "$src" "$count"
        touch "$src.done"
    fi
    echo
    echo "== Distinct small files: $name, $count files, $(du -sh "$src" | cut -f1), all copied"
    # sync -f: the work folder's file system only, as the job flushes only its destination's.
    local reset="rm -rf '$work/dst' '$work/cp' '$work/bench-run.INI'*; mkdir -p '$work/dst' '$work/cp'; rmdir '$work/cp'; cp '$ini' '$work/bench-run.INI'; sync -f '$work'"
    local mirvane="$cli copy --ini '$work/bench-run.INI' '$src' '$work/dst' >/dev/null"
    find "$src" -type f -print0 | xargs -0 cat >/dev/null
    echo "-- warm page cache (load average $(cut -d' ' -f1 /proc/loadavg))"
    hyperfine --runs "$runs" --warmup 1 --export-json "$work/distinct.json" --prepare "$reset" \
        -n "mirvane-cli copy" "$mirvane" \
        -n "cp -r" "cp -r '$src' '$work/cp'" \
        -n "cp -r + sync" "cp -r '$src' '$work/cp'; sync -f '$work/cp'" >/dev/null
    ratios_durable "$work/distinct.json"
    if [ "${COLD:-0}" = 1 ] && [ "$(id -u)" = 0 ]; then
        echo "-- cold page cache (dropped before each run)"
        hyperfine --runs 3 --export-json "$work/distinct-cold.json" \
            --prepare "$reset; echo 3 > /proc/sys/vm/drop_caches" \
            -n "mirvane-cli copy" "$mirvane" \
            -n "cp -r" "cp -r '$src' '$work/cp'" \
            -n "cp -r + sync" "cp -r '$src' '$work/cp'; sync -f '$work/cp'" >/dev/null
        ratios_durable "$work/distinct-cold.json"
    fi
    echo "-- system calls (strace -c -f, not timed)"
    eval "$reset"
    syscalls_per_file "mirvane-cli copy" "$count" "$mirvane"
    eval "$reset"
    syscalls_per_file "cp -r" "$count" "cp -r '$src' '$work/cp'"
    eval "$reset"
    rm -rf "$work/dst" "$work/cp" "$work/bench-run.INI"*
}

# What a job started after a killed one pays for each journal line written after the last flush
# of the destinations: such a line is taken only once its copy is read back whole and found to
# hold the registered size and CRC-32. The distinct20k set is copied once; then a journal naming
# every copy is replayed by a job over an empty source, once with all its lines unsynced and once
# with the same lines marked synced (parsed alone), warm and (as root) cold; the difference over
# the line count is the cost of one unsynced line.
time_replay() {
    local src="$work/distinct20k" count=20000
    if [ ! -f "$src.done" ]; then
        rm -rf "$src"
        python3 "$root/bench/copier/make_tree.py" --distinct "$src" "$count"
        touch "$src.done"
    fi
    echo
    echo "== Replay of a killed job's journal: $count copies of 4 KiB"
    local run_ini="$work/replay.INI" dst="$work/replay-dst" empty="$work/replay-empty"
    rm -rf "$dst" "$empty" "$run_ini"*
    mkdir -p "$dst" "$empty"
    cp "$ini" "$run_ini"
    "$cli" copy --ini "$run_ini" "$src" "$dst" >/dev/null
    python3 - "$dst" "$work/replay-unsynced.journal" "$work/replay-synced.journal" <<'PY'
import os, sys, zlib
root, unsynced, synced = sys.argv[1:4]
lines = []
for folder, _, names in sorted(os.walk(root)):
    for name in sorted(names):
        path = os.path.join(folder, name)
        data = open(path, "rb").read()
        lines.append(f"{zlib.crc32(data)},{len(data)},1,1\t0\t{len(lines)}\t{path}\r\n")
text = "".join(lines)
open(unsynced, "w", newline="").write(text)
open(synced, "w", newline="").write(text + "#synced\r\n")
print(f"{len(lines)} journal lines")
PY
    local job="$cli copy --ini '$run_ini' '$empty' '$dst' >/dev/null"
    local caches="warm"
    [ "$(id -u)" = 0 ] && caches="warm cold"
    for cache in $caches; do
        local drop=":"
        [ "$cache" = cold ] && drop="sync; echo 3 > /proc/sys/vm/drop_caches"
        [ "$cache" = warm ] && find "$dst" -type f -print0 | xargs -0 cat >/dev/null
        hyperfine --runs "${RUNS:-5}" --export-json "$work/replay.json" \
            -n "unsynced" --prepare "cp '$work/replay-unsynced.journal' '$run_ini.journal'; $drop" "$job" \
            -n "synced" --prepare "cp '$work/replay-synced.journal' '$run_ini.journal'; $drop" "$job" \
            >/dev/null
        python3 - "$work/replay.json" "$count" "$cache" <<'PY'
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
n = int(sys.argv[2])
u, s = r["unsynced"], r["synced"]
print(f"-- {sys.argv[3]}: all lines unsynced {u['mean']:.3f} s (min {u['min']:.3f}), all synced "
      f"{s['mean']:.3f} s (min {s['min']:.3f}): {(u['mean'] - s['mean']) / n * 1e6:.1f} us per "
      f"unsynced line (from minima {(u['min'] - s['min']) / n * 1e6:.1f} us)")
PY
    done
    rm -rf "$dst" "$empty" "$run_ini"* "$work/replay-"*.journal
}

for set in $sets; do
    case $set in
    distinct20k) time_distinct distinct20k 20000 "${RUNS:-5}" ;;
    distinct100k) time_distinct distinct100k 100000 "${RUNS:-3}" ;;
    large) time_set large "python3 '$root/bench/copier/make_tree.py' '$work/large' $files $kib" 5 ;;
    small20k) time_set small20k "python3 '$root/bench/copier/make_tree.py' --small '$work/small20k' 20000" 5 ;;
    small100k) time_set small100k "python3 '$root/bench/copier/make_tree.py' --small '$work/small100k' 100000" 3 ;;
    rerun100k) time_rerun ;;
    replay20k) time_replay ;;
    *) echo "unknown set $set" >&2; exit 2 ;;
    esac
done
