#!/usr/bin/env bash
# Installs Ondrel's window program into a scratch DESTDIR and checks that a desktop finds it:
# the program, its help text where the program looks for it, the .desktop entry and the icon.
#   install_test.sh GUI_BUILD_FOLDER HELP_DATA_ROOT
set -euo pipefail
build_folder=$1
data_root=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

DESTDIR="$scratch" cmake -P "$build_folder/cmake_install.cmake" >/dev/null

fail() { echo "install_test: $*" >&2; exit 1; }
program=$(find "$scratch" -type f -name ondrel -perm -u+x | head -n 1)
[ -n "$program" ] || fail "the program was not installed"
[ -f "$scratch$data_root/ondrel/ondrel.TXT" ] || fail "help text not at $data_root/ondrel/ondrel.TXT"
desktop=$(find "$scratch" -path '*/share/applications/ondrel.desktop')
[ -n "$desktop" ] || fail "no .desktop entry under share/applications"
grep -qx 'Exec=ondrel' "$desktop" || fail ".desktop entry does not start ondrel"
grep -qx 'Icon=ondrel' "$desktop" || fail ".desktop entry names no ondrel icon"
find "$scratch" -path '*/share/icons/hicolor/*/apps/ondrel.*' | grep -q . || fail "no icon in the hicolor theme"
echo "installed: $program"
