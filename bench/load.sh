#!/usr/bin/env bash
# The backend under load: 200 keep-alive clients ask for the cached movie
# list (a sample library of about 2,000 movies) for 15 s, while new
# connections ask for GET /api/health every 50 ms (build-release/bench/
# list_load); on Linux each of those is looked up as it is accepted. Then the
# cost of that lookup of who owns a new connection's peer (peer_owner_cost).
#
#   bench/load.sh [--clients N] [--seconds N] [--movies N]
#
# Goals: health on a new connection within 100 ms at p99, the lookup under
# 1 ms at p99. TROVELLA_BENCH_BEFORE names an earlier backend executable:
# it is measured first, under the same load, and the list must be served at
# least 5 times as fast (answers per second) by ours. Exits with status 1
# when a goal is missed. Builds in Release mode in build-release/
# (TROVELLA_BUILD_DIR names another folder); runs in a temporary folder that
# it removes at the end.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

clients=200 seconds=15 movies=2000
while (($#)); do
  case "$1" in
    --clients) clients="$2" ;;
    --seconds) seconds="$2" ;;
    --movies) movies="$2" ;;
    *) echo "usage: $0 [--clients N] [--seconds N] [--movies N]" >&2; exit 2 ;;
  esac
  shift 2
done

BUILD="${TROVELLA_BUILD_DIR:-$ROOT/build-release}"
TROVELLA_BUILD_TYPE=Release TROVELLA_BUILD_DIR="$BUILD" "$ROOT/scripts/build.sh" -j2 \
  backend sample-servers list_load peer_owner_cost >&2

work="$(mktemp -d)"
servers_pid=""
source "$ROOT/bench/backend.sh"
cleanup() {
  stop_backend
  if [[ -n "$servers_pid" ]]; then
    kill "$servers_pid" 2>/dev/null || true
    wait "$servers_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
  echo "load bench: $*" >&2
  exit 2
}

mkdir -p "$work/config"
"$BUILD/tools/sample-servers" --movies "$movies" --backend-config "$work/config.json" >"$work/servers.out" 2>&1 &
servers_pid=$!
for _ in $(seq 600); do
  grep -q '^Ready' "$work/servers.out" 2>/dev/null && break
  sleep 0.1
done
grep -q '^Ready' "$work/servers.out" || fail "the sample servers did not start: $(cat "$work/servers.out")"

# load NAME EXE: one backend under load; its figures ("answers/s p99_ms") go
# to $work/NAME/result.
load() {
  local name="$1" exe="$2"
  mkdir -p "$work/$name"
  cp "$exe" "$work/$name/backend"
  cp "$work/config.json" "$work/$name/config.json"
  start_backend "$work/$name/backend" "$work/config" "$work/$name/backend.out" ||
    fail "the backend did not start: $(cat "$work/$name/backend.out")"
  local listed
  listed="$(curl -sf "http://127.0.0.1:$PORT/api/movies" | grep -o '"id":' | wc -l)" ||
    fail "$name: the movie list did not load"
  echo "== $name: $listed movies in the cached list, $clients clients for $seconds s," \
    "load average $(cut -d' ' -f1-3 /proc/loadavg)" >&2
  local cpu_before cpu_after
  cpu_before="$(cpu_ticks "$BACKEND_PID")"
  "$BUILD/bench/list_load" "$PORT" --clients "$clients" --seconds "$seconds" >"$work/$name/figures"
  cpu_after="$(cpu_ticks "$BACKEND_PID")"
  stop_backend
  grep -v '^figures ' "$work/$name/figures" >&2
  # The clients run on the same cores and may be what limits the answers per
  # second; the backend's own CPU time per answer shows its cost alone.
  awk -v ticks="$((cpu_after - cpu_before))" -v hz="$(getconf CLK_TCK)" '
    $1 == "list" && $2 == "answers:" { answers = $3 }
    $1 == "figures" { rate = $2; p99 = $3 }
    END { print rate, p99, (answers > 0 ? ticks / hz * 1000 / answers : 0) }' \
    "$work/$name/figures" >"$work/$name/result"
}

# cpu_ticks PID: the user and system time the process has used, in clock ticks.
cpu_ticks() {
  awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}

# p99_text MS: the p99 as printed; list_load gives 1e9 when a probe failed or
# took over 10 s.
p99_text() {
  awk -v p="$1" 'BEGIN { if (p >= 1e9) print "over 10 s"; else printf "%.1f ms", p }'
}

missed=0
if [[ -n "${TROVELLA_BENCH_BEFORE:-}" ]]; then
  load before "$TROVELLA_BENCH_BEFORE"
  read -r before_rate before_p99 before_cpu <"$work/before/result"
fi
load ours "$BUILD/backend/backend"
read -r rate p99 cpu <"$work/ours/result"
echo
echo "Under load ($clients keep-alive clients on the cached /api/movies, $seconds s; load average after: $(cut -d' ' -f1-3 /proc/loadavg)):"
if [[ -n "${TROVELLA_BENCH_BEFORE:-}" ]]; then
  printf '%-34s %12s %12s\n' "" "before" "ours"
  printf '%-34s %12.1f %12.1f\n' "list answers per second" "$before_rate" "$rate"
  printf '%-34s %12s %12s\n' "health on a new connection, p99" "$(p99_text "$before_p99")" "$(p99_text "$p99")"
  printf '%-34s %12.3f %12.3f\n' "backend CPU ms per list answer" "$before_cpu" "$cpu"
  speedup="$(awk -v a="$rate" -v b="$before_rate" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 1e9) }')"
  echo "list served ${speedup}× as fast (goal: at least 5×)"
  awk -v s="$speedup" 'BEGIN { exit !(s < 5) }' && missed=1
else
  printf 'list answers per second %.1f; health on a new connection p99 %s; backend CPU %.3f ms per list answer\n' \
    "$rate" "$(p99_text "$p99")" "$cpu"
fi
echo "(goal: health within 100 ms at p99)"
awk -v p="$p99" 'BEGIN { exit !(p > 100) }' && missed=1

echo
echo "Looking up the owner of a new connection's peer:"
"$BUILD/bench/peer_owner_cost" || missed=1
exit $missed
