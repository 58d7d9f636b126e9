#!/usr/bin/env bash
# Installs everything the programs, their tests and benchmarks need from Debian's packages.
# Run as root on a fresh Debian 12 machine; it is safe to run again.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ clang pkg-config
    # libraries
    qt6-base-dev qt6-base-dev-tools libjpeg62-turbo-dev libgif-dev
    # PNG, WebP, HEIC and AVIF, read when the user asks for more image types
    libpng-dev libwebp-dev libheif-dev
    # Little CMS: embedded colour profiles turned into sRGB for the reduced images
    liblcms2-dev
    # tests (exfatprogs and exfat-fuse: an exFAT image mounted through FUSE, as a card or an
    # external drive is, for the copier's tests on a file system without links)
    libgtest-dev libgmock-dev xvfb xauth chromium exfatprogs exfat-fuse
    # fixture and benchmark tools
    libjpeg-turbo-progs imagemagick gifsicle libvips-tools jdupes libdeflate-dev zlib1g-dev
    hyperfine time jq libimage-exiftool-perl strace
    # encoders that make the PNG, WebP, HEIC and AVIF test pictures
    webp libheif-examples libavif-bin apngasm
    # Japanese fonts and Qt's own translations for the windows
    fonts-ipafont-gothic fonts-ipafont-mincho qt6-translations-l10n
    # Debian packages: dpkg-shlibdeps for their dependencies, validators for what they install,
    # and lintian, the distribution's checker of whole packages
    dpkg-dev desktop-file-utils appstream lintian
    # lupdate and lrelease for the English translation, and their CMake functions
    qt6-l10n-tools qt6-tools-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
