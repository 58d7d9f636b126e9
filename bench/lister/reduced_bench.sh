#!/usr/bin/env bash
# The reduced-image pass of ondrel-cli against vipsthumbnail and ImageMagick's convert
# -thumbnail (mogrify) on the same large files, to the same size (200 pixels on the longer side)
# and quality (75), one core each. Prints the times side by side as ratios to vipsthumbnail, and
# the PSNR of each tool's output against a Lanczos-filtered reference of the same size.
#
#   bench/lister/reduced_bench.sh [WORK_FOLDER]
#
# The source files (8 to 24 megapixels, baseline and progressive JPEGs, and GIFs) are made in
# WORK_FOLDER (default: a fresh temporary folder) and reused when it already holds them; two
# photographs of the shared corpus join them when it is present.
# BUILD_DIR picks the release build of ondrel-cli (default build-bench-lister); RUNS the number
# of timed runs per tool (default 5; ImageMagick gets at most 2).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${BUILD_DIR:-$root/build-bench-lister}"
work="${1:-$(mktemp -d /tmp/ondrel-bench-XXXXXX)}"
runs="${RUNS:-5}"
size=200
quality=75
core="${BENCH_CORE:-0}"

for tool in vipsthumbnail mogrify convert compare hyperfine jq jpegtran; do
    command -v "$tool" > /dev/null || { echo "missing $tool" >&2; exit 2; }
done

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWITH_GUI=OFF \
    -DBUILD_TESTING=OFF -DWITH_FUZZERS=OFF > /dev/null
cmake --build "$build" --target ondrel-cli > /dev/null
cli="$build/lister/cli/ondrel-cli"

# --- the source files ------------------------------------------------------------------------
src="$work/src"
mkdir -p "$src"
make_picture() { # width height seed output
    # A plasma fractal with fine noise: smooth areas and texture, like a photograph.
    convert -size "$1x$2" -seed "$3" plasma:fractal -blur 0x0.6 \
        -attenuate 0.25 +noise Gaussian "$4"
}
if [ ! -f "$src/.complete" ]; then
    echo "making the source files in $src ..." >&2
    for spec in 8:3264x2448 12:4000x3000 16:4896x3264 24:6000x4000; do
        mp=${spec%%:*}
        dims=${spec#*:}
        for seed in 1 2; do
            make_picture "${dims%x*}" "${dims#*x}" "$mp$seed" "$work/tmp.ppm"
            cjpeg -quality 92 -outfile "$src/b${mp}mp-$seed.jpg" "$work/tmp.ppm"
            jpegtran -progressive -outfile "$src/p${mp}mp-$seed.jpg" "$src/b${mp}mp-$seed.jpg"
        done
    done
    for seed in 1 2 3 4; do
        make_picture 1600 1200 "9$seed" "$work/tmp.ppm"
        interlace=$([ "$seed" -le 2 ] && echo None || echo GIF)
        convert "$work/tmp.ppm" -colors 256 -interlace "$interlace" "$src/g$seed.gif"
    done
    rm -f "$work/tmp.ppm"
    # Two real 8-megapixel photographs from the shared corpus, when it is there (read in place
    # by the tools through a link; never copied into the project).
    corpus="$root/../shared/corpus/images/exif-samples/jpg/hdr"
    for photo in iphone_hdr_NO iphone_hdr_YES; do
        [ -f "$corpus/$photo.jpg" ] && ln -sf "$(cd "$corpus" && pwd)/$photo.jpg" "$src/photo-$photo.jpg"
    done
    touch "$src/.complete"
fi
files=$(cd "$src" && ls)
count=$(echo "$files" | wc -w)
megapixels=$(cd "$src" && identify -format '%w %h\n' $files | awk '{s+=$1*$2} END {printf "%.0f", s/1e6}')

# --- the three tools ---------------------------------------------------------------------------
rm -rf "$work/ondrel" "$work/vips" "$work/magick"
mkdir -p "$work/ondrel/src" "$work/vips" "$work/magick"
cp -P "$src"/* "$work/ondrel/src/"
printf '[Parameters]\r\n' > "$work/ondrel.INI"
ondrel_cmd="taskset -c $core $cli --ini $work/ondrel.INI --set MakeSmallImage=1 \
--set MakeSmallImageAndOrgImageList=0 --set ImageSurelyCreate=1 --set MaxPixel=$size \
$work/ondrel/src"
vips_cmd="env VIPS_CONCURRENCY=1 taskset -c $core vipsthumbnail $(for f in $files; do printf '%s ' "$src/$f"; done)\
-s ${size}x$size -o $work/vips/%s.jpg[Q=$quality]"
magick_cmd="env MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1 taskset -c $core mogrify -path $work/magick \
-format jpg -thumbnail ${size}x$size -quality $quality $(for f in $files; do printf '%s ' "$src/$f"; done)"

echo "timing ($count files, $megapixels megapixels, core $core, $runs runs) ..." >&2
hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/fast.json" \
    -n ondrel-cli "$ondrel_cmd" -n vipsthumbnail "$vips_cmd" > /dev/null
magick_runs=$(( runs < 2 ? runs : 2 ))
hyperfine -N --runs "$magick_runs" --export-json "$work/magick.json" \
    -n "convert -thumbnail" "$magick_cmd" > /dev/null

# --- quality against a Lanczos reference -------------------------------------------------------
psnr_of() { # tool-output reference -> dB
    compare -metric PSNR "$1" "$2" null: 2>&1 | awk '{print ($1 == "inf" ? 99 : $1)}'
}
declare -A total=([ondrel]=0 [vips]=0 [magick]=0)
for f in $files; do
    base=${f%.*}
    out_ondrel="jpg:$work/ondrel/$f" # JPEG data under the source's name
    dims=$(identify -format '%wx%h' "$out_ondrel")
    convert "$src/$f[0]" -colorspace sRGB -filter Lanczos -resize "$dims!" "$work/ref-$base.png"
    for tool in ondrel vips magick; do
        case $tool in
            ondrel) out=$out_ondrel ;;
            vips) out="$work/vips/$base.jpg" ;;
            magick) out="$work/magick/$base.jpg" ;;
        esac
        [ "$(identify -format '%wx%h' "$out")" = "$dims" ] || \
            { echo "$tool made a different size for $f" >&2; }
        ref="$work/ref-$base.png"
        if [ "$(identify -format '%wx%h' "$out")" != "$dims" ]; then
            ref="$work/ref-$base-$tool.png"
            convert "$src/$f[0]" -filter Lanczos -resize "$(identify -format '%wx%h' "$out")!" "$ref"
        fi
        total[$tool]=$(echo "${total[$tool]} + $(psnr_of "$out" "$ref")" | bc -l)
    done
done

# --- the figures -------------------------------------------------------------------------------
field() { jq -r "$2" "$1"; }
vips_mean=$(field "$work/fast.json" '.results[1].mean')
vips_cpu=$(field "$work/fast.json" '.results[1].user + .results[1].system')
printf '\n%s files (%s megapixels) to %s px at quality %s, one core each\n\n' \
    "$count" "$megapixels" "$size" "$quality"
printf '%-20s %10s %8s %10s %8s %10s\n' tool "wall s" ratio "cpu s" ratio "PSNR dB"
row() { # name json index tool
    local mean cpu
    mean=$(field "$2" ".results[$3].mean")
    cpu=$(field "$2" ".results[$3].user + .results[$3].system")
    printf '%-20s %10.3f %8.2f %10.3f %8.2f %10.2f\n' "$1" "$mean" \
        "$(echo "$mean / $vips_mean" | bc -l)" "$cpu" "$(echo "$cpu / $vips_cpu" | bc -l)" \
        "$(echo "${total[$4]} / $count" | bc -l)"
}
row ondrel-cli "$work/fast.json" 0 ondrel
row vipsthumbnail "$work/fast.json" 1 vips
row "convert -thumbnail" "$work/magick.json" 0 magick
printf '\nwork folder: %s\n' "$work"
