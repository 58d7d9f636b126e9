#!/bin/bash
# Stress run for the reduced-image pool: runs its tests many times over, in random order, in a
# ThreadSanitizer build, so that rare interleavings of the workers (a drawing parked while the
# picture before it is finished, an abort while pictures are being finished) get their chance.
# Not part of the test run; it takes minutes.
#
#   tests/stress/reduce_pool_stress.sh [--repeat N] [--build DIR]
#
# DIR is a build made with -DWITH_THREAD_SANITIZER=ON (scripts/test-tsan.sh makes build-tsan).
# Exits 1 at the first failing round or race report.
set -u

repeat=50
build="$(dirname "$0")/../../build-tsan"
while [ $# -gt 0 ]; do
    case "$1" in
    --repeat) repeat=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "usage: $0 [--repeat N] [--build DIR]" >&2; exit 2 ;;
    esac
done
tests="$build/tests/lister/lister_tests"
[ -x "$tests" ] || { echo "no lister_tests in $build" >&2; exit 2; }

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
exec "$tests" --gtest_filter='ReducePool.*' --gtest_repeat="$repeat" --gtest_shuffle \
    --gtest_break_on_failure
