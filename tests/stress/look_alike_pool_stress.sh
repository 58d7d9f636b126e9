#!/bin/bash
# Stress run for the look-alike fingerprint workers: runs the tests of the hand-off from the
# read-ahead to the workers and on to the job many times over, in random order, in a
# ThreadSanitizer build, so that rare interleavings (a folder left while its fingerprints are being
# taken, a ticket forgotten while a worker holds it, the pool stopped with files queued) get their
# chance. Not part of the test run; it takes minutes.
#
#   tests/stress/look_alike_pool_stress.sh [--repeat N] [--build DIR]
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
tests="$build/tests/copier/copier_tests"
[ -x "$tests" ] || { echo "no copier_tests in $build" >&2; exit 2; }

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
exec "$tests" --gtest_filter='LookAlikePool.*:LookAlikeJob.*' --gtest_repeat="$repeat" \
    --gtest_shuffle --gtest_break_on_failure
