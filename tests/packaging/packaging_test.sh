#!/usr/bin/env bash
# Builds the Debian packages of this build with cpack in a scratch folder and checks them without
# installing them: each package's control fields (name, version, section, the libraries'
# packages among its dependencies), that it holds its programs, help texts, .desktop entry,
# icons, metainfo and man pages where the programs and the desktop look for them, and that the
# packaged .desktop entries, metainfo and man pages pass their validators.
#   packaging_test.sh BUILD_FOLDER SOURCE_FOLDER INSTALL_PREFIX HELP_DATA_ROOT
set -euo pipefail
build=$1
source=$2
prefix=$3
data_root=$4

if ! command -v dpkg-deb >/dev/null; then
    echo "packaging_test: SKIP: dpkg-deb is not installed, so no Debian package can be built here"
    exit 77
fi

failures=0
fail() {
    echo "packaging_test: $*" >&2
    failures=$((failures + 1))
}
need() { command -v "$1" >/dev/null || { echo "packaging_test: $1 missing ($2)" >&2; exit 1; }; }
need dpkg-shlibdeps "dpkg-dev, which computes the packages' dependencies"
need desktop-file-validate "desktop-file-utils"
need appstreamcli "appstream"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

if ! (cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" \
          >"$scratch/cpack.log" 2>&1); then
    cat "$scratch/cpack.log" >&2
    echo "packaging_test: cpack failed" >&2
    exit 1
fi

# The version every package must carry: the one the command lines report.
version=$("$build/lister/cli/ondrel-cli" --version | awk '{print $NF}')
architecture=$(dpkg --print-architecture)
p=${prefix#/}
d=${data_root#/}

# package | its window program's source folder | the library packages it must depend on
packages=(
    "ondrel|lister/gui|libqt6widgets6 libjpeg62-turbo libgif7"
    "mirvane|copier/gui|libqt6widgets6"
)

declare -A owner
for row in "${packages[@]}"; do
    IFS='|' read -r name gui_folder libraries <<<"$row"
    deb="$scratch/out/${name}_${version}-1_${architecture}.deb"
    if [ ! -f "$deb" ]; then
        fail "$name: no package $(basename "$deb") (made: $(cd "$scratch/out" && echo *.deb))"
        continue
    fi

    # Control fields. Depends may name more than the libraries listed here: a sanitizer build
    # also depends on the sanitizers' runtime libraries.
    field() { dpkg-deb -f "$deb" "$1"; }
    [ "$(field Package)" = "$name" ] || fail "$name: Package is '$(field Package)'"
    [ "$(field Version)" = "${version}-1" ] || fail "$name: Version '$(field Version)', not ${version}-1"
    [ "$(field Section)" = graphics ] || fail "$name: Section is '$(field Section)'"
    [ "$(field Architecture)" = "$architecture" ] || fail "$name: Architecture '$(field Architecture)'"
    [[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^\>]+@[^\>]+\>$ ]] ||
        fail "$name: Maintainer '$(field Maintainer)' is not 'Name <address>'"
    [ -n "$(field Description)" ] || fail "$name: no Description"
    depends=" $(field Depends | tr ',|' '  ' | sed 's/([^)]*)//g') "
    for library in $libraries libc6 libstdc++6; do
        [[ "$depends" == *" $library "* ]] || fail "$name: Depends lacks $library: $(field Depends)"
    done

    # Contents.
    contents=$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./||')
    expected=(
        "$p/bin/$name" "$p/bin/$name-cli"
        "$p/share/applications/$name.desktop"
        "$p/share/man/man1/$name.1.gz" "$p/share/man/man1/$name-cli.1.gz"
    )
    # Every help text of the window program, where the program looks for it once installed.
    for help in "$source/$gui_folder"/resources/*.TXT; do
        expected+=("$d/$name/$(basename "$help")")
    done
    for file in "${expected[@]}"; do
        grep -qxF "$file" <<<"$contents" || fail "$name: the package lacks /$file"
    done
    grep -qE "^$p/share/icons/hicolor/[^/]+/apps/$name\.(png|svg)$" <<<"$contents" ||
        fail "$name: no icon in the hicolor theme"
    grep -qE "^$p/share/metainfo/[^/]+\.metainfo\.xml$" <<<"$contents" ||
        fail "$name: no AppStream metainfo"
    while read -r file; do
        [ -z "$file" ] || [[ "$file" == */ ]] || [[ "$file" == "$p/"* ]] ||
            fail "$name: /$file lies outside $prefix"
        if [[ "$file" != */ && -n "${owner[$file]:-}" ]]; then
            fail "/$file is in both ${owner[$file]} and $name: the packages could not both be installed"
        fi
        [[ "$file" == */ ]] || owner[$file]=$name
    done <<<"$contents"

    # The packaged files themselves.
    root="$scratch/root-$name"
    dpkg-deb -x "$deb" "$root"
    desktop="$root/$p/share/applications/$name.desktop"
    if [ -f "$desktop" ]; then
        desktop-file-validate "$desktop" || fail "$name: desktop-file-validate rejects the .desktop entry"
        exec_line=$(sed -n 's/^Exec=//p' "$desktop")
        [ -x "$root/$p/bin/${exec_line%% *}" ] || fail "$name: Exec=$exec_line is not a packaged program"
        icon=$(sed -n 's/^Icon=//p' "$desktop")
        grep -qE "/apps/$icon\.(png|svg)$" <<<"$contents" || fail "$name: Icon=$icon is not packaged"
    fi
    for metainfo in "$root/$p"/share/metainfo/*.metainfo.xml; do
        [ -f "$metainfo" ] || continue
        appstreamcli validate --no-net "$metainfo" >"$scratch/appstream.log" 2>&1 ||
            { cat "$scratch/appstream.log" >&2; fail "$name: appstreamcli rejects $(basename "$metainfo")"; }
        id=$(sed -n 's|.*<id>\(.*\)</id>.*|\1|p' "$metainfo")
        [ "$(basename "$metainfo")" = "$id.metainfo.xml" ] || fail "$name: metainfo file not named by its id $id"
        grep -qF "<launchable type=\"desktop-id\">$name.desktop</launchable>" "$metainfo" ||
            fail "$name: the metainfo does not launch $name.desktop"
    done
    for page in "$root/$p"/share/man/man1/*.1.gz; do
        [ -f "$page" ] || continue
        gzip -t "$page" || fail "$name: $(basename "$page") is not a sound gzip file"
        if command -v man >/dev/null; then
            warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
            [ -z "$warnings" ] || fail "$name: $(basename "$page") formats with warnings: $warnings"
        fi
    done
    # The command line's man page names every option and setting its --help names.
    cli_page="$root/$p/share/man/man1/$name-cli.1.gz"
    if [ -f "$cli_page" ]; then
        page_text=$(zcat "$cli_page" | sed 's/\\-/-/g')
        help_text=$("$root/$p/bin/$name-cli" --help) || fail "$name: the packaged $name-cli does not run"
        for word in $(grep -oE -- '--[a-z]+' <<<"$help_text" | sort -u) \
                    $(sed -n '/^Settings/,/^$/s/^  \([A-Za-z]\+\) .*/\1/p' <<<"$help_text"); do
            grep -qF -- "$word" <<<"$page_text" || fail "$name: the man page of $name-cli misses $word"
        done
    fi
done

if ((failures)); then
    echo "packaging_test: $failures failure(s)" >&2
    exit 1
fi
echo "packaging_test: $(cd "$scratch/out" && echo *.deb) built and checked"
