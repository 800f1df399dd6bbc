#!/usr/bin/env bash
# Copy benchmark: the backend's copy engine (POST /api/queue/start, release
# build) against `cp` + `sync` and `rsync --whole-file` + `sync`, on one file
# system, in one run, the contenders taking turns:
#   (a) one 2 GiB file, also with "verify_copies" on (each copy read back
#       from the device and compared before it is done), against ours
#       without it,
#   (b) 500 files of 4 MiB, each with a 40 KiB subtitle file beside it
#       under its name (each video its own queue item, "copy_subtitles" on,
#       so that finding and copying the subtitles is timed too; cp -r and
#       rsync -r of the folder, then one sync; also `rsync --fsync`, which
#       like ours flushes every file before the next).
# Then the backend's peak resident memory (VmHWM) while it serves four queue
# runs at once, and GET /api/storage/scan over a tree of 100,000 files
# against `find DIR -type f -printf '%s\n'` (page cache warm for both).
#
#   bench/copy.sh                       # data in a folder made under /var/tmp
#   TROVELLA_BENCH_DIR=/mnt/usb RUNS=3 PARTS="copy scan" bench/copy.sh
#
# PARTS picks what to measure (default "copy memory scan"); RUNS and
# SCAN_RUNS set how many times each copy and each scan is timed;
# TROVELLA_BENCH_BACKEND names another backend executable to measure (an
# earlier build, say) in place of build-release/backend/backend.
# All data lives in one temporary folder below TROVELLA_BENCH_DIR (default
# /var/tmp, a disk on most systems where /tmp may be a tmpfs), removed at the
# end. As root the page cache is dropped before every timed copy, for every
# contender alike, so each reads its source from the device; otherwise the
# sources stay cached for all. Prints medians and ratios (ours / cp) and
# exits with status 1 when a goal is missed. Needs about 12 GiB free.
set -euo pipefail
# A failing copy inside $(...) fails the script rather than being timed.
shopt -s inherit_errexit

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RUNS="${RUNS:-3}"
SCAN_RUNS="${SCAN_RUNS:-5}"
PARENT="${TROVELLA_BENCH_DIR:-/var/tmp}"
PARTS=" ${PARTS:-copy memory scan} "
SMALL_FILES=500
# Goals: ours / cp; verified / unverified.
BIG_GOAL=1.05
SMALL_GOAL=1.2
VERIFY_GOAL=2.0
SCAN_GOAL=1.3
RSS_GOAL_MB=100

"$ROOT/scripts/setup.sh" >/dev/null
BACKEND="${TROVELLA_BENCH_BACKEND:-}"
if [[ -z "$BACKEND" ]]; then
  TROVELLA_BUILD_DIR="$ROOT/build-release" TROVELLA_BUILD_TYPE=Release \
    "$ROOT/scripts/build.sh" -j2 backend >/dev/null
  BACKEND="$ROOT/build-release/backend/backend"
fi

WORK="$(mktemp -d "$PARENT/trovella-copy-bench.XXXXXX")"
source "$ROOT/bench/backend.sh"
cleanup() {
  stop_backend
  rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$WORK/exe" "$WORK/config" "$WORK/src/small"
cp "$BACKEND" "$WORK/exe/backend"

# Starts a fresh backend on a free port (its settings and log in $WORK).
start_bench_backend() {
  start_backend "$WORK/exe/backend" "$WORK/config" "$WORK/backend.out" && return
  echo "copy bench: the backend did not start; see its output:" >&2
  cat "$WORK/backend.out" >&2
  exit 1
}

json_string() {
  local text="${1//\\/\\\\}"
  printf '"%s"' "${text//\"/\\\"}"
}

# A queue request body: items "id|source|relative path" on standard input;
# a second argument "verify" asks for verified copies.
queue_request() {
  local dest_dir="$1" verify=false id src relative first=1
  [[ "${2:-}" == verify ]] && verify=true
  printf '{"items": ['
  while IFS='|' read -r id src relative; do
    ((first)) || printf ', '
    first=0
    printf '{"id": "%s", "label": "%s", "src_path": %s, "dest_dir": %s, "relative_path": %s}' \
      "$id" "$id" "$(json_string "$src")" "$(json_string "$dest_dir")" "$(json_string "$relative")"
  done
  printf '], "preserve_structure": true, "skip_existing": false, "verify_copies": %s, "copy_subtitles": true}\n' \
    "$verify"
}

# Runs one queue and checks that every item is done, with as many subtitle
# files, and the run complete.
run_queue() {
  local request="$1" expected="$2" events="$3" subtitles="${4:-0}"
  curl -sfN -X POST -H 'Content-Type: application/json' --data-binary "@$request" \
    "http://127.0.0.1:$PORT/api/queue/start" >"$events"
  local done copied
  done=$(grep -c '"type": "done"' "$events" || true)
  copied=$(grep -c '"type": "subtitle", .*"outcome": "done"' "$events" || true)
  if [[ "$done" != "$expected" || "$copied" != "$subtitles" ]] ||
    ! tail -n 2 "$events" | grep -q '"type": "complete"'; then
    echo "copy bench: the queue run did not copy all $expected items and $subtitles subtitle files:" >&2
    grep -v '"type": "progress"' "$events" | head -n 20 >&2
    exit 1
  fi
}

if [[ -w /proc/sys/vm/drop_caches ]]; then
  CACHE_NOTE="dropped before every timed copy"
  settle() { sync; echo 3 >/proc/sys/vm/drop_caches; }
else
  CACHE_NOTE="not dropped (not root): sources cached for every contender"
  settle() { sync; }
fi

now_ns() { date +%s%N; }
# Seconds that a command takes, with three decimals.
seconds() {
  local start end
  start=$(now_ns)
  "$@"
  end=$(now_ns)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.3f", ns / 1e9 }'
}
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
within() { awk -v r="$1" -v goal="$2" 'BEGIN { exit !(r <= goal) }'; }

measures() { [[ "$PARTS" == *" $1 "* ]]; }
missed=0
# Sets VERDICT for a figure and its goal, and notes a miss.
judge() {
  if within "$1" "$2"; then VERDICT=met; else VERDICT=MISSED; missed=1; fi
}
echo "copy bench: data in $WORK ($(findmnt -n -o FSTYPE -T "$WORK") on" \
  "$(df -P "$WORK" | awk 'NR == 2 { print $1 }')); load average $(cut -d' ' -f1-3 /proc/loadavg)"

# The queue items of each case, as queue_request reads them.
big_items() { printf 'movie-1|%s|big.mkv\n' "$WORK/src/big.mkv"; }
small_items() {
  local i
  for i in $(seq -w 1 "$SMALL_FILES"); do
    printf 'ep-%s|%s|small/episode%s.mkv\n' "$i" "$WORK/src/small/episode$i.mkv" "$i"
  done
}
if measures copy || measures memory; then
  head -c $((2 * 1024 * 1024 * 1024)) /dev/urandom >"$WORK/src/big.mkv"
  for i in $(seq -w 1 "$SMALL_FILES"); do
    head -c $((4 * 1024 * 1024)) /dev/urandom >"$WORK/src/small/episode$i.mkv"
    head -c $((40 * 1024)) /dev/urandom >"$WORK/src/small/episode$i.en.srt"
  done
fi

copy_big() {
  case "$1" in
    ours) run_queue "$WORK/big.json" 1 "$WORK/events" ;;
    ours-verified) run_queue "$WORK/big-verified.json" 1 "$WORK/events" ;;
    cp) mkdir "$WORK/dest" && cp "$WORK/src/big.mkv" "$WORK/dest/big.mkv" && sync ;;
    rsync) mkdir "$WORK/dest" && rsync --whole-file "$WORK/src/big.mkv" "$WORK/dest/" && sync ;;
  esac
}
copy_small() {
  case "$1" in
    ours) run_queue "$WORK/small.json" "$SMALL_FILES" "$WORK/events" "$SMALL_FILES" ;;
    cp) mkdir "$WORK/dest" && cp -r "$WORK/src/small" "$WORK/dest/small" && sync ;;
    rsync) mkdir "$WORK/dest" && rsync -r --whole-file "$WORK/src/small" "$WORK/dest/" && sync ;;
    rsync-fsync) mkdir "$WORK/dest" && rsync -r --whole-file --fsync "$WORK/src/small" "$WORK/dest/" ;;
  esac
}
report() {
  local kind="$1" label="$2" goal="$3" ours cp rsync r
  ours=$(median <<<"${TIMES[$kind.ours]}")
  cp=$(median <<<"${TIMES[$kind.cp]}")
  rsync=$(median <<<"${TIMES[$kind.rsync]}")
  r=$(ratio "$ours" "$cp")
  judge "$r" "$goal"
  printf '%s: ours %.3f s, cp + sync %.3f s, rsync + sync %.3f s' "$label" "$ours" "$cp" "$rsync"
  if [[ -n "${TIMES[$kind.rsync-fsync]:-}" ]]; then
    printf ', rsync --fsync %.3f s' "$(median <<<"${TIMES[$kind.rsync-fsync]}")"
  fi
  printf '; ours / cp %s (goal <= %s: %s)\n' "$r" "$goal" "$VERDICT"
}

if measures copy; then
  big_items | queue_request "$WORK/dest" >"$WORK/big.json"
  big_items | queue_request "$WORK/dest" verify >"$WORK/big-verified.json"
  small_items | queue_request "$WORK/dest" >"$WORK/small.json"
  start_bench_backend
  echo "copy bench: page cache $CACHE_NOTE"
  declare -A TIMES
  for run in $(seq "$RUNS"); do
    for kind in big small; do
      contenders=(ours cp rsync)
      [[ $kind == big ]] && contenders+=(ours-verified)
      [[ $kind == small ]] && contenders+=(rsync-fsync)
      for k in "${!contenders[@]}"; do
        # Each run starts with another contender.
        tool=${contenders[$(((run + k) % ${#contenders[@]}))]}
        rm -rf "$WORK/dest"
        settle
        t=$(seconds "copy_$kind" "$tool")
        TIMES[$kind.$tool]+="$t "
        echo "  run $run  $kind  $tool  $t s"
      done
    done
  done
  rm -rf "$WORK/dest"
  stop_backend
  report big "(a) one 2 GiB file    " "$BIG_GOAL"
  verified=$(median <<<"${TIMES[big.ours-verified]}")
  unverified=$(median <<<"${TIMES[big.ours]}")
  r=$(ratio "$verified" "$unverified")
  judge "$r" "$VERIFY_GOAL"
  printf '%s: ours verified %.3f s, unverified %.3f s; verified / unverified %s (goal <= %s: %s)\n' \
    "    verified 2 GiB file" "$verified" "$unverified" "$r" "$VERIFY_GOAL" "$VERDICT"
  report small "(b) 500 × 4 MiB + .srt " "$SMALL_GOAL"
fi

# Peak memory: a fresh backend serving four queue runs at once, two of the
# big file and two of the small files, each to a folder of its own.
if measures memory; then
  start_bench_backend
  settle
  for n in 1 2 3 4; do
    if ((n % 2)); then kind=big expected=1 subtitles=0; else kind=small expected=$SMALL_FILES subtitles=$SMALL_FILES; fi
    "${kind}_items" | queue_request "$WORK/memory$n" >"$WORK/memory$n.json"
    run_queue "$WORK/memory$n.json" "$expected" "$WORK/memory$n.events" "$subtitles" &
    RUNNING[n]=$!
  done
  for n in 1 2 3 4; do wait "${RUNNING[n]}" || exit 1; done
  peak_mb=$(awk '/^VmHWM:/ { printf "%.1f", $2 / 1024 }' "/proc/$BACKEND_PID/status")
  stop_backend
  rm -rf "$WORK"/memory*
  judge "$peak_mb" "$RSS_GOAL_MB"
  echo "peak RSS (VmHWM) of the backend during four simultaneous runs: $peak_mb MB" \
    "(goal < $RSS_GOAL_MB MB: $VERDICT)"
fi
rm -rf "$WORK/src"

# Scan: 500 series x 10 seasons x 20 episodes, one-byte files.
if measures scan; then
  for s in {001..500}; do
    mkdir -p "$WORK/scan/Series $s/Season "{01..10}
    for season in {01..10}; do
      for e in {01..20}; do
        printf 'x' >"$WORK/scan/Series $s/Season $season/Series $s - S${season}E$e.mkv"
      done
    done
  done
  sync
  start_bench_backend
  scan() {
    curl -sf -G -o "${1:-/dev/null}" --data-urlencode "path=$WORK/scan" \
      "http://127.0.0.1:$PORT/api/storage/scan"
  }
  list() { find "$WORK/scan" -type f -printf '%s\n' >/dev/null; }
  scan "$WORK/scan.json"  # warms the page cache for both
  if ! grep -q '^{"fileCount":100000,' "$WORK/scan.json"; then
    echo "copy bench: the scan did not find 100000 files" >&2
    exit 1
  fi
  list
  scan_times="" find_times=""
  for run in $(seq "$SCAN_RUNS"); do
    scan_times+="$(seconds scan) "
    find_times+="$(seconds list) "
  done
  stop_backend
  scan_median=$(median <<<"$scan_times")
  find_median=$(median <<<"$find_times")
  r=$(ratio "$scan_median" "$find_median")
  judge "$r" "$SCAN_GOAL"
  printf 'scan of 100,000 files: /api/storage/scan %.3f s, find %.3f s; ratio %s (goal <= %s: %s)\n' \
    "$scan_median" "$find_median" "$r" "$SCAN_GOAL" "$VERDICT"
fi
echo "copy bench: load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
exit "$missed"
