#!/usr/bin/env bash
# Runs fuzz targets of build-asan/ (scripts/build-checked.sh builds them) on
# their seed corpora, each for SECONDS (default 20):
#
#   scripts/fuzz.sh TARGET [SECONDS] [libFuzzer options]
#   scripts/fuzz.sh all [SECONDS]
#
# TARGET is one of request_records, json_array_reader, xml_children_reader,
# gzip, plex_answers, http_request. The inputs a run finds that reach further are kept in
# build-asan/fuzz/corpus/TARGET for the next run (the checked-in seeds in
# backend/fuzz/corpus/TARGET stay as they are); libFuzzer's output goes to
# build-asan/fuzz/TARGET.log, and an input that fails a check or crashes to
# build-asan/fuzz/findings/. The status is 1 when any target failed.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TROVELLA_CHECKED_BUILD_DIR:-$ROOT/build-asan}"
TARGETS=(request_records json_array_reader xml_children_reader gzip plex_answers http_request)

if (($# < 1)); then
  echo "usage: scripts/fuzz.sh TARGET|all [SECONDS] [libFuzzer options]" >&2
  exit 2
fi
WHICH="$1"
SECONDS_EACH="${2:-20}"
shift $(($# < 2 ? $# : 2))
[[ "$WHICH" == all ]] || TARGETS=("$WHICH")

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

failed=0
for target in "${TARGETS[@]}"; do
  program="$BUILD/backend/fuzz/fuzz_$target"
  seeds="$ROOT/backend/fuzz/corpus/$target"
  if [[ ! -x "$program" || ! -d "$seeds" ]]; then
    echo "fuzz: no target $target (build it with scripts/build-checked.sh)" >&2
    failed=1
    continue
  fi
  corpus="$BUILD/fuzz/corpus/$target"
  log="$BUILD/fuzz/$target.log"
  mkdir -p "$corpus" "$BUILD/fuzz/findings"
  # One allocation of more than 256 MiB is a fault in itself: nothing the
  # backend reads needs that much at once.
  "$program" "$corpus" "$seeds" -max_total_time="$SECONDS_EACH" -timeout=30 \
    -rss_limit_mb=2048 -malloc_limit_mb=256 -print_final_stats=1 \
    -artifact_prefix="$BUILD/fuzz/findings/$target-" "$@" >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  if ((status == 0)); then
    echo "fuzz $target: ${SECONDS_EACH} s, ${runs:-?} runs, $(find "$corpus" -type f | wc -l) inputs kept, no fault"
  else
    echo "fuzz $target: FAILED (status $status); the end of $log:"
    tail -n 60 "$log"
    failed=1
  fi
done
exit $failed
