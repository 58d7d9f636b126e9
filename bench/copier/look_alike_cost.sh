#!/bin/sh
# The copy job's cost with the look-alike check on and off, over a tree of photographs.
#   bench/copier/look_alike_cost.sh MIRVANE_CLI PHOTO_TREE [RUNS]
# PHOTO_TREE holds the pictures in folders below it (as the job takes them); each run copies the
# whole tree into a fresh destination with no copy list loaded, once with LookAlikes=0 and once
# with LookAlikes=1, alternately, and prints the wall time and the processor time (user + system,
# the job's helper thread included) of each, then the medians. The processor time is the figure
# to compare on a machine shared with other work.
set -eu
cli=$1
tree=$2
runs=${3:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
one() {
    rm -rf "$work/dst" "$work/m.INI" "$work/m.INI".*
    mkdir "$work/dst"
    sync
    if [ "${COLD:-0}" = 1 ]; then
        echo 3 > /proc/sys/vm/drop_caches
    fi
    /usr/bin/time -f "%e %U %S" -o "$work/time" "$cli" copy --ini "$work/m.INI" \
        --set CopyImageSize=1 --set ErrorSizeX=100000 --set ErrorSizeY=100000 \
        --set CopyFilesInFolder=1000 --set MoreImageTypes=1 --set "LookAlikes=$1" \
        --save "$work/l.FLS" "$tree" "$work/dst" > "$work/out"
    rm -f "$work/l.FLS" "$work/l.FLS.looks"
    read -r wall user system < "$work/time"
    echo "LookAlikes=$1 wall $wall s cpu $(echo "$user + $system" | bc) s $(grep -E '^(CopyCount|LookAlikeCount)=' "$work/out" | tr '\n' ' ')"
}
du -sh "$tree"
i=0
while [ "$i" -lt "$runs" ]; do
    one 0
    one 1
    i=$((i + 1))
done | tee "$work/all"
for on in 0 1; do
    grep "^LookAlikes=$on " "$work/all" | awk '{print $6}' | sort -n |
        awk -v on="$on" '{v[NR]=$1} END {print "LookAlikes=" on " median cpu " v[int((NR+1)/2)] " s"}'
    grep "^LookAlikes=$on " "$work/all" | awk '{print $3}' | sort -n |
        awk -v on="$on" '{v[NR]=$1} END {print "LookAlikes=" on " median wall " v[int((NR+1)/2)] " s"}'
done
