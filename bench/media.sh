#!/usr/bin/env bash
# The media routes against the upstream fetches they stand on, over
# loopback: GET /api/movies?refresh=true against Radarr's movie list, GET
# /api/shows?refresh=true against Sonarr's series list and GET
# /api/plex/watched against the sequence of Plex requests the backend makes,
# each raw fetch made by curl with the backend's headers (the key or token,
# Accept-Encoding: gzip; curl inflates the answers as the backend does).
# Prints the medians of alternating runs, their ratios and the backend's peak
# resident memory against the largest upstream answer, and its resident
# memory once idle; exits with status 1 when a goal is missed.
#
#   bench/media.sh [--runs N] [--movies N] [--series N] [--watched-episodes N]
#
# Builds the backend and the sample servers in Release mode in build-release/
# (TROVELLA_BUILD_DIR names another folder), and runs everything in a
# temporary folder that it removes at the end.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

runs=7 movies=20000 series=1000 watched=100000
while (($#)); do
  case "$1" in
    --runs) runs="$2" ;;
    --movies) movies="$2" ;;
    --series) series="$2" ;;
    --watched-episodes) watched="$2" ;;
    *) echo "usage: $0 [--runs N] [--movies N] [--series N] [--watched-episodes N]" >&2; exit 2 ;;
  esac
  shift 2
done

BUILD="${TROVELLA_BUILD_DIR:-$ROOT/build-release}"
TROVELLA_BUILD_TYPE=Release TROVELLA_BUILD_DIR="$BUILD" "$ROOT/scripts/build.sh" -j2 backend sample-servers >&2

work="$(mktemp -d)"
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

fail() {
  echo "media bench: $*" >&2
  exit 2
}

# Waits up to $2 seconds for the file $1 to hold the line $3.
wait_for_line() {
  local tries=$(($2 * 10))
  until grep -q "$3" "$1" 2>/dev/null; do
    ((tries-- > 0)) || return 1
    sleep 0.1
  done
}

random_hex() { od -An -N"$1" -tx1 /dev/urandom | tr -d ' \n'; }

api_key="$(random_hex 16)"
token="$(random_hex 10)"
mkdir -p "$work/exe" "$work/config"
cp "$BUILD/backend/backend" "$work/exe/backend"

"$BUILD/tools/sample-servers" --movies "$movies" --series "$series" --watched-episodes "$watched" \
  --api-key "$api_key" --plex-token "$token" --backend-config "$work/exe/config.json" \
  >"$work/servers.out" 2>&1 &
pids+=($!)
wait_for_line "$work/servers.out" 120 '^Ready' || fail "the sample servers did not start: $(cat "$work/servers.out")"
radarr="$(awk '$1 == "Radarr" { print $2 }' "$work/servers.out")"
sonarr="$(awk '$1 == "Sonarr" { print $2 }' "$work/servers.out")"
plex="$(awk '$1 == "Plex" { print $2 }' "$work/servers.out")"

source "$ROOT/bench/backend.sh"
start_backend "$work/exe/backend" "$work/config" "$work/backend.out" ||
  fail "the backend did not start: $(cat "$work/backend.out")"
pids+=("$BACKEND_PID")
backend="http://127.0.0.1:$PORT"

# The Plex requests of one history read: the section list, then the sample
# server's movie and show sections (1 and 2 of the current agents, 4 and 5 of
# the legacy ones; for a show section the shows and then the watched
# episodes); the music section (3) is skipped.
plex_targets=(
  "library/sections"
  "library/sections/1/all?viewCount%3E%3E=0&includeGuids=1"
  "library/sections/2/all?includeGuids=1"
  "library/sections/2/all?type=4&viewCount%3E%3E=0"
  "library/sections/4/all?viewCount%3E%3E=0&includeGuids=1"
  "library/sections/5/all?includeGuids=1"
  "library/sections/5/all?type=4&viewCount%3E%3E=0"
)
plex_urls=("${plex_targets[@]/#/$plex/}")

# fetch [curl options] -- address...: the seconds that curl took for the
# transfers (over one connection, kept alive from one address to the next),
# summed. Fails on a status other than 200.
fetch() {
  local args=(-s --compressed -w '%{http_code} %{time_total}\n')
  while [[ "$1" != -- ]]; do
    args+=("$1")
    shift
  done
  shift
  local url
  for url in "$@"; do args+=(-o /dev/null "$url"); done
  curl "${args[@]}" | awk '$1 != 200 { bad = 1 } { total += $2 } END { if (bad) exit 1; printf "%.6f\n", total }'
}

api_headers=(-H "X-Api-Key: $api_key")
plex_headers=(-H "X-Plex-Token: $token" -H "Accept: application/xml")
raw_movies() { fetch "${api_headers[@]}" -- "$radarr/api/v3/movie"; }
raw_series() { fetch "${api_headers[@]}" -- "$sonarr/api/v3/series"; }
raw_plex() { fetch "${plex_headers[@]}" -- "${plex_urls[@]}"; }
route_movies() { fetch -- "$backend/api/movies?refresh=true"; }
route_shows() { fetch -- "$backend/api/shows?refresh=true"; }
route_watched() { fetch -- "$backend/api/plex/watched"; }

# Inflated sizes of the upstream answers, in bytes.
size_of() { curl -s --compressed "$@" | wc -c; }
movies_bytes="$(size_of "${api_headers[@]}" "$radarr/api/v3/movie")"
series_bytes="$(size_of "${api_headers[@]}" "$sonarr/api/v3/series")"
largest_bytes=$((movies_bytes > series_bytes ? movies_bytes : series_bytes))
plex_sizes=()
for url in "${plex_urls[@]}"; do
  bytes="$(size_of "${plex_headers[@]}" "$url")"
  plex_sizes+=("$bytes")
  if ((bytes > largest_bytes)); then largest_bytes=$bytes; fi
done

pairs=("raw_movies route_movies" "raw_series route_shows" "raw_plex route_watched")
declare -A times
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
# A first round warms up both sides, and is not counted.
for ((run = 0; run <= runs; run++)); do
  for pair in "${pairs[@]}"; do
    read -r raw route <<<"$pair"
    order=("$raw" "$route")
    if ((run % 2)); then order=("$route" "$raw"); fi
    for what in "${order[@]}"; do
      seconds="$($what)" || fail "$what: an answer other than 200"
      if ((run > 0)); then times[$what]+="$seconds "; fi
    done
  done
done
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"
peak_kib="$(awk '$1 == "VmHWM:" { print $2 }' "/proc/$BACKEND_PID/status")"
# What the backend keeps once idle: it hands freed memory back a few seconds
# after its last request.
idle_seconds=4
sleep "$idle_seconds"
idle_kib="$(awk '$1 == "VmRSS:" { print $2 }' "/proc/$BACKEND_PID/status")"

median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
mb() { awk -v b="$1" 'BEGIN { printf "%.1f MB", b / 1e6 }'; }

echo "Media routes against the raw upstream fetches over loopback (curl --compressed, the backend's headers)"
echo "Library: $movies movies, $series series, $watched watched episodes; medians of $runs alternating runs"
echo "Upstream answers (inflated): movies $(mb "$movies_bytes"), series $(mb "$series_bytes"), Plex $(for b in "${plex_sizes[@]}"; do printf '%s, ' "$(mb "$b")"; done | sed 's/, $//')"
echo "Load average: before $load_before, after $load_after"
printf '%-32s %10s %10s %7s\n' "route" "backend" "raw" "ratio"
missed=0
for pair in "${pairs[@]}"; do
  read -r raw route <<<"$pair"
  raw_s="$(median "${times[$raw]}")"
  route_s="$(median "${times[$route]}")"
  case "$route" in
    route_movies) name="GET /api/movies?refresh=true" ;;
    route_shows) name="GET /api/shows?refresh=true" ;;
    route_watched) name="GET /api/plex/watched" ;;
  esac
  ratio="$(awk -v a="$route_s" -v b="$raw_s" 'BEGIN { printf "%.2f", a / b }')"
  printf '%-32s %7.1f ms %7.1f ms %6s×\n' "$name" "$(awk -v s="$route_s" 'BEGIN { print s * 1000 }')" \
    "$(awk -v s="$raw_s" 'BEGIN { print s * 1000 }')" "$ratio"
  if awk -v r="$ratio" 'BEGIN { exit !(r > 1.3) }'; then missed=1; fi
done
echo "(goal: each route within 1.3× of its raw fetch)"
peak_ratio="$(awk -v p="$peak_kib" -v l="$largest_bytes" 'BEGIN { printf "%.2f", p * 1024 / l }')"
echo "Backend peak RSS (VmHWM): $(mb $((peak_kib * 1024))), ${peak_ratio}× the largest upstream answer ($(mb "$largest_bytes")) (goal: under 4×)"
echo "Backend resident memory after ${idle_seconds} s idle: $(mb $((idle_kib * 1024)))"
if awk -v r="$peak_ratio" 'BEGIN { exit !(r >= 4) }'; then missed=1; fi
exit $missed
