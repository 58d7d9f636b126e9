#!/usr/bin/env bash
# Reduced images from PNG, WebP and HEIC sources against vipsthumbnail on the same files: for
# each kind a folder of photographs stored in it, made 200-pixel JPEGs at quality 75 by
# `ondrel-cli --jobs 1 --set MoreImageTypes=1` (the whole job) and by vipsthumbnail in one
# process of one thread. Prints wall time, CPU time, peak memory and the PSNR of each tool's
# outputs against a Lanczos resize of the full source.
#
#   bench/lister/more_types_bench.sh [WORK_FOLDER]
#
# The sources are made once in WORK_FOLDER/src-png, src-webp and src-heic (default: a fresh
# temporary folder) from the real photographs of the shared corpus (read in place, never copied
# into the project), resized to 8 and 12 megapixels with Gaussian noise on top so that they
# compress like a camera's output: PNG by ImageMagick, WebP by cwebp at quality 90, HEIC by
# heif-enc at quality 90. COUNT sets the files per kind (default 6), RUNS the timed runs per tool
# (default 3), BUILD_DIR the release build of ondrel-cli (default build-release).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${BUILD_DIR:-$root/build-release}"
work="${1:-$(mktemp -d /tmp/ondrel-more-types-XXXXXX)}"
count="${COUNT:-6}"
runs="${RUNS:-3}"
size=200
quality=75

for tool in vipsthumbnail convert identify compare hyperfine jq cwebp heif-enc bc; do
    command -v "$tool" > /dev/null || { echo "missing $tool" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time" >&2; exit 2; }

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWITH_GUI=OFF \
    -DBUILD_TESTING=OFF -DWITH_FUZZERS=OFF > /dev/null
cmake --build "$build" --target ondrel-cli > /dev/null
cli="$build/lister/cli/ondrel-cli"

# --- the source files ------------------------------------------------------------------------
kinds=(png webp heic)
if [ ! -f "$work/.complete" ]; then
    mkdir -p "$work"
    bases=()
    corpus="$root/../shared/corpus/images/exif-samples/jpg"
    for photo in hdr/canon_hdr_NO hdr/iphone_hdr_NO mobile/HMD_Nokia_8.3_5G mobile/jolla \
        hdr/canon_hdr_YES hdr/iphone_hdr_YES; do
        [ -f "$corpus/$photo.jpg" ] && bases+=("$(cd "$corpus" && pwd)/$photo.jpg")
    done
    ((${#bases[@]})) || { echo "no photographs to start from" >&2; exit 2; }
    echo "making $count source files of each kind in $work from ${#bases[@]} photographs ..." >&2
    for kind in "${kinds[@]}"; do mkdir -p "$work/src-$kind"; done
    sizes=(8 12)
    for ((i = 0; i < count; i++)); do
        base=${bases[i % ${#bases[@]}]}
        mp=${sizes[i % ${#sizes[@]}]}
        name=$(printf 'IMG_%04d' $((i + 1)))
        convert "$base" -auto-orient -strip -resize "$((mp * 1000000))@" -attenuate 0.3 \
            +noise Gaussian "$work/src-png/$name.png"
        cwebp -quiet -q 90 "$work/src-png/$name.png" -o "$work/src-webp/$name.webp"
        heif-enc -q 90 "$work/src-png/$name.png" -o "$work/src-heic/$name.heic" > /dev/null
    done
    touch "$work/.complete"
fi

# --- timing, memory and quality, kind by kind --------------------------------------------------
printf '[Parameters]\r\n' > "$work/ondrel.INI"
peak() { # command... -> max RSS in kB
    /usr/bin/time -f %M -o "$work/rss" "$@" > /dev/null 2>&1
    cat "$work/rss"
}
psnr_of() { # tool-output reference -> dB (compare's status says whether the two differ)
    { compare -metric PSNR "$1" "$2" null: 2>&1 || true; } | awk '{print ($1 == "inf" ? 99 : $1)}'
}
reference() { # source dims -> a Lanczos resize of the full source to dims
    local ref="$work/ref-$(basename "$1")-$2.png"
    [ -f "$ref" ] || convert "$1" -colorspace sRGB -filter Lanczos -resize "$2!" "$ref"
    echo "$ref"
}
field() { jq -r ".results[$2]$3" "$work/times-$1.json"; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
declare -A rows
for kind in "${kinds[@]}"; do
    src="$work/src-$kind"
    files=$(cd "$src" && ls)
    rm -rf "$work/ondrel-$kind" "$work/vips-$kind"
    mkdir -p "$work/ondrel-$kind/src" "$work/vips-$kind"
    for f in $files; do ln -s "$src/$f" "$work/ondrel-$kind/src/$f"; done
    ondrel="$cli --ini $work/ondrel.INI --jobs 1 --set MoreImageTypes=1 --set MakeSmallImage=1 \
--set MakeSmallImageAndOrgImageList=0 --set ImageSurelyCreate=1 --set MaxPixel=$size \
$work/ondrel-$kind/src"
    vips="env VIPS_CONCURRENCY=1 vipsthumbnail $(cd "$src" && for f in $files; do printf '%s ' "$src/$f"; done)\
-s ${size}x$size -o $work/vips-$kind/%s.jpg[Q=$quality]"
    echo "timing $kind ($count files, $runs runs each) ..." >&2
    hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/times-$kind.json" \
        -n "ondrel-cli --jobs 1" "$ondrel" -n "vipsthumbnail, 1 process" "$vips" > /dev/null
    # shellcheck disable=SC2086
    rss_ondrel=$(peak $ondrel)
    # shellcheck disable=SC2086
    rss_vips=$(peak $vips)
    psnr_ondrel=0 psnr_vips=0 made=0
    for f in $files; do
        [ -f "$work/ondrel-$kind/$f" ] && made=$((made + 1))
        for tool in ondrel vips; do
            case $tool in
                ondrel) out="jpg:$work/ondrel-$kind/$f" ;; # JPEG data under the source's name
                vips) out="$work/vips-$kind/${f%.*}.jpg" ;;
            esac
            dims=$(identify -format '%wx%h' "$out")
            value=$(psnr_of "$out" "$(reference "$src/$f" "$dims")")
            if [ $tool = ondrel ]; then psnr_ondrel=$(echo "$psnr_ondrel + $value" | bc -l)
            else psnr_vips=$(echo "$psnr_vips + $value" | bc -l); fi
        done
    done
    megapixels=$(cd "$src" && identify -format '%w %h\n' $files | awk '{s+=$1*$2} END {printf "%.0f", s/1e6}')
    bytes=$(cd "$src" && cat $files | wc -c)
    rows[$kind]=$(printf '%-6s %-26s %8.3f %8.3f %10.1f %8.2f\n%-6s %-26s %8.3f %8.3f %10.1f %8.2f\n' \
        "$kind" "ondrel-cli --jobs 1" "$(field "$kind" 0 .mean)" \
        "$(field "$kind" 0 '.user + .results[0].system')" "$(echo "$rss_ondrel / 1000" | bc -l)" \
        "$(echo "$psnr_ondrel / $count" | bc -l)" \
        "" "vipsthumbnail, 1 process" "$(field "$kind" 1 .mean)" \
        "$(field "$kind" 1 '.user + .results[1].system')" "$(echo "$rss_vips / 1000" | bc -l)" \
        "$(echo "$psnr_vips / $count" | bc -l)")
    rows[$kind]+=$'\n'"$(printf '%-6s %s files, %s megapixels, %s MB; reduced files made by ondrel-cli: %s' \
        "" "$count" "$megapixels" "$((bytes / 1000000))" "$made")"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

printf '\nto %s px at quality %s, one core each; load average %s before, %s after\n\n' \
    "$size" "$quality" "$load_before" "$load_after"
printf '%-6s %-26s %8s %8s %10s %8s\n' kind tool "wall s" "cpu s" "peak MB" "PSNR dB"
for kind in "${kinds[@]}"; do echo "${rows[$kind]}"; done
printf '\nwork folder: %s\n' "$work"
