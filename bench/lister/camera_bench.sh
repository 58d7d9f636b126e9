#!/usr/bin/env bash
# The reduced-image pass on a folder that looks like a camera collection, with one worker and on
# all cores, against vipsthumbnail in one process and split over as many processes as cores.
# Prints wall time, CPU time and peak memory side by side, and the PSNR of ondrel-cli's and
# vipsthumbnail's outputs against a Lanczos resize of the full source.
#
#   bench/lister/camera_bench.sh [WORK_FOLDER]
#
# The sources are made once in WORK_FOLDER/src (default: a fresh temporary folder) from real
# photographs: the camera and phone pictures of the shared corpus and, when a wallpaper package
# is installed, the JPEG photographs under /usr/share/backgrounds and /usr/share/wallpapers. They
# are read in place, never copied into the project. Each source is resized to 8 to 24 megapixels
# with Gaussian noise on top (so that it compresses like a sensor's output, not like an upscale),
# saved at quality 92; most get the Exif of their base photograph and an embedded 160x120
# thumbnail, a few are tagged Orientation 6, and a quarter are made progressive.
# COUNT sets the number of files (default 40), RUNS the timed runs per tool (default 3),
# BUILD_DIR the release build of ondrel-cli (default build-release).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build="${BUILD_DIR:-$root/build-release}"
work="${1:-$(mktemp -d /tmp/ondrel-camera-XXXXXX)}"
count="${COUNT:-40}"
runs="${RUNS:-3}"
cores=$(nproc)
size=200
quality=75

for tool in vipsthumbnail convert identify compare hyperfine jq jpegtran exiftool bc; do
    command -v "$tool" > /dev/null || { echo "missing $tool" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time" >&2; exit 2; }

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWITH_GUI=OFF \
    -DBUILD_TESTING=OFF -DWITH_FUZZERS=OFF > /dev/null
cmake --build "$build" --target ondrel-cli > /dev/null
cli="$build/lister/cli/ondrel-cli"

# --- the source files ------------------------------------------------------------------------
src="$work/src"
mkdir -p "$src"
if [ ! -f "$src/.complete" ]; then
    bases=()
    corpus="$root/../shared/corpus/images/exif-samples/jpg"
    for photo in hdr/canon_hdr_NO hdr/iphone_hdr_NO mobile/HMD_Nokia_8.3_5G mobile/jolla \
        hdr/canon_hdr_YES hdr/iphone_hdr_YES; do
        [ -f "$corpus/$photo.jpg" ] && bases+=("$(cd "$corpus" && pwd)/$photo.jpg")
    done
    for dir in /usr/share/backgrounds /usr/share/wallpapers; do
        [ -d "$dir" ] || continue
        while IFS= read -r photo; do
            # Photographs only: at least 2 megapixels (drawn wallpapers come as SVG or PNG).
            [ "$(identify -format '%[fx:w*h>=2000000]' "${photo}[0]" 2> /dev/null)" = 1 ] && bases+=("$photo")
        done < <(find "$dir" -iname '*.jpg' -o -iname '*.jpeg' | sort)
    done
    ((${#bases[@]})) || { echo "no photographs to start from" >&2; exit 2; }
    echo "making $count source files in $src from ${#bases[@]} photographs ..." >&2
    sizes=(8 12 16 20 24)
    for ((i = 0; i < count; i++)); do
        base=${bases[i % ${#bases[@]}]}
        mp=${sizes[i % ${#sizes[@]}]}
        out=$(printf '%s/IMG_%04d.JPG' "$src" $((i + 1)))
        # Upright pixels first, so that the Orientation tag set below is the only rotation.
        convert "$base" -auto-orient -strip -resize "$((mp * 1000000))@" -attenuate 0.3 \
            +noise Gaussian -quality 92 "$out"
        if ((i % 8 != 7)); then # seven in eight carry camera Exif and a thumbnail
            convert "$out" -thumbnail 160x120 -quality 80 "$work/thumb.jpg"
            orientation=$((i % 10 == 3 ? 6 : 1))
            dims=$(identify -format '%w %h' "$out")
            exiftool -q -overwrite_original -TagsFromFile "$base" -exif:all \
                "-ThumbnailImage<=$work/thumb.jpg" "-Orientation#=$orientation" \
                "-ExifImageWidth=${dims% *}" "-ExifImageHeight=${dims#* }" "$out"
        fi
        if ((i % 4 == 1)); then
            jpegtran -copy all -progressive -outfile "$work/prog.jpg" "$out"
            mv "$work/prog.jpg" "$out"
        fi
    done
    rm -f "$work/thumb.jpg"
    touch "$src/.complete"
fi
files=$(cd "$src" && ls)
count=$(echo "$files" | wc -w)
megapixels=$(cd "$src" && identify -format '%w %h\n' $files | awk '{s+=$1*$2} END {printf "%.0f", s/1e6}')
bytes=$(cd "$src" && cat $files | wc -c)
progressive=$(cd "$src" && identify -format '%[interlace]\n' $files | grep -vc None || true)
# exiftool fails when no file passes its -if condition, hence the "|| true".
# shellcheck disable=SC2016
with_exif=$(cd "$src" && { exiftool -q -q -if '$Make' -p '$FileName' $files 2> /dev/null || true; } | wc -l)
# shellcheck disable=SC2016
rotated=$(cd "$src" && { exiftool -q -q -if '$Orientation# == 6' -p '$FileName' $files 2> /dev/null || true; } | wc -l)

# --- the four commands -------------------------------------------------------------------------
rm -rf "$work/ondrel" "$work/vips" "$work/vips-split"
mkdir -p "$work/ondrel/src" "$work/vips" "$work/vips-split"
for f in $files; do ln -s "$src/$f" "$work/ondrel/src/$f"; done
printf '[Parameters]\r\n' > "$work/ondrel.INI"
ondrel_cmd() { # jobs
    echo "$cli --ini $work/ondrel.INI --jobs $1 --set MakeSmallImage=1 \
--set MakeSmallImageAndOrgImageList=0 --set ImageSurelyCreate=1 --set MaxPixel=$size $work/ondrel/src"
}
(cd "$src" && for f in $files; do echo "$src/$f"; done) > "$work/files.txt"
per_process=$(((count + cores - 1) / cores))
vips_one="env VIPS_CONCURRENCY=1 vipsthumbnail $(tr '\n' ' ' < "$work/files.txt")\
-s ${size}x$size -o $work/vips/%s.jpg[Q=$quality]"
vips_split() { # prefix: runs the files in $cores processes of one thread each
    echo "env VIPS_CONCURRENCY=1 xargs -a $work/files.txt -P $cores -n $per_process $1 \
vipsthumbnail -s ${size}x$size -o $work/vips-split/%s.jpg[Q=$quality]"
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
echo "timing ($count files, $megapixels megapixels, $cores cores, $runs runs each) ..." >&2
hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/times.json" \
    -n "ondrel-cli --jobs 1" "$(ondrel_cmd 1)" \
    -n "ondrel-cli --jobs 0" "$(ondrel_cmd 0)" \
    -n "vipsthumbnail, 1 process" "$vips_one" \
    -n "vipsthumbnail, $cores processes" "$(vips_split "")" > /dev/null
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# --- peak memory, and one worker against all cores byte for byte --------------------------------
peak() { # command... -> max RSS in kB
    /usr/bin/time -f %M -o "$work/rss" "$@" > /dev/null 2>&1
    cat "$work/rss"
}
# shellcheck disable=SC2046
rss_ondrel1=$(peak $(ondrel_cmd 1))
rm -rf "$work/ondrel-jobs1"
mkdir "$work/ondrel-jobs1"
cp "$work/ondrel"/*.* "$work/ondrel-jobs1/"
# shellcheck disable=SC2046
rss_ondrel0=$(peak $(ondrel_cmd 0))
same=yes
for f in "$work/ondrel-jobs1"/*; do
    cmp -s "$f" "$work/ondrel/$(basename "$f")" || same=no
done
# shellcheck disable=SC2086
rss_vips1=$(peak $vips_one)
# Each split process is measured on its own; the figure is the sum of their peaks (they run at
# the same time, so the sum bounds what the machine holds at once).
rm -f "$work/rss-split"
# shellcheck disable=SC2046,SC2091
$(vips_split "/usr/bin/time -f %M -a -o $work/rss-split") > /dev/null 2>&1
rss_split_sum=$(awk '{s+=$1} END {print s}' "$work/rss-split")
rss_split_max=$(sort -n "$work/rss-split" | tail -1)

# --- quality against a Lanczos reference -------------------------------------------------------
psnr_of() { # tool-output reference -> dB
    compare -metric PSNR "$1" "$2" null: 2>&1 | awk '{print ($1 == "inf" ? 99 : $1)}'
}
reference() { # source dims -> reference path: the upright source, or the stored one when the
    # tool's output has the stored shape (a tool that ignores the Orientation tag)
    local ref stored upright rotate=-auto-orient
    ref="$work/ref-$(basename "$1")-$2.png"
    if [ ! -f "$ref" ]; then
        stored=$(identify -format '%[fx:w>h]' "$1")
        upright=$stored
        [ "$(exiftool -s3 -Orientation# "$1")" = 6 ] && upright=$((1 - stored))
        [ "$(echo "${2%x*} > ${2#*x}" | bc)" = "$upright" ] || rotate=""
        convert "$1" $rotate -colorspace sRGB -filter Lanczos -resize "$2!" "$ref"
    fi
    echo "$ref"
}
declare -A total=([ondrel]=0 [vips]=0)
for f in $files; do
    for tool in ondrel vips; do
        case $tool in
            ondrel) out="jpg:$work/ondrel/$f" ;; # JPEG data under the source's name
            vips) out="$work/vips/${f%.*}.jpg" ;;
        esac
        dims=$(identify -format '%wx%h' "$out")
        total[$tool]=$(echo "${total[$tool]} + $(psnr_of "$out" "$(reference "$src/$f" "$dims")")" | bc -l)
    done
done
psnr_ondrel=$(echo "${total[ondrel]} / $count" | bc -l)
psnr_vips=$(echo "${total[vips]} / $count" | bc -l)

# --- the figures -------------------------------------------------------------------------------
field() { jq -r ".results[$1]$2" "$work/times.json"; }
printf '\n%s files, %s megapixels, %s MB (%s progressive, %s with camera Exif, %s Orientation 6)\n' \
    "$count" "$megapixels" "$((bytes / 1000000))" "$progressive" "$with_exif" "$rotated"
printf 'to %s px at quality %s on %s cores; load average %s before, %s after timing\n\n' \
    "$size" "$quality" "$cores" "$load_before" "$load_after"
printf '%-28s %8s %8s %8s %12s %8s\n' tool "wall s" "± s" "cpu s" "peak MB" "PSNR dB"
row() { # index peak-kB psnr
    printf '%-28s %8.3f %8.3f %8.3f %12s %8s\n' "$(field "$1" .command)" "$(field "$1" .mean)" \
        "$(field "$1" ".stddev // 0")" "$(field "$1" '.user + .results['"$1"'].system')" \
        "$(echo "scale=1; $2 / 1000" | bc)" "$3"
}
row 0 "$rss_ondrel1" "$(printf '%.2f' "$psnr_ondrel")"
row 1 "$rss_ondrel0" "(same)"
row 2 "$rss_vips1" "$(printf '%.2f' "$psnr_vips")"
row 3 "$rss_split_sum" "(same)"
printf '\npeak memory of the %s vipsthumbnail processes: sum %s MB, largest %s MB\n' "$cores" \
    "$(echo "scale=1; $rss_split_sum / 1000" | bc)" "$(echo "scale=1; $rss_split_max / 1000" | bc)"
printf 'reduced images of --jobs 1 and --jobs 0 byte for byte equal: %s\n\n' "$same"

ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }
wall() { field "$1" .mean; }
cpu() { field "$1" '.user + .results['"$1"'].system'; }
verdict() { [ "$(echo "$1 <= $2" | bc -l)" = 1 ] && echo met || echo "not met"; }
r1=$(ratio "$(wall 1)" "$(wall 0)")
r2=$(ratio "$(wall 1)" "$(wall 2)")
r3=$(ratio "$(cpu 0)" "$(cpu 2)")
dpsnr=$(printf '%.2f' "$(echo "$psnr_ondrel - $psnr_vips" | bc -l)")
printf 'all cores / one worker, wall:          %5s (target <= 0.55: %s)\n' "$r1" "$(verdict "$r1" 0.55)"
printf 'all cores / vipsthumbnail 1 process:   %5s (target <= 0.40: %s)\n' "$r2" "$(verdict "$r2" 0.40)"
printf 'one worker / vipsthumbnail, cpu:       %5s (target <= 0.70: %s)\n' "$r3" "$(verdict "$r3" 0.70)"
printf 'PSNR ondrel-cli - vipsthumbnail:       %5s dB (target >= -0.5: %s)\n' "$dpsnr" \
    "$(verdict -0.5 "$dpsnr")"
printf '\nwork folder: %s\n' "$work"
