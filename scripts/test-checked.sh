#!/usr/bin/env bash
# Builds the backend's tests with sanitizers (scripts/build-checked.sh) and
# runs them:
#
#   scripts/test-checked.sh [asan|tsan] [test options, e.g. --gtest_filter=...]
#
# asan: AddressSanitizer (leaks included) and UndefinedBehaviorSanitizer;
# tsan: ThreadSanitizer. The tests include a concurrent load (copy runs and
# media requests at once) and start the backend executable, built the same
# way. A report from any of these processes fails the run: the reports go to
# files in build-KIND/sanitizer-reports/, which are printed at the end.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
KIND="${1:-asan}"
if (($#)); then shift; fi
"$ROOT/scripts/build-checked.sh" "$KIND" || exit 1
BUILD="${TROVELLA_CHECKED_BUILD_DIR:-$ROOT/build-$KIND}"
REPORTS="$BUILD/sanitizer-reports"
rm -rf "$REPORTS"
mkdir -p "$REPORTS"

export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:log_path=$REPORTS/asan"
export UBSAN_OPTIONS="print_stacktrace=1:log_path=$REPORTS/ubsan"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:log_path=$REPORTS/tsan"
"$BUILD/backend/backend_tests" --gtest_brief=1 "$@"
status=$?

if compgen -G "$REPORTS/*" >/dev/null; then
  for report in "$REPORTS"/*; do
    echo "=== $report"
    cat "$report"
  done
  status=1
fi
exit $status
