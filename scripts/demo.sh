#!/usr/bin/env bash
# The command-line demo: copies the sample collection into a numbered tree with mirvane-cli
# (duplicates skipped, nested layout for the list maker), lists that tree with ondrel-cli
# (reduced images, a continuous run over the numbered folders), and prints the page written.
# Everything goes to a fresh temporary folder; the user's own settings are never touched.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$root/build}"
out=$(mktemp -d "${TMPDIR:-/tmp}/imagetools-demo.XXXXXX")

mirvane="$build/copier/cli/mirvane-cli"
ondrel="$build/lister/cli/ondrel-cli"

echo "== Probing the samples"
find "$root/samples" -type f | sort | xargs "$ondrel" probe

mkdir -p "$out/tree"
echo "== Copying $root/samples into $out/tree"
"$mirvane" copy --ini "$out/mirvane.INI" \
    --set UnderMakedFolder=1 --set FlagRenameNumber=0 --set CopyFilesInFolder=3 \
    --save "$out/CopyList.FLS" "$root/samples" "$out/tree"

echo "== Copying again with the saved copy list: nothing new"
"$mirvane" copy --ini "$out/mirvane.INI" --load "$out/CopyList.FLS" "$root/samples" "$out/tree"

echo "== Listing the numbered tree"
# A continuous run ends with its "not found" message naming the first missing folder.
"$ondrel" --ini "$out/ondrel.INI" --set ContinueMaked=1 --set MakeSmallImage=1 \
    --set NextPrevIndex=1 --set ImageInfo=1 --set DisplayFileSize=1 "$out/tree/00000/00000"

echo "== Page written:"
echo "$out/tree/00000/index.html"
