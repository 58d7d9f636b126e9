#!/bin/bash
# One or two builds of mirvane-cli beside cp -r + sync, over a tree of small files, in rounds taken
# in turn, warm: on a machine shared with other work the rounds see the same load, which blocks of
# runs of one program (hyperfine's way) do not.
#   bench/copier/distinct_rounds.sh TREE ROUNDS MIRVANE_CLI [OTHER_MIRVANE_CLI]
# TREE is a set run.sh makes (/tmp/mirvane-bench/distinct20k, say); the copies go to a folder
# beside it, with the settings run.sh uses (copy_every_image.INI). Prints each round's wall
# times, then the means and their ratios to cp -r + sync (which syncs the destination's file
# system, as the job flushes it).
set -euo pipefail
src=$(cd "$1" && pwd)
rounds=$2
shift 2
clis=("$@")
settings=$(cd "$(dirname "$0")" && pwd)/copy_every_image.INI
work=$(mktemp -d "$(dirname "$src")/rounds.XXXXXX")
trap 'rm -rf "$work"' EXIT
reset() {
    rm -rf "$work/dst" "$work/cp" "$work/run.INI"*
    mkdir "$work/dst"
    cp "$settings" "$work/run.INI"
    sync -f "$work"
}
seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}
find "$src" -type f -print0 | xargs -0 cat >/dev/null
reset
"${clis[0]}" copy --ini "$work/run.INI" "$src" "$work/dst" >/dev/null # warm-up round
echo "load average $(cut -d' ' -f1-3 /proc/loadavg); columns: ${clis[*]} cp-r+sync"
for ((i = 0; i < rounds; ++i)); do
    line=""
    for cli in "${clis[@]}"; do
        reset
        line+="$(seconds "$cli" copy --ini "$work/run.INI" "$src" "$work/dst") "
    done
    reset
    line+="$(seconds sh -c "cp -r '$src' '$work/cp' && sync -f '$work/cp'")"
    echo "$line"
done | awk '{ for (c = 1; c <= NF; ++c) sum[c] += $c; n = NF; print }
    END { printf "means:"; for (c = 1; c <= n; ++c) printf " %.3f", sum[c] / NR
          printf "   ratio to cp -r + sync:"; for (c = 1; c < n; ++c) printf " %.2f", sum[c] / sum[n]
          printf "\n" }'
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
