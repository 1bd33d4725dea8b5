#!/usr/bin/env bash
# The program at scale: for 21, 201 and 2,001 interfaces (the loopback and veth pairs in a network
# namespace made for the run) it runs the release build of the program under Xvfb, on its traffic
# page, and beside it, in the same namespace, a bare loop doing one rtnetlink link dump a second
# and the toolkit's floor, a Qt window that repaints one line edit a second and does nothing else.
# After a warm-up it measures all three over the same window of wall time and prints a table of CPU
# milliseconds per second, the program's ratios to the loop and to the floor, its peak resident
# memory and the CPU time of its first poll cycle.
#
# Usage: sudo bench/scale.sh [seconds]     (measured window per size, default 60)
# Environment: SIZES="21 201 2001", WARMUP=8 (seconds), BUILD=<build folder> (default build-bench),
#              ADDRESSES=1 gives every veth end an IPv4 address of its own,
#              PAGE=graph measures with the graph page on show (the next page, through Ctrl+Tab).
# Needs root (network namespaces), Xvfb and iproute2, and xdotool for PAGE=graph. Builds what it
# runs when it is missing.
# Namespaces, Xvfb, the program and the loop go away however the script ends.
set -euo pipefail
# check_run, stop_pid, pause and cpu_ns.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

duration=${1:-60}
sizes=${SIZES:-21 201 2001}
warmup=${WARMUP:-8}
addresses=${ADDRESSES:-0}
page=${PAGE:-traffic}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD:-$root/build-bench}

check_run "$duration" "scale.sh makes network namespaces"
case $page in
  traffic | graph) ;;
  *) echo "PAGE is traffic or graph" >&2; exit 2 ;;
esac
tools="ip Xvfb cmake"
[ "$page" = traffic ] || tools+=" xdotool"
for tool in $tools; do
  command -v "$tool" >/dev/null || { echo "scale.sh needs $tool" >&2; exit 1; }
done

if [ ! -x "$build/window/brisvale" ] || [ ! -x "$build/bench/bare_dump_loop" ] ||
  [ ! -x "$build/bench/toolkit_floor" ]; then
  echo "Building the release program, the bare loop and the toolkit's floor in $build ..." >&2
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" --parallel 2 --target brisvale bare_dump_loop toolkit_floor >/dev/null
fi
program=$build/window/brisvale
loop=$build/bench/bare_dump_loop
floor=$build/bench/toolkit_floor

namespace=""
sleeper=""
xvfb_pid=""
program_pid=""
loop_pid=""
floor_pid=""
scratch=$(mktemp -d)


stop_size() {
  stop_pid "$program_pid"; program_pid=""
  stop_pid "$loop_pid"; loop_pid=""
  stop_pid "$floor_pid"; floor_pid=""
  if [ -n "$namespace" ]; then
    ip netns del "$namespace" 2>/dev/null || true
    namespace=""
  fi
}

cleanup() {
  trap - EXIT INT TERM
  [ -z "$sleeper" ] || kill "$sleeper" 2>/dev/null || true
  stop_size
  stop_pid "$xvfb_pid"
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

ticks=$(getconf CLK_TCK)

# utime + stime of the whole process, in clock ticks.
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat")
  stat=${stat##*) }  # the fields after the command name, which may hold blanks
  read -r -a fields <<<"$stat"
  echo $(( fields[11] + fields[12] ))
}

# The program's CPU time every 20 ms until the given time, as lines of "wall µs, CPU ns".
sample_cpu() {
  local pid=$1 until=$2 out=$3 now
  : >"$out"
  while now=${EPOCHREALTIME/./}; [ "$now" -lt "$until" ]; do
    echo "$now $(cpu_ns "$pid")" >>"$out"
    sleep 0.02 &
    sleeper=$!
    wait "$sleeper"
    sleeper=""
  done
}

# The CPU ms of the first poll cycle, from those samples: start-up ends at the first quiet
# stretch (less than 1 ms of CPU in 300 ms); the first cycle is everything from there up to the
# next quiet stretch after the CPU time grew again (the timer's first tick, the cycle that
# makes every record and tab, and the painting it causes).
first_cycle_ms() {
  awk 'function quiet(i,   k) {
         for (k = i; k <= n && t[k] - t[i] < 300000; k++) {}
         return k <= n && c[k] - c[i] < 1e6
       }
       { n++; t[n] = $1; c[n] = $2 }
       END {
         for (s = 1; s <= n && !quiet(s); s++) {}
         for (b = s; b <= n && c[b] - c[s] < 1e6; b++) {}
         for (e = b; e <= n && !quiet(e); e++) {}
         if (e > n) print "-"; else printf "%.0f\n", (c[e] - c[s]) / 1e6
       }' "$1"
}

hwm_kb() {
  awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"
}

alive() {
  kill -0 "$1" 2>/dev/null && [ "$(cat "/proc/$1/comm" 2>/dev/null)" = "$2" ]
}

all_alive() {
  alive "$program_pid" brisvale && alive "$loop_pid" bare_dump_loop && alive "$floor_pid" toolkit_floor
}

# One X server for all sizes, on a display number it picks itself.
mkfifo "$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
display=""
exec {display_fd}<"$scratch/display"
read -r -t 10 -u "$display_fd" display || true
exec {display_fd}<&-
if [ -z "$display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$scratch/xvfb.log" >&2
  exit 1
fi
export DISPLAY=:$display

results=()
for n in $sizes; do
  pairs=$(( (n - 1) / 2 ))
  namespace=brisvale-scale-$$-$n
  ip netns add "$namespace"
  {
    echo "link set lo up"
    for ((i = 0; i < pairs; i++)); do
      echo "link add a$i type veth peer name b$i"
    done
    for ((i = 0; i < pairs; i++)); do
      echo "link set a$i up"
      echo "link set b$i up"
    done
    if [ "$addresses" = 1 ]; then
      for ((i = 0; i < pairs; i++)); do
        echo "address add 10.$(( i / 256 )).$(( i % 256 )).1/32 dev a$i"
        echo "address add 10.$(( 128 + i / 256 )).$(( i % 256 )).1/32 dev b$i"
      done
    fi
  } >"$scratch/batch"
  ip -n "$namespace" -batch "$scratch/batch"
  made=$(ip -n "$namespace" -o link show | wc -l)

  # `ip netns exec` and `env` replace themselves, so these are the pids of the three programs.
  # A traffic history of its own for each size: one kept between runs would hold every veth end
  # that earlier runs made, each under a hardware address of its own, and the program reads them all.
  mkdir -p "$scratch/data-$n"
  ip netns exec "$namespace" env QT_QPA_PLATFORM=xcb DISPLAY="$DISPLAY" \
    XDG_DATA_HOME="$scratch/data-$n" "$program" >"$scratch/program.log" 2>&1 &
  program_pid=$!
  ip netns exec "$namespace" "$loop" >"$scratch/loop.log" 2>&1 &
  loop_pid=$!
  ip netns exec "$namespace" env QT_QPA_PLATFORM=xcb DISPLAY="$DISPLAY" "$floor" \
    >"$scratch/floor.log" 2>&1 &
  floor_pid=$!

  sample_cpu "$program_pid" $(( ${EPOCHREALTIME/./} + warmup * 1000000 )) "$scratch/samples"
  first_ms=$(first_cycle_ms "$scratch/samples")
  if [ "$page" = graph ]; then
    window=""
    for _ in $(seq 100); do
      window=$(xdotool search --onlyvisible --pid "$program_pid" --name '^Brisvale$' 2>/dev/null | head -n 1) \
        && [ -n "$window" ] && break
      sleep 0.1
    done
    [ -n "$window" ] || { echo "At $n interfaces the window did not show" >&2; exit 1; }
    # The page control goes to its next page, the graph page, once the window has settled.
    pause 1
    xdotool windowfocus "$window" 2>/dev/null
    xdotool key --window "$window" ctrl+Tab 2>/dev/null
    pause 2
  fi
  if ! all_alive; then
    echo "At $n interfaces the program, the loop or the floor did not keep running:" >&2
    cat "$scratch/program.log" "$scratch/loop.log" "$scratch/floor.log" >&2
    exit 1
  fi

  # Everything before the window: start-up, the first cycle that makes every record and tab,
  # and a few steady cycles.
  warm_ns=$(cpu_ns "$program_pid")
  p_ticks0=$(cpu_ticks "$program_pid"); l_ticks0=$(cpu_ticks "$loop_pid"); x_ticks0=$(cpu_ticks "$xvfb_pid")
  p_ns0=$(cpu_ns "$program_pid"); l_ns0=$(cpu_ns "$loop_pid"); f_ns0=$(cpu_ns "$floor_pid")
  start_ns=$(date +%s%N)
  pause "$duration"
  p_ticks1=$(cpu_ticks "$program_pid"); l_ticks1=$(cpu_ticks "$loop_pid"); x_ticks1=$(cpu_ticks "$xvfb_pid")
  p_ns1=$(cpu_ns "$program_pid"); l_ns1=$(cpu_ns "$loop_pid"); f_ns1=$(cpu_ns "$floor_pid")
  end_ns=$(date +%s%N)
  if ! all_alive; then
    echo "At $n interfaces the program, the loop or the floor ended during the measurement" >&2
    exit 1
  fi
  hwm=$(hwm_kb "$program_pid")

  results+=("$(awk -v n="$made" -v pt=$(( p_ticks1 - p_ticks0 )) -v lt=$(( l_ticks1 - l_ticks0 )) \
    -v xt=$(( x_ticks1 - x_ticks0 )) -v pns=$(( p_ns1 - p_ns0 )) -v lns=$(( l_ns1 - l_ns0 )) \
    -v fns=$(( f_ns1 - f_ns0 )) \
    -v wall=$(( end_ns - start_ns )) -v hz="$ticks" -v hwm="$hwm" -v warm="$warm_ns" -v first="$first_ms" 'BEGIN {
      s = wall / 1e9
      p = pt * 1000 / hz / s; l = lt * 1000 / hz / s; x = xt * 1000 / hz / s
      pf = pns / 1e6 / s; lf = lns / 1e6 / s; ff = fns / 1e6 / s
      ratio = lf > 0 ? sprintf("%.2f", pf / lf) : "-"
      floor_ratio = ff > 0 ? sprintf("%.2f", pf / ff) : "-"
      printf "%6d %12.2f %12.2f %12.3f %12.3f %7s %12.3f %11s %10.2f %11.1f %10.0f %12s\n", n, p, l, pf, lf, ratio, ff, floor_ratio, x, hwm / 1024, warm / 1e6, first
    }')")
  stop_size
done

echo "Measured window: ${duration} s per size after ${warmup} s of warm-up, the $page page on show; CPU in ms"
echo "per second of wall time."
echo "ticks: utime+stime from /proc/<pid>/stat (resolution $(( 1000 / ticks )) ms); sched: every thread's"
echo "run time from /proc/<pid>/task/*/schedstat (ns); ratio = program / loop (sched); floor: a Qt"
echo "window repainting one line edit a second (sched), and the program's ratio to it; Xvfb drawing"
echo "for the program and the floor is not in their figures and is shown apart. warm-up: the program's CPU ms before"
echo "the window (start-up, the first cycle that makes every record and tab, a few steady cycles);"
echo "first cycle: the program's CPU ms from the end of start-up to the quiet after its first cycle."
printf "%6s %12s %12s %12s %12s %7s %12s %11s %10s %11s %10s %12s\n" \
  "N" "prog ticks" "loop ticks" "prog sched" "loop sched" "ratio" "floor sched" "prog/floor" "Xvfb" "prog RSS MB" "warm-up" "1st cycle ms"
for line in "${results[@]}"; do
  echo "$line"
done
