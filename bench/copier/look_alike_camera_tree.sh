#!/bin/bash
# A tree of camera-like photographs for the look-alike check's cost, as the copier takes them
# (pictures in folders below the root):
#   bench/copier/look_alike_camera_tree.sh ROOT [COUNT]
# COUNT (default 40) noisy JPEGs of 8 to 24 megapixels at quality 92, made from the corpus's
# camera photographs as bench/lister/camera_bench.sh makes its sources: seven in eight carry the
# camera's Exif and a thumbnail, one in ten is stored turned with an orientation tag, one in four
# is progressive; ten to a folder, every file distinct. Needs ImageMagick, exiftool and jpegtran.
set -euo pipefail
root=$1
count=${2:-40}
here=$(cd "$(dirname "$0")" && pwd)
corpus="$here/../../../shared/corpus/images/exif-samples/jpg"
bases=()
for photo in hdr/canon_hdr_NO hdr/iphone_hdr_NO mobile/HMD_Nokia_8.3_5G mobile/jolla \
    hdr/canon_hdr_YES hdr/iphone_hdr_YES; do
    [ -f "$corpus/$photo.jpg" ] && bases+=("$(cd "$corpus" && pwd)/$photo.jpg")
done
((${#bases[@]})) || { echo "no photographs to start from in $corpus" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sizes=(8 12 16 20 24)
for ((i = 0; i < count; i++)); do
    folder=$(printf '%s/roll%02d' "$root" $((i / 10)))
    mkdir -p "$folder"
    out=$(printf '%s/IMG_%04d.JPG' "$folder" $((i + 1)))
    [ -f "$out" ] && continue
    base=${bases[i % ${#bases[@]}]}
    mp=${sizes[i % ${#sizes[@]}]}
    # Upright pixels first, so that the Orientation tag set below is the only rotation; the
    # noise is seeded by the file's number, so every file is distinct.
    convert "$base" -auto-orient -strip -resize "$((mp * 1000000))@" -seed "$i" -attenuate 0.3 \
        +noise Gaussian -quality 92 "$work/new.jpg"
    if ((i % 8 != 7)); then
        convert "$work/new.jpg" -thumbnail 160x120 -quality 80 "$work/thumb.jpg"
        orientation=$((i % 10 == 3 ? 6 : 1))
        dims=$(identify -format '%w %h' "$work/new.jpg")
        exiftool -q -overwrite_original -TagsFromFile "$base" -exif:all \
            "-ThumbnailImage<=$work/thumb.jpg" "-Orientation#=$orientation" \
            "-ExifImageWidth=${dims% *}" "-ExifImageHeight=${dims#* }" "$work/new.jpg"
    fi
    if ((i % 4 == 1)); then
        jpegtran -copy all -progressive -outfile "$work/prog.jpg" "$work/new.jpg"
        mv "$work/prog.jpg" "$work/new.jpg"
    fi
    mv "$work/new.jpg" "$out"
done
du -sh "$root"
