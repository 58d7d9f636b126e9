#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (address and undefined sanitizers on) and
# fuzzes them, each input bounded to 5 s and the process to 1500 MB (a slower or bigger input
# is a finding, as a crash is):
#   scripts/fuzz.sh                     every target, 60 s each
#   scripts/fuzz.sh all [SECONDS]       every target, SECONDS each
#   scripts/fuzz.sh TARGET [SECONDS]    one target, 300 s unless told
# FUZZ_BUILD_DIR picks the build. New findings land in fuzz/crashes/; keep each, once fixed, in
# fuzz/regressions/TARGET/. The exit status is 0 only when every target ran without a finding.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
target="${1:-all}"
if [ "$target" = all ]; then
    seconds="${2:-60}"
    targets=()
    for source in "$root"/fuzz/*_fuzzer.cpp; do
        targets+=("$(basename "$source" .cpp)")
    done
else
    seconds="${2:-300}"
    targets=("$target")
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DFUZZ_WITH_LIBFUZZER=ON -DWITH_GUI=OFF -DBUILD_TESTING=OFF
cmake --build "$build" --target "${targets[@]}"

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
mkdir -p "$root/fuzz/crashes"
failed=()
for target in "${targets[@]}"; do
    work="$root/fuzz/corpus-$target" # the growing corpus; not committed
    mkdir -p "$work"
    seeds=()
    [ -d "$root/fuzz/regressions/$target" ] && seeds+=("$root/fuzz/regressions/$target")
    [ -d "$root/fuzz/seeds/$target" ] && seeds+=("$root/fuzz/seeds/$target")
    # The reduced image maker's test pictures seed its targets; fuzz/CMakeLists.txt replays them too.
    # The PNG, WebP and HEIF probe fixtures seed the readers of those kinds (all three kinds each,
    # since a file of one kind must be refused by the readers of the others) and the decoders.
    case "$target" in
    reduced_image_fuzzer) seeds+=("$root/tests/lister/fixtures") ;;
    png_decode_fuzzer | webp_decode_fuzzer | heif_decode_fuzzer)
        seeds+=("$root/tests/lister/fixtures" "$root/tests/shared/fixtures/more_types") ;;
    png_probe_fuzzer | webp_probe_fuzzer | heif_probe_fuzzer)
        seeds+=("$root/tests/shared/fixtures/more_types") ;;
    esac
    echo "== $target, $seconds s"
    if ! "$build/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=1500 -timeout=5 \
        -artifact_prefix="$root/fuzz/crashes/$target-" "$work" "${seeds[@]}"; then
        failed+=("$target")
    fi
done
if [ "${#failed[@]}" -gt 0 ]; then
    echo "findings in: ${failed[*]} (see fuzz/crashes/)" >&2
    exit 1
fi
echo "every target ran without a finding: ${targets[*]}"
