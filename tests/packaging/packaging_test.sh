#!/usr/bin/env bash
# Builds the Debian packages of this build with cpack in a scratch folder and checks them without
# installing them: each package's control fields (name, version, section, the libraries'
# packages among its dependencies), that it holds its programs, help texts, .desktop entry,
# icons, metainfo, man pages, copyright file and changelog where the programs, the desktop and
# Debian look for them, that the packaged .desktop entries, metainfo and man pages pass their
# validators, and, where lintian is installed, that lintian --pedantic finds no error or warning.
# A hardened build (optimised, see cmake/Hardening.cmake) must also give none of the infos of
# missing hardening or unstripped sections.
# The packages install under /usr: a build configured for another prefix is only checked for
# cpack's refusal to package it, and the test then reports itself skipped.
#   packaging_test.sh BUILD_FOLDER SOURCE_FOLDER INSTALL_PREFIX HELP_DATA_ROOT HARDENED
set -euo pipefail
build=$1
source=$2
prefix=$3
data_root=$4
hardened=${5:-OFF}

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

run_cpack() {
    (cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" \
         >"$scratch/cpack.log" 2>&1)
}

if [ "${prefix%/}" != /usr ]; then
    if run_cpack; then
        echo "packaging_test: cpack packaged a build for $prefix, whose programs look for their" \
             "help texts there while the packages install under /usr" >&2
        exit 1
    fi
    if ! grep -qF -- "-DCMAKE_INSTALL_PREFIX=/usr" "$scratch/cpack.log"; then
        cat "$scratch/cpack.log" >&2
        echo "packaging_test: cpack refused a build for $prefix without saying how to configure" >&2
        exit 1
    fi
    echo "packaging_test: SKIP: cpack refuses this build for $prefix as it should; the packages" \
         "are checked in a build configured with -DCMAKE_INSTALL_PREFIX=/usr (scripts/test.sh)"
    exit 77
fi

if ! run_cpack; then
    cat "$scratch/cpack.log" >&2
    echo "packaging_test: cpack failed" >&2
    exit 1
fi

# The version every package must carry: the one the command lines report.
version=$("$build/lister/cli/ondrel-cli" --version | awk '{print $NF}')
architecture=$(dpkg --print-architecture)
p=usr
d=${data_root#/}

# package | its window program's source folder | the library packages it must depend on
packages=(
    "ondrel|lister/gui|libqt6widgets6 libjpeg62-turbo libgif7 liblcms2-2"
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
        "$p/share/doc/$name/copyright" "$p/share/doc/$name/changelog.Debian.gz"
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
    # The licence, and a changelog whose latest entry is this package's version.
    copyright="$root/$p/share/doc/$name/copyright"
    if [ -f "$copyright" ]; then
        head -1 "$copyright" | grep -qF "copyright-format/1.0" ||
            fail "$name: the copyright file is not in Debian's machine-readable format"
        grep -qxF "License: MIT" "$copyright" || fail "$name: the copyright file names no MIT licence"
    fi
    changelog="$root/$p/share/doc/$name/changelog.Debian.gz"
    if [ -f "$changelog" ]; then
        first=$(zcat "$changelog" | head -1)
        [[ "$first" == "$name (${version}-1) "* ]] ||
            fail "$name: the changelog starts '$first', not with $name (${version}-1)"
    fi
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

# lintian, as a distribution runs it. Errors and warnings fail; so do the infos of lacking
# hardening and of unstripped sections in a hardened build, and the infos of the .desktop
# entries' and packages' own make-up in any build.
if command -v lintian >/dev/null; then
    always_tags="desktop-entry-lacks-keywords-entry|no-copyright-file|no-changelog"
    hardened_tags="hardening-no-[a-z-]+|binary-has-unneeded-section|unstripped-binary-or-object"
    tags=$always_tags
    [ "$hardened" = ON ] && tags="$always_tags|$hardened_tags"
    # --fail-on none: the tags are judged here; a status other than 0 means lintian itself failed.
    if ! lintian --pedantic --fail-on none --tag-display-limit 0 "$scratch"/out/*.deb \
             >"$scratch/lintian.log" 2>&1; then
        cat "$scratch/lintian.log" >&2
        fail "lintian did not run"
    elif grep -qE "^(E|W): |^[A-Z]: [^ ]+: ($tags)( |$)" "$scratch/lintian.log"; then
        cat "$scratch/lintian.log" >&2
        fail "lintian objects to the packages (above)"
    fi
else
    echo "packaging_test: lintian is not installed, the packages were not checked with it"
fi

if ((failures)); then
    echo "packaging_test: $failures failure(s)" >&2
    exit 1
fi
echo "packaging_test: $(cd "$scratch/out" && echo *.deb) built and checked"
