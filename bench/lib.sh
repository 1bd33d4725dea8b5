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

# check_run <seconds> <why root>: the measured seconds are a whole number above 0 and the script
# runs as root, or it says why not and ends (2 for a usage error, 1 for the rest).
check_run() {
  if ! [[ $1 =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [seconds]" >&2
    exit 2
  fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "$2: run it as root" >&2
    exit 1
  fi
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
