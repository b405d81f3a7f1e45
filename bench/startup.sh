#!/usr/bin/env bash
# Start-up of the program in real windows, measured against a floor: the
# toolkit alone showing the main window's controls (korvane_startup_floor,
# built from bench/). Runs alternate between the subjects, so that whatever
# else the machine does falls on all of them alike; each figure is the median
# over the runs, with the lowest and highest in brackets.
#
# Each subject runs in a directory of its own, started there once beforehand
# (not counted), as a listener starts it every day; STARTUP_FIRST=1 measures
# first starts in fresh directories instead. For each subject, from its launch:
#   map     launch until its main window is mapped (ms)
#   cpu     CPU time of all its threads until then (ms)
#   rss/pss resident and proportional memory at +5 s (kB)
#   libs    shared libraries mapped at +5 s (and whether libmpv or libcurl
#           is among them)
#   idle    CPU time between +5 s and +10 s (ms)
# then each program's ratios to the floor, and the time from a double-click
# on a chapter to the site's receiving that chapter's audio request.
#
# Usage: bench/startup.sh [RUNS]          RUNS start-ups per subject (default 5;
#                                         0 measures only the double-clicks)
# Environment:
#   KORVANE_BUILD    the build directory (default build/)
#   STARTUP_BEFORE   another build's korvane, measured alongside as "before"
#   STARTUP_FIRST    1: every start is a first start in a fresh directory
#   CLICK_RUNS       double-click runs per program (default 10; 0 skips them)
#   CLICK_PAUSE      seconds between the chapter list's arrival and the
#                    double-click, a listener's glance at the list (default 1)
# Runs under its own Xvfb when no display is set. The main window is only
# waited for to be mapped, not for any fade-in.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KORVANE_BUILD:-$root/build}"
runs="${1:-5}"
click_runs="${CLICK_RUNS:-10}"
click_pause="${CLICK_PAUSE:-1}"

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

names=(program floor)
binaries=("$build/app/korvane" "$build/bench/korvane_startup_floor")
if [ -n "${STARTUP_BEFORE:-}" ]; then
  names+=(before)
  binaries+=("$STARTUP_BEFORE")
fi
for b in "${binaries[@]}" "$build/site/korvane-site"; do
  [ -x "$b" ] || { echo "startup.sh: $b is missing: run scripts/build first" >&2; exit 1; }
done

work="$(mktemp -d)"
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null && wait "$p" 2>/dev/null; done
  rm -rf "$work"
  return 0
}
trap cleanup EXIT

now_ns() { date +%s%N; }
median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }
range() { printf '%s\n' "$@" | sort -n | sed -n '1p;$p' | paste -sd '-'; }
sleep_until() {  # ns timestamp
  local left=$(( ($1 - $(now_ns)) / 1000000 ))
  if [ "$left" -gt 0 ]; then sleep "$(printf '%d.%03d' $((left / 1000)) $((left % 1000)))"; fi
}
# CPU time of every thread of a process, in ms (threads that have ended are
# not counted: the program's run only short-lived ones).
cpu_ms() {
  local total=0 t
  for t in /proc/"$1"/task/*/schedstat; do
    { read -r ns _ <"$t"; } 2>/dev/null && total=$((total + ns))
  done
  echo $((total / 1000000))
}
free_port() {
  local candidate
  for _ in $(seq 50); do
    candidate=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then echo "$candidate"; return; fi
  done
  return 1
}
# Polls for a visible window of the process; `xdotool search --sync` polls
# only every half second.
wait_window() {  # pid, except-window -> window id
  local w
  for _ in $(seq 4000); do
    w="$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | grep -vx "${2:-none}" | head -n 1 || true)"
    [ -n "$w" ] && { echo "$w"; return 0; }
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.005
  done
  return 1
}

# Start-up figures: a port nothing listens on, as start-up needs no site.
port="$(free_port)"
declare -A map cpu rss pss libs idle
first="${STARTUP_FIRST:-0}"
[ "$runs" -gt 0 ] || first=1  # no start-ups at all
for run in $(seq $((first == 1 ? 1 : 0)) "$runs"); do
  count=${#names[@]}
  for k in $(seq 0 $((count - 1))); do
    i=$(( (k + run - 1 + count) % count ))  # each run starts with the next subject
    name="${names[$i]}"
    if [ "$first" = 1 ]; then dir="$work/$name-$run"; else dir="$work/$name"; fi
    if [ ! -d "$dir" ]; then
      mkdir -p "$dir/app" "$dir/data"
      cp "${binaries[$i]}" "$dir/app/"
    fi
    start="$(now_ns)"
    KORVANE_DATA="$dir/data" KORVANE_SITE="http://127.0.0.1:$port/" KORVANE_AUDIO=null NO_AT_BRIDGE=1 \
      "$dir/app/$(basename "${binaries[$i]}")" >"$dir/out.txt" 2>&1 &
    pid=$!
    pids=("$pid")
    wait_window "$pid" >/dev/null || { echo "$name run $run: no window appeared"; cat "$dir/out.txt"; exit 1; }
    mapped="$(now_ns)"
    c_map="$(cpu_ms "$pid")"
    if [ "$run" = 0 ]; then  # the start beforehand
      sleep 1
      kill "$pid" 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      pids=()
      continue
    fi
    sleep_until $((start + 5000000000))
    c5="$(cpu_ms "$pid")"
    r="$(awk '/^Rss:/ {print $2}' "/proc/$pid/smaps_rollup")"
    p="$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup")"
    l="$(awk '$6 ~ /\.so/ {print $6}' "/proc/$pid/maps" | sort -u | wc -l)"
    late="$(awk '$6 ~ /\/lib(mpv|curl)\.so/ {sub(/.*\//, "", $6); print $6}' "/proc/$pid/maps" | sort -u | paste -sd ',')"
    sleep_until $((start + 10000000000))
    c10="$(cpu_ms "$pid")"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pids=()
    ms=$(( (mapped - start) / 1000000 ))
    map[$name]+="$ms "; cpu[$name]+="$c_map "; rss[$name]+="$r "; pss[$name]+="$p "; libs[$name]+="$l "
    idle[$name]+="$((c10 - c5)) "
    printf '%-8s run %d: map %5d ms  cpu %4d ms  rss %6d kB  pss %6d kB  libs %3d  idle cpu %3d ms  mpv/curl mapped: %s\n' \
      "$name" "$run" "$ms" "$c_map" "$r" "$p" "$l" "$((c10 - c5))" "${late:-none}"
  done
done

if [ "$runs" -gt 0 ]; then
  echo
  [ "$first" = 1 ] && kind="first starts" || kind="later starts"
  echo "start-up ($kind), median (lowest-highest) over $runs alternating runs each:"
  printf '%-8s %-18s %-16s %-24s %-24s %-10s %s\n' subject "map (ms)" "cpu to map (ms)" "rss at +5 s (kB)" \
    "pss at +5 s (kB)" "libs" "cpu +5..+10 s (ms)"
  declare -A med
  for name in "${names[@]}"; do
    row=("$name")
    for metric in map cpu rss pss libs idle; do
      declare -n values="$metric"
      # shellcheck disable=SC2086
      set -- ${values[$name]}
      med[$name.$metric]="$(median "$@")"
      row+=("${med[$name.$metric]} ($(range "$@"))")
      unset -n values
    done
    printf '%-8s %-18s %-16s %-24s %-24s %-10s %s\n' "${row[@]}"
  done
  echo
  for name in "${names[@]}"; do
    [ "$name" = floor ] && continue
    line="$name / floor:"
    for metric in map cpu rss pss libs; do
      line+="  $metric $(awk -v a="${med[$name.$metric]}" -v b="${med[floor.$metric]}" 'BEGIN {printf "%.2f", b ? a / b : 0}')x"
    done
    echo "$line"
  done
fi

[ "$click_runs" -gt 0 ] || exit 0

# Double-click on a chapter until the site is asked for its audio: the site
# on a port of its own, category 玄幻小说 loaded, its first book opened, the
# first chapter double-clicked (continuous play on, as the window starts).
site_log() (  # port -> the site's request log
  { exec 3<>"/dev/tcp/127.0.0.1/$1"; } 2>/dev/null || exit 1
  printf 'GET /__log HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n' >&3
  cat <&3
)
wait_log() {  # port, pattern, tries of 5 ms
  for _ in $(seq "$3"); do
    site_log "$1" | grep -q "$2" && return 0
    sleep 0.005
  done
  return 1
}
# One double-click run of subject $i into $ms; false when a step did not
# happen (a port taken meanwhile, a click the window did not take).
click_run() {
  local dir="$work/click-${names[$i]}-$run-$attempt" sport spid pid main player asked clicked heard
  mkdir -p "$dir/app" "$dir/data"
  cp "${binaries[$i]}" "$dir/app/korvane"
  sport="$(free_port)"
  "$build/site/korvane-site" --port "$sport" >"$dir/site.txt" 2>&1 &
  spid=$!
  pids=("$spid")
  for _ in $(seq 500); do grep -q listening "$dir/site.txt" && break; sleep 0.01; done
  site_log "$sport" >/dev/null || { echo "site: $(cat "$dir/site.txt")"; return 1; }
  KORVANE_DATA="$dir/data" KORVANE_SITE="http://127.0.0.1:$sport/" KORVANE_AUDIO=null NO_AT_BRIDGE=1 \
    "$dir/app/korvane" >"$dir/out.txt" 2>&1 &
  pid=$!
  pids=("$spid" "$pid")
  main="$(wait_window "$pid")" || { echo "no main window"; return 1; }
  # 载入小说列表, again should a click land before the window takes input.
  asked=""
  for _ in 1 2 3; do
    xdotool mousemove 0 0 mousemove --window "$main" $((6 + 230 + 40)) $((7 + 10 + 8)) click 1
    wait_log "$sport" '^/0-w.html' 300 && { asked=1; break; }
  done
  [ -n "$asked" ] || { echo "the list was never asked for"; return 1; }
  sleep 1  # the grid fills
  xdotool mousemove --window "$main" $((4 + 60)) $((53 + 40)) click --repeat 2 --delay 60 1  # first book
  player="$(wait_window "$pid" "$main")" || { echo "no player window"; return 1; }
  wait_log "$sport" '^/Book/w0001.Html' 1000 || { echo "the chapter list was never asked for"; return 1; }
  sleep "$click_pause"
  clicked="$(now_ns)"
  xdotool mousemove --window "$player" $((16 + 30)) $((8 + 40)) click --repeat 2 --delay 60 1  # first chapter
  wait_log "$sport" '^/audio/w0001-1.wav' 4000 || { echo "the audio was never asked for"; return 1; }
  heard="$(now_ns)"
  ms=$(( (heard - clicked) / 1000000 ))
}

declare -A clicks
echo
for run in $(seq "$click_runs"); do
  for i in "${!names[@]}"; do
    name="${names[$i]}"
    [ "$name" = floor ] && continue
    for attempt in 1 2 3; do
      if click_run; then ok=1; else ok=""; fi
      for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
      pids=()
      [ -n "$ok" ] && break
      echo "$name click run $run: attempt $attempt failed"
    done
    [ -n "$ok" ] || { echo "$name click run $run: gave up"; exit 1; }
    clicks[$name]+="$ms "
    printf '%-8s click run %2d: double-click to audio request %5d ms\n' "$name" "$run" "$ms"
  done
done
echo
for name in "${names[@]}"; do
  [ "$name" = floor ] && continue
  # shellcheck disable=SC2086
  set -- ${clicks[$name]}
  echo "$name: double-click on a chapter to its audio request: median $(median "$@") ms ($(range "$@")) over $click_runs runs"
done
