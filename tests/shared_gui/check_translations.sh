#!/usr/bin/env bash
# Fails the build's check on any window text without a finished English translation:
#   - a translation file that lupdate would change (a text added to or taken from the code
#     without the .ts following, or one edited by hand out of lupdate's form);
#   - an unfinished, obsolete or empty translation, or one that is still Japanese;
#   - a Japanese string in the windows' code that no translation file holds (a text shown
#     without going through tr(), which would stay Japanese for everyone).
#   check_translations.sh LUPDATE PROJECT_SOURCE_DIR TS_FILE:SOURCE_FOLDER...
set -euo pipefail
lupdate=$1
root=$2
shift 2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export LC_ALL=C.UTF-8
# Hiragana, katakana, the CJK ideographs and the full- and half-width forms.
japanese='[\x{3000}-\x{30FF}\x{3400}-\x{9FFF}\x{FF00}-\x{FFEF}]'
failed=0
fail() {
    echo "check_translations: $*" >&2
    failed=1
}

for pair in "$@"; do
    ts=$root/${pair%%:*}
    sources=$root/${pair#*:}
    name=$(basename "$ts")

    cp "$ts" "$scratch/$name"
    "$lupdate" -silent -I "$root" -source-language ja -target-language en -locations none \
        -no-obsolete "$sources"/*.cpp "$sources"/*.h -ts "$scratch/$name"
    if ! diff -u "$ts" "$scratch/$name" >"$scratch/$name.diff"; then
        fail "$name does not match the code; run lupdate and translate:"
        cat "$scratch/$name.diff" >&2
    fi

    if grep -n 'type="unfinished"\|type="obsolete"\|type="vanished"' "$ts" >&2; then
        fail "$name has unfinished or obsolete translations (above)"
    fi
    if grep -n '<translation></translation>\|<translation/>\|<translation [^>]*/>' "$ts" >&2; then
        fail "$name has empty translations (above)"
    fi
    if grep -nP "<translation>.*$japanese" "$ts" >&2; then
        fail "$name has translations that are still Japanese (above)"
    fi

    # Every Japanese piece of a string literal, outside comments and font names, must be the
    # source (or part of a source) of a translation.
    while IFS= read -r piece; do
        escaped=$(sed "s/&/\\&amp;/g; s/</\\&lt;/g; s/>/\\&gt;/g; s/'/\\&apos;/g" <<<"$piece")
        grep -qF -- "$escaped" "$ts" || fail "$sources: \"$piece\" is shown without translation"
    done < <(grep -hvP '^\s*//|Font\(' "$sources"/*.cpp "$sources"/*.h |
        grep -oP '"(\\.|[^"\\])*"' | grep -P "$japanese" | sed 's/^"//; s/"$//' |
        sed 's/\\n/\n/g' | grep -P "$japanese" || true)
done
exit $failed
