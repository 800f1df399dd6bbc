#!/usr/bin/env bash
# Starts the Trovella demo: sample Radarr, Sonarr and Plex servers over a
# sample library whose video files lie under build/demo/media, and Trovella's
# window with a backend of its own in build/demo, whose settings folder
# (config.json, pointing at the sample servers with the servers' paths mapped
# to those files, app.log and the secret key) is build/demo/config-home/
# trovella. Without a display, or on another port than 7842, the backend runs
# alone. The user's own settings are never read or written.
#
#   scripts/demo.sh [--port N] [sample-servers options, e.g. --movies 20000]
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TROVELLA_BUILD_DIR:-$ROOT/build}"
DEMO="$BUILD/demo"
PORT=7842
SAMPLE_ARGS=()
while (($#)); do
  case "$1" in
    --port) PORT="$2"; shift 2 ;;
    --port=*) PORT="${1#--port=}"; shift ;;
    *) SAMPLE_ARGS+=("$1"); shift ;;
  esac
done

"$ROOT/scripts/build.sh" backend sample-servers

# A fresh library each time: the options may differ from the last demo.
rm -rf "$DEMO/media"
mkdir -p "$DEMO"
cp "$BUILD/backend/backend" "$DEMO/backend"

# A settings folder of its own: XDG_CONFIG_HOME, which Trovella's window
# names to its backend, and --data-dir for the backend alone.
export XDG_CONFIG_HOME="$DEMO/config-home"
SETTINGS="$XDG_CONFIG_HOME/trovella"
"$BUILD/tools/sample-servers" --files "$DEMO/media" --backend-config "$SETTINGS/config.json" \
  --destination "$DEMO/drive" "${SAMPLE_ARGS[@]}" >"$DEMO/sample-servers.out" 2>&1 &
SAMPLES=$!
trap 'kill "$SAMPLES" 2>/dev/null; wait "$SAMPLES" 2>/dev/null || true' EXIT
until grep -q '^Ready$' "$DEMO/sample-servers.out"; do
  if ! kill -0 "$SAMPLES" 2>/dev/null; then
    cat "$DEMO/sample-servers.out" >&2
    exit 1
  fi
  sleep 0.1
done
grep -v '^Ready$' "$DEMO/sample-servers.out"

# With a display, Trovella's window, which writes its backend into the demo's
# folder; its port is always 7842.
if [[ (-n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}") && "$PORT" == 7842 ]]; then
  "$ROOT/scripts/build.sh" trovella
  echo "Trovella demo: closing the window ends it"
  TROVELLA_BACKEND_DIR="$DEMO" "$BUILD/shell/trovella"
  exit
fi
echo "Trovella demo is at http://127.0.0.1:$PORT (Ctrl-C stops it)"
"$DEMO/backend" --port "$PORT" --data-dir "$SETTINGS"
