#!/usr/bin/env bash
# Sourced by the modern page's scripts: made_up_photos BASES_FOLDER makes twelve made-up
# photographs of a camera's size (12 megapixels, 4000x3000 or 3000x4000, about 3.5 MB at JPEG
# quality 90; a plasma fractal with Gaussian noise so they compress like a sensor's output), once;
# photo_folder BASES FOLDER FIRST COUNT fills FOLDER with COUNT of them named like a camera's files
# (IMG_0001.JPG ...), hard links to the twelve, so a thousand of them take no more disk than twelve.
made_up_photos() {
    local bases=$1 i size
    [[ -e "$bases/.complete" ]] && return 0
    mkdir -p "$bases"
    for ((i = 0; i < 12; i++)); do
        size=4000x3000
        ((i % 4 == 3)) && size=3000x4000
        convert -seed $((i + 1)) -size 800x600 plasma:fractal -blur 0x2 -resize "$size!" \
            -attenuate 0.3 +noise Gaussian -quality 90 "$bases/base$i.jpg"
    done
    touch "$bases/.complete"
}

photo_folder() { # bases folder first count
    local bases=$1 folder=$2 first=$3 count=$4 i
    mkdir -p "$folder"
    for ((i = first; i < first + count; i++)); do
        ln -f "$bases/base$((i % 12)).jpg" "$(printf '%s/IMG_%04d.JPG' "$folder" $((i + 1)))"
    done
}
