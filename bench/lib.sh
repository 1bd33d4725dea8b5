# Shell pieces that the benchmark scripts share; sourced, not run.

# stop_pid <pid>: asks the process to end, waits five seconds at most, then kills it.
stop_pid() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" 2>/dev/null || true; return 0; }
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# pause <seconds>: a sleep in the background (its pid in `sleeper`), so that an interruption runs
# the traps at once rather than when the sleep ends.
pause() {
  sleep "$1" &
  sleeper=$!
  wait "$sleeper"
  sleeper=""
}

# cpu_ns <pid>: time on a CPU of every thread the process has now, in nanoseconds.
cpu_ns() {
  local total=0 ns
  for task in /proc/"$1"/task/*/schedstat; do
    read -r ns _ <"$task" 2>/dev/null || continue
    total=$(( total + ns ))
  done
  echo "$total"
}
