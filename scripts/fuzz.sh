#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (address and undefined sanitizers on) and
# runs one of them for a while: scripts/fuzz.sh TARGET [SECONDS] (FUZZ_BUILD_DIR picks the build). New crashes land in
# fuzz/crashes/; keep each, once fixed, in fuzz/regressions/TARGET/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
target="${1:?usage: scripts/fuzz.sh TARGET [SECONDS]}"
seconds="${2:-300}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DFUZZ_WITH_LIBFUZZER=ON -DWITH_GUI=OFF -DBUILD_TESTING=OFF
cmake --build "$build" --target "$target"

work="$root/fuzz/corpus-$target"   # the growing corpus; not committed
mkdir -p "$work" "$root/fuzz/crashes"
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
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
"$build/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$root/fuzz/crashes/$target-" "$work" "${seeds[@]}"
