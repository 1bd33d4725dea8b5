#!/usr/bin/env bash
# The program with and without its tray icon, side by side, at 21 interfaces (the loopback and ten
# veth pairs in a network namespace made for the run), under Xvfb: once with no tray on the
# display, once with Debian's trayer (an XEmbed tray) holding the icon, in turn, ROUNDS times each.
# The adapter on show is the namespace's loopback, which carries traffic all along (UDP at rates
# that wander between about 40 and 600 KB a second), so that the icon's figures move. After a
# warm-up it measures each run's CPU time over the same length of wall time and prints the CPU
# milliseconds per second of the program, and of trayer, and the ratio of the program with the
# tray to the program without it.
#
# Usage: sudo bench/tray.sh [seconds]     (measured window per run, default 60)
# Environment: ROUNDS=2, WARMUP=8 (seconds), BUILD=<build folder> (default build-bench).
# Needs root (a network namespace), Xvfb, trayer, iproute2 and python3. Builds the program when it
# is missing. The namespace, Xvfb, trayer, the sender and the program go away however it ends.
set -euo pipefail
# check_run, stop_pid, pause and cpu_ns.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

duration=${1:-60}
rounds=${ROUNDS:-2}
warmup=${WARMUP:-8}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD:-$root/build-bench}

check_run "$duration" "tray.sh makes a network namespace"
for tool in ip Xvfb trayer python3 cmake; do
  command -v "$tool" >/dev/null || { echo "tray.sh needs $tool" >&2; exit 1; }
done
if [ ! -x "$build/window/brisvale" ]; then
  echo "Building the release program in $build ..." >&2
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --parallel 2 --target brisvale >/dev/null
fi
program=$build/window/brisvale

namespace=brisvale-tray-$$
scratch=$(mktemp -d)
xvfb_pid=""
tray_pid=""
sender_pid=""
program_pid=""
sleeper=""


cleanup() {
  trap - EXIT INT TERM
  [ -z "$sleeper" ] || kill "$sleeper" 2>/dev/null || true
  stop_pid "$program_pid"
  stop_pid "$tray_pid"
  stop_pid "$sender_pid"
  stop_pid "$xvfb_pid"
  ip netns del "$namespace" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mkfifo "$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
exec {display_fd}<"$scratch/display"
read -r -t 10 -u "$display_fd" display || true
exec {display_fd}<&-
[ -n "$display" ] || { echo "Xvfb did not start" >&2; cat "$scratch/xvfb.log" >&2; exit 1; }
export DISPLAY=:$display

ip netns add "$namespace"
{
  echo "link set lo up"
  for i in $(seq 0 9); do
    echo "link add a$i type veth peer name b$i"
    echo "link set a$i up"
    echo "link set b$i up"
  done
} | ip -n "$namespace" -batch -
count=$(ip -n "$namespace" -o link show | wc -l)

ip netns exec "$namespace" python3 -c '
import random, socket, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
r = random.Random(7)
data = bytes(1000)
while True:
    for _ in range(r.randint(4, 60)):
        s.sendto(data, ("127.0.0.1", 9))
    time.sleep(0.1)
' &
sender_pid=$!

# One run: the program for the warm-up and the measured window; prints "program_ms tray_ms".
run() {
  local mode=$1 home=$scratch/$mode-$2
  mkdir -p "$home/run" "$home/data" "$home/config"
  chmod 700 "$home/run"
  if [ "$mode" = trayer ]; then
    trayer >/dev/null 2>&1 &
    tray_pid=$!
    pause 1
  fi
  ip netns exec "$namespace" env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb \
    XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
    DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent "$program" 2>/dev/null &
  program_pid=$!
  pause "$warmup"
  local p0 t0=0 p1 t1=0
  p0=$(cpu_ns "$program_pid")
  [ -z "$tray_pid" ] || t0=$(cpu_ns "$tray_pid")
  pause "$duration"
  p1=$(cpu_ns "$program_pid")
  [ -z "$tray_pid" ] || t1=$(cpu_ns "$tray_pid")
  stop_pid "$program_pid"; program_pid=""
  stop_pid "$tray_pid"; tray_pid=""
  awk -v p=$(( p1 - p0 )) -v t=$(( t1 - t0 )) -v d="$duration" \
    'BEGIN { printf "%.3f %.3f\n", p / 1e6 / d, t / 1e6 / d }'
}

echo "$count interfaces, $duration s a run, $rounds rounds; CPU ms per second"
printf '%-8s %-6s %10s %10s\n' round mode program trayer
none_sum=0
tray_sum=0
trayer_sum=0
for round in $(seq "$rounds"); do
  for mode in none trayer; do
    read -r p t < <(run "$mode" "$round")
    printf '%-8s %-6s %10s %10s\n' "$round" "$mode" "$p" "$t"
    if [ "$mode" = none ]; then
      none_sum=$(awk -v a="$none_sum" -v b="$p" 'BEGIN { print a + b }')
    else
      tray_sum=$(awk -v a="$tray_sum" -v b="$p" 'BEGIN { print a + b }')
      trayer_sum=$(awk -v a="$trayer_sum" -v b="$t" 'BEGIN { print a + b }')
    fi
  done
done
awk -v n="$none_sum" -v t="$tray_sum" -v h="$trayer_sum" -v r="$rounds" 'BEGIN {
  printf "mean: without tray %.3f, with tray %.3f (trayer %.3f); with/without %.2fx\n",
         n / r, t / r, h / r, t / n }'
