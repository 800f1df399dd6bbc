# Sourced by the benchmark scripts: a backend of their own on a free port.

# start_backend EXE CONFIG_HOME LOG: starts EXE on a port that nothing answers
# on, with CONFIG_HOME as its XDG_CONFIG_HOME and its output appended to LOG,
# and waits for its health route. Sets PORT and BACKEND_PID. Should another
# program take the port first, the backend ends and another port is tried;
# after five tries nothing runs and the status is 1.
start_backend() {
  local exe="$1" config_home="$2" log="$3" attempt tries
  for attempt in 1 2 3 4 5; do
    PORT=$((20000 + RANDOM % 40000))
    if (exec 3<>"/dev/tcp/127.0.0.1/$PORT") 2>/dev/null; then continue; fi
    XDG_CONFIG_HOME="$config_home" "$exe" --port "$PORT" >>"$log" 2>&1 &
    BACKEND_PID=$!
    for tries in $(seq 200); do
      if curl -sf -o /dev/null "http://127.0.0.1:$PORT/api/health"; then return 0; fi
      kill -0 "$BACKEND_PID" 2>/dev/null || break
      sleep 0.05
    done
    stop_backend
  done
  return 1
}

stop_backend() {
  if [[ -n "${BACKEND_PID:-}" ]]; then
    kill "$BACKEND_PID" 2>/dev/null || true
    wait "$BACKEND_PID" 2>/dev/null || true
    BACKEND_PID=""
  fi
}
