#!/bin/bash
# Stress run for the worker pools: runs their tests many times over, in random order, in a
# ThreadSanitizer build, so that rare interleavings get their chance:
#   reduced      the lister's reduced-image pool (a drawing parked while the picture before it is
#                finished, an abort while pictures are being finished);
#   look-alikes  the copier's fingerprint workers (a folder left while its fingerprints are being
#                taken, a ticket forgotten while a worker holds it, the pool stopped with files
#                queued).
# Not part of the test run; it takes minutes.
#
#   tests/stress/worker_pool_stress.sh [--repeat N] [--build DIR] [reduced|look-alikes]...
#
# With no pool named, both run. DIR is a build made with -DWITH_THREAD_SANITIZER=ON
# (scripts/test-tsan.sh makes build-tsan). Exits 1 at the first failing round or race report.
set -u

repeat=50
build="$(dirname "$0")/../../build-tsan"
pools=()
while [ $# -gt 0 ]; do
    case "$1" in
    --repeat) repeat=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    reduced|look-alikes) pools+=("$1"); shift ;;
    *) echo "usage: $0 [--repeat N] [--build DIR] [reduced|look-alikes]..." >&2; exit 2 ;;
    esac
done
[ ${#pools[@]} -gt 0 ] || pools=(reduced look-alikes)

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
for pool in "${pools[@]}"; do
    case "$pool" in
    reduced) tests="$build/tests/lister/lister_tests" filter='ReducePool.*' ;;
    look-alikes) tests="$build/tests/copier/copier_tests" filter='LookAlikePool.*:LookAlikeJob.*' ;;
    esac
    [ -x "$tests" ] || { echo "no $(basename "$tests") in $build" >&2; exit 2; }
    echo "== $pool: $filter, $repeat rounds"
    "$tests" --gtest_filter="$filter" --gtest_repeat="$repeat" --gtest_shuffle \
        --gtest_break_on_failure --gtest_brief=1 || { echo "$pool: failed" >&2; exit 1; }
done
echo "no failure, no race report"
