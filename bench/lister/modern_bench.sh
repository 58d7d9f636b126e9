#!/usr/bin/env bash
# Times ondrel-cli on 1,000 made-up photographs of a camera's size (12 megapixels; see
# made_up_photos.sh): the classic page (PageStyle=0) alone and with its 200-pixel reduced images,
# the modern page (PageStyle=1, which makes a 200-pixel picture and a 400-pixel one for high-density
# screens of each photograph) and its rerun with nothing changed; then a continuous run of 100
# numbered folders (00001-00100, 10 photographs each) at PageStyle=1, its rerun after one folder
# changed (a photograph added to 00050), and a rerun with none changed.
#
#   bench/lister/modern_bench.sh [WORK_FOLDER]
#
# ONDREL_CLI names the command line (default build-rel/lister/cli/ondrel-cli, a Release build).
# Every run uses all cores (Jobs=0). Wall and CPU seconds are from /usr/bin/time, one run each.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=${1:-/tmp/ondrel-modern-bench}
cli=${ONDREL_CLI:-$root/build-rel/lister/cli/ondrel-cli}
# shellcheck source=made_up_photos.sh
source "$here/made_up_photos.sh"
[[ -x "$cli" ]] || { echo "no ondrel-cli at $cli (build it, or set ONDREL_CLI)" >&2; exit 1; }

echo "making the photographs in $work (once) ..." >&2
made_up_photos "$work/bases"
ini=$work/bench.INI
timed() { # label args...: one run, its wall and CPU seconds
    local label=$1
    shift
    printf '[Parameters]\r\n' > "$ini"
    /usr/bin/time -f '%e %U %S' -o "$work/time" "$cli" --ini "$ini" "$@" > /dev/null 2>&1
    read -r wall user sys < "$work/time"
    awk -v l="$label" -v w="$wall" -v u="$user" -v s="$sys" \
        'BEGIN {printf "%-58s %8.2f %8.2f\n", l, w, u + s}'
}

echo "ondrel-cli $("$cli" --version 2> /dev/null | head -1), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-58s %8s %8s\n' "1,000 photographs (12 MP) in one folder" "wall s" "cpu s"
rm -rf "$work/one"
photo_folder "$work/bases" "$work/one/photos" 0 1000
folder=$work/one/photos
timed "PageStyle=0, page only" --set PageStyle=0 "$folder"
timed "PageStyle=0, MakeSmallImage=1 (200 px reduced images)" --set PageStyle=0 \
    --set MakeSmallImage=1 --set MakeSmallImageAndOrgImageList=0 "$folder"
timed "PageStyle=1 (200 px and 400 px pictures)" --set PageStyle=1 "$folder"
timed "PageStyle=1, rerun, nothing changed" --set PageStyle=1 "$folder"

echo
printf '%-58s %8s %8s\n' "continuous run, 100 folders of 10 (PageStyle=1)" "wall s" "cpu s"
rm -rf "$work/run"
for ((n = 0; n < 100; n++)); do
    photo_folder "$work/bases" "$(printf '%s/run/%05d' "$work" $((n + 1)))" $((n * 10)) 10
done
run=(--set PageStyle=1 --set ContinueMaked=1 --set NextPrevIndex=1 "$work/run/00001")
timed "first run" "${run[@]}"
cp "$work/bases/base5.jpg" "$work/run/00050/IMG_9999.JPG"
timed "rerun, one folder changed (a photograph added to 00050)" "${run[@]}"
timed "rerun, nothing changed" "${run[@]}"
pages=$(find "$work/run" -name index.html -newer "$work/run/00050/IMG_9999.JPG" | wc -l)
echo "pages rewritten by the rerun after the change: $pages of 100"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
