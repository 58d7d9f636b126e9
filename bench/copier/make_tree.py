#!/usr/bin/env python3
"""Generates a collection tree for the copier benchmark.

make_tree.py ROOT [FILES] [MEAN_KIB]
make_tree.py --small ROOT FILES
make_tree.py --distinct ROOT FILES

The large set: FILES files (default 3000) of about MEAN_KIB KiB each (default 800) in 60 folders,
two levels deep. 30% of the images are byte-for-byte copies of other images, placed in other
folders; about 5% of the files are not images (text, zip, html). Each image is a real JPEG or GIF
made by ImageMagick with a random body appended and the format's trailer bytes at the end, so
every file is distinct, decodable and passes the copier's probe.

The small set (--small): FILES files of 1 to 16 KiB (uniform) in folders of 500, two levels deep,
as a collection of thumbnails, icons and web downloads: 80% distinct images (small JPEGs and GIFs
made the same way), 10% duplicates of them in other folders and 10% other files (txt, html, zip).

The distinct set (--distinct): FILES small JPEGs of 4 KiB each, every one distinct, in folders of
500, two levels deep: every file is copied, so the job's cost per copied file shows.

Deterministic for a given seed.
"""
import os
import random
import subprocess
import sys
import tempfile


LARGE_SIZES = [(1024, 768), (800, 600), (1600, 1200), (640, 480), (300, 400)]
SMALL_SIZES = [(32, 32), (48, 48), (64, 64), (100, 75), (120, 90)]


def base_images(work, sizes):
    """A few real encoded images of different pixel sizes to build the files from."""
    bases = []
    for i, (w, h) in enumerate(sizes):
        for ext in ("jpg", "gif"):
            path = os.path.join(work, f"base{i}.{ext}")
            subprocess.run(["convert", "-size", f"{w}x{h}", f"plasma:fractal", "-seed", str(i),
                            path], check=True, capture_output=True)
            with open(path, "rb") as f:
                bases.append((ext, f.read()))
    return bases


def small_tree(root, files):
    rng = random.Random(2026)
    folder_count = max(1, (files + 499) // 500)
    folders = [os.path.join(root, f"set{a // 10:03d}", f"part{a % 10}") for a in range(folder_count)]
    for folder in folders:
        os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        bases = base_images(work, SMALL_SIZES)
    non_images = files * 10 // 100
    duplicates = files * 10 // 100
    unique = files - non_images - duplicates
    written = []
    total = 0
    # Files go round the folders in turn, so each folder holds about 500.
    turn = 0

    def next_folder():
        nonlocal turn
        turn += 1
        return folders[turn % len(folders)]

    for i in range(unique):
        ext, head = bases[rng.randrange(len(bases))]
        size = rng.randint(1024, 16 * 1024)
        trailer = b"\xff\xd9" if ext == "jpg" else b"\x00\x3b"
        data = head + os.urandom(max(16, size - len(head) - 2)) + trailer
        path = os.path.join(next_folder(), f"img{i:06d}.{ext}")
        with open(path, "wb") as f:
            f.write(data)
        written.append((path, ext))
        total += len(data)
    for i in range(duplicates):
        source, ext = written[rng.randrange(len(written))]
        path = os.path.join(next_folder(), f"dup{i:06d}.{ext}")
        with open(source, "rb") as src, open(path, "wb") as dst:
            data = src.read()
            dst.write(data)
        total += len(data)
    for i in range(non_images):
        ext = ("txt", "zip", "html")[i % 3]
        data = os.urandom(rng.randint(1024, 16 * 1024))
        with open(os.path.join(next_folder(), f"other{i:06d}.{ext}"), "wb") as f:
            f.write(data)
        total += len(data)
    print(f"{files} files ({unique} unique images, {duplicates} duplicates, "
          f"{non_images} non-images), {total / 1e6:.0f} MB in {len(folders)} folders")


def distinct_tree(root, files):
    folder_count = max(1, (files + 499) // 500)
    with tempfile.TemporaryDirectory() as work:
        bases = [head for ext, head in base_images(work, SMALL_SIZES[:2]) if ext == "jpg"]
    total = 0
    for i in range(files):
        folder = os.path.join(root, f"set{i // 500 // 10:03d}", f"part{i // 500 % 10}")
        if i % 500 == 0:
            os.makedirs(folder, exist_ok=True)
        head = bases[i % len(bases)]
        data = head + os.urandom(4096 - len(head) - 2) + b"\xff\xd9"
        with open(os.path.join(folder, f"img{i:06d}.jpg"), "wb") as f:
            f.write(data)
        total += len(data)
    print(f"{files} distinct images, {total / 1e6:.0f} MB in {folder_count} folders")


def main():
    if sys.argv[1] == "--small":
        small_tree(sys.argv[2], int(sys.argv[3]))
        return
    if sys.argv[1] == "--distinct":
        distinct_tree(sys.argv[2], int(sys.argv[3]))
        return
    root = sys.argv[1]
    files = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
    mean_kib = int(sys.argv[3]) if len(sys.argv) > 3 else 800
    rng = random.Random(2026)
    os.makedirs(root, exist_ok=True)
    folders = [os.path.join(root, f"set{a:02d}", f"part{b}") for a in range(20) for b in range(3)]
    for folder in folders:
        os.makedirs(folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        bases = base_images(work, LARGE_SIZES)
    non_images = files * 5 // 100
    images = files - non_images
    duplicates = images * 30 // 100
    unique = images - duplicates
    written = []
    total = 0
    for i in range(unique):
        ext, head = bases[rng.randrange(len(bases))]
        body = os.urandom(max(1024, int(rng.gauss(mean_kib, mean_kib / 4)) * 1024 - len(head)))
        trailer = b"\xff\xd9" if ext == "jpg" else b"\x00\x3b"
        data = head + body + trailer
        folder = folders[rng.randrange(len(folders))]
        path = os.path.join(folder, f"img{i:05d}.{ext}")
        with open(path, "wb") as f:
            f.write(data)
        written.append((path, ext))
        total += len(data)
    for i in range(duplicates):
        source, ext = written[rng.randrange(len(written))]
        folder = folders[rng.randrange(len(folders))]
        path = os.path.join(folder, f"dup{i:05d}.{ext}")
        with open(source, "rb") as src, open(path, "wb") as dst:
            data = src.read()
            dst.write(data)
        total += len(data)
    for i in range(non_images):
        ext = ("txt", "zip", "html")[i % 3]
        folder = folders[rng.randrange(len(folders))]
        data = os.urandom(rng.randrange(1024, 200 * 1024))
        with open(os.path.join(folder, f"other{i:04d}.{ext}"), "wb") as f:
            f.write(data)
        total += len(data)
    print(f"{files} files ({unique} unique images, {duplicates} duplicates, "
          f"{non_images} non-images), {total / 1e9:.2f} GB in {len(folders)} folders")


if __name__ == "__main__":
    main()
