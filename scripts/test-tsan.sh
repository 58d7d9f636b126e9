#!/usr/bin/env bash
# Builds the cores, the command lines and their tests with ThreadSanitizer (no windows) and runs
# the tests of the parts that use threads. Exit status 0 only when all pass without a report.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${BUILD_DIR:-$root/build-tsan}"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWITH_THREAD_SANITIZER=ON \
    -DWITH_GUI=OFF -DWITH_FUZZERS=OFF
cmake --build "$build" --parallel "$(nproc)"

# halt_on_error: a race fails its test instead of being printed under a passing one.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
cd "$build"
# Every core and command-line test; the corpus and browser tests and the fuzz replays run no
# threads and only add time here.
ctest --output-on-failure --parallel "$(nproc)" --timeout 900 \
    -E '^(ImageProbeCorpus|ReducedImageCorpus|PagesInABrowser)|_fuzzer_regressions$'
