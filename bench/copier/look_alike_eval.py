#!/usr/bin/env python3
"""Evaluates the look-alike fingerprint on the shared corpus's photographs.

For every photograph (a JPEG that ImageMagick decodes, at least 400 x 300 pixels) it makes the
variants a picture goes through on its way back into an archive: halved and quartered, re-encoded
at quality 50, 70 and 90, converted to PNG, WebP and HEIC, its metadata stripped as a messenger
strips it (everything but the orientation tag, so the picture shown stays the same), stored turned
with an orientation tag, cropped by 2% and brightened by 5%. It then prints, for distances 0 to 16, the
share of variants whose fingerprint lies within that distance of their original's (recall, per
kind of variant) and the share of pairs of distinct pictures that do (false matches): every pair
of photographs, and every photograph with every variant of another.

Pairs of photographs that are one picture (the corpus keeps some pictures in several encodings,
sizes and orientations) are found independently of the fingerprint, by their 16 x 16 grey
thumbnails, and left out of the distinct pairs: one encoding of another, or the same picture
brightened or darkened by up to 8% (the corpus keeps one photograph in several orientation files
whose exposure differs by 5 to 6%, as this script's own "bright 5%" variant does). Near-identical
shots of one scene (HDR on and off) count as distinct, as a user comparing them would see them.
The false-match column is also printed "strict", counting the brightness-only pairs as distinct.

Usage: look_alike_eval.py [--reuse] BENCH_TOOL CORPUS WORKDIR [MOST]
  --reuse     keep the variants an earlier run made in WORKDIR and make only the missing ones
              (to evaluate a changed fingerprint without encoding everything again)
  BENCH_TOOL  the built look_alike_bench (its `print` command gives the fingerprints)
  CORPUS      the corpus folder (holding manifest.tsv and images/); it is only read
  WORKDIR     a scratch folder for the variants (made, and emptied first unless --reuse)
  MOST        take at most this many photographs, spread over the corpus (default: all)
Needs ImageMagick (convert, with WebP), heif-enc (libheif-examples) and exiftool.
"""
import os
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

KINDS = ["half", "quarter", "q50", "q70", "q90", "png", "webp", "heic", "exif-stripped",
         "turned+tag", "crop2%", "bright5%"]
EXTENSIONS = {"png": "png", "webp": "webp", "heic": "heic"}
GROUPS = {"resize": ["half", "quarter"], "re-encode": ["q50", "q70", "q90"],
          "format": ["png", "webp", "heic"], "exif": ["exif-stripped"],
          "orientation": ["turned+tag"], "crop 2%": ["crop2%"], "bright 5%": ["bright5%"]}


def run(args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def photographs(corpus):
    found = []
    with open(os.path.join(corpus, "manifest.tsv"), encoding="utf-8") as manifest:
        next(manifest)
        for line in manifest:
            fields = line.rstrip("\n").split("\t")
            path, identify, decode = fields[0], fields[5].split(), fields[10]
            if not path.lower().endswith((".jpg", ".jpeg")) or decode != "ok":
                continue
            if len(identify) < 3 or identify[0] != "JPEG":
                continue
            width, height = int(identify[1]), int(identify[2])
            if width >= 400 and height >= 300 or width >= 300 and height >= 400:
                found.append(os.path.join(corpus, path))
    return sorted(found)


def variant_path(base, kind):
    return "%s-%s.%s" % (base, kind.replace("%", "").replace("+", "-"), EXTENSIONS.get(kind, "jpg"))


def make_variants(index, original, work):
    base = os.path.join(work, "%03d" % index)
    made = {kind: variant_path(base, kind) for kind in KINDS}
    # The thumbnail is written last: with it, every variant of this photograph is there.
    thumb_path = base + "-thumb.gray"
    if os.path.exists(thumb_path):
        with open(thumb_path, "rb") as thumb_file:
            return made, thumb_file.read()
    upright = base + "-upright.png"
    # The variants are made from the picture as shown, at most 1024 pixels on its longer side
    # (so that HEIC encoding stays affordable): each is thus also a reduced copy of the original,
    # which only makes the test harder.
    run(["convert", original, "-auto-orient", "-strip", "-resize", "1024x1024>", upright])
    run(["convert", upright, "-resize", "50%", "-quality", "85", made["half"]])
    run(["convert", upright, "-resize", "25%", "-quality", "85", made["quarter"]])
    for q in (50, 70, 90):
        run(["convert", upright, "-quality", str(q), made["q%d" % q]])
    run(["convert", upright, made["png"]])
    run(["convert", upright, "-quality", "80", made["webp"]])
    # heif-enc reads 8-bit RGB PNGs (it stops on a 1-bit grey one).
    rgb = base + "-rgb.png"
    run(["convert", upright, "PNG24:" + rgb])
    run(["heif-enc", "-q", "60", "-p", "preset=ultrafast", rgb, "-o", made["heic"]])
    os.remove(rgb)
    # Metadata stripped as a messenger strips it: the picture as shown stays, so a photograph
    # stored turned keeps its orientation tag (one that bakes the turn in makes the "turned"
    # variant instead).
    stripped = made["exif-stripped"]
    if os.path.exists(stripped):
        os.remove(stripped)
    run(["exiftool", "-q", "-all=", "-tagsfromfile", "@", "-Orientation", "-o", stripped,
         original])
    # Stored a quarter turn anticlockwise; orientation 6 shows it turned back clockwise.
    turned = made["turned+tag"]
    run(["convert", upright, "-rotate", "270", "-quality", "90", turned])
    run(["exiftool", "-q", "-overwrite_original", "-Orientation#=6", turned])
    run(["convert", upright, "-gravity", "center", "-crop", "98%x98%+0+0", "+repage",
         "-quality", "90", made["crop2%"]])
    run(["convert", upright, "-modulate", "105", "-quality", "90", made["bright5%"]])
    thumb = subprocess.run(["convert", upright, "-resize", "16x16!", "-colorspace", "gray",
                            "-depth", "8", "gray:-"], check=True, capture_output=True).stdout
    os.remove(upright)
    with open(thumb_path + ".part", "wb") as thumb_file:
        thumb_file.write(thumb)
    os.replace(thumb_path + ".part", thumb_path)
    return made, thumb


def fingerprints(tool, paths):
    prints = {}
    for start in range(0, len(paths), 200):
        out = subprocess.run([tool, "print"] + paths[start:start + 200], check=True,
                             capture_output=True, text=True).stdout
        for line in out.splitlines():
            value, path = line.split("\t", 1)
            prints[path] = None if value == "-" else int(value, 16)
    return prints


def distance(a, b):
    return bin(a ^ b).count("1")


def main():
    args = sys.argv[1:]
    reuse = bool(args) and args[0] == "--reuse"
    if reuse:
        args = args[1:]
    if len(args) not in (3, 4):
        sys.exit(__doc__)
    tool, corpus, work = args[:3]
    if not reuse:
        shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work, exist_ok=True)
    originals = photographs(corpus)
    if len(args) == 4 and int(args[3]) < len(originals):
        step = len(originals) / int(args[3])
        originals = [originals[int(i * step)] for i in range(int(args[3]))]
    with ThreadPoolExecutor(max_workers=2) as pool:
        results = list(pool.map(lambda item: make_variants(item[0], item[1], work),
                                enumerate(originals)))
    variants = [made for made, _ in results]
    thumbs = [thumb for _, thumb in results]
    paths = list(originals) + [p for made in variants for p in made.values()]
    prints = fingerprints(tool, paths)
    usable = [i for i, o in enumerate(originals) if prints.get(o) is not None]

    # One picture, by its thumbnail: a mean grey difference under 6 levels of 255 (one encoding
    # of another), or the same picture a little brighter or darker: once each thumbnail's mean grey
    # is taken off, a difference under 5 levels, with the means at most 20 levels (8%) apart. The
    # second rule is the evaluation's own "bright 5%" variant found among the originals: the corpus
    # keeps one photograph in several orientation files whose exposure differs by 5 to 6%. Scenes
    # shot twice (HDR on and off) differ by more and stay distinct, as do flat pictures of
    # different greys.
    means = [sum(thumb) / len(thumb) for thumb in thumbs]

    def same_encoding(i, j):
        a, b = thumbs[i], thumbs[j]
        return sum(abs(x - y) for x, y in zip(a, b)) / len(a) < 6

    def same_but_brightness(i, j):
        a, b, shift = thumbs[i], thumbs[j], means[i] - means[j]
        return (abs(shift) <= 20
                and sum(abs(x - y - shift) for x, y in zip(a, b)) / len(a) < 5)

    pairs = [(i, j) for i in usable for j in usable if i < j]
    same = {pair for pair in pairs if same_encoding(*pair)}
    brighter = {pair for pair in pairs if pair not in same and same_but_brightness(*pair)}
    print("photographs: %d (%d decoded), variants: %d, pairs of one picture left out: %d"
          " (%d of them differ in brightness only)"
          % (len(originals), len(usable), sum(len(v) for v in variants), len(same | brighter),
             len(brighter)))

    variant_distances = {kind: [] for kind in KINDS}
    undecoded = {kind: 0 for kind in KINDS}
    for i in usable:
        for kind, path in variants[i].items():
            if prints.get(path) is None:
                undecoded[kind] += 1
                variant_distances[kind].append(65)
            else:
                variant_distances[kind].append(distance(prints[originals[i]], prints[path]))

    # Distances between distinct pictures; `strict` also counts the pairs that differ only in
    # brightness, as earlier versions of this script did, so both readings are shown.
    distinct = []
    strict = []
    closest = []
    for i in usable:
        for j in usable:
            pair = (min(i, j), max(i, j))
            if i == j or pair in same:
                continue
            found = []
            if i < j:
                d = distance(prints[originals[i]], prints[originals[j]])
                found.append(d)
                if pair not in brighter:
                    closest.append((d, originals[i], originals[j]))
            for path in variants[j].values():
                if prints.get(path) is not None:
                    found.append(distance(prints[originals[i]], prints[path]))
            strict.extend(found)
            if pair not in brighter:
                distinct.extend(found)
    print("distinct pairs: %d (%d counting brightness-only pairs as distinct)"
          % (len(distinct), len(strict)))
    print("variants not decoded: %s" % (", ".join("%s %d" % kv for kv in undecoded.items() if kv[1])
                                       or "none"))
    header = ("dist " + " ".join("%11s" % g for g in GROUPS)
              + "  false-match         (strict)")
    print(header)
    for d in range(17):
        row = "%4d " % d
        for kinds in GROUPS.values():
            values = [x for k in kinds for x in variant_distances[k]]
            row += " %10.1f%%" % (100.0 * sum(1 for x in values if x <= d) / max(1, len(values)))
        false = sum(1 for x in distinct if x <= d)
        row += "  %8.4f%% (%d)" % (100.0 * false / max(1, len(distinct)), false)
        false = sum(1 for x in strict if x <= d)
        row += "  %8.4f%% (%d)" % (100.0 * false / max(1, len(strict)), false)
        print(row)
    print("per kind at distances 8 / 10 / 12:")
    for kind in KINDS:
        values = variant_distances[kind]
        print("  %-14s %s" % (kind, " / ".join(
            "%.1f%%" % (100.0 * sum(1 for x in values if x <= d) / max(1, len(values)))
            for d in (8, 10, 12))))
    print("closest distinct photographs:")
    for d, a, b in sorted(closest)[:5]:
        print("  %2d  %s  %s" % (d, os.path.relpath(a, corpus), os.path.relpath(b, corpus)))


if __name__ == "__main__":
    main()
