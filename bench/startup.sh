#!/usr/bin/env bash
# Start-up figures of the program in real windows, each the median of 5 runs:
# the time from launch until the main window is mapped, and the idle
# program's resident memory (VmRSS) 2 s after that. Runs under its own Xvfb
# when no display is set. The main window is only waited for to be mapped,
# not for any fade-in.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KORVANE_BUILD:-$root/build}"
program="$build/app/korvane"
runs=5

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
[ -x "$program" ] || { echo "startup.sh: $program is missing: run scripts/build first" >&2; exit 1; }

work="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }
now_ns() { date +%s%N; }

# A port nothing listens on: start-up must not depend on a site.
port=""
for _ in $(seq 50); do
  candidate=$((20000 + RANDOM % 40000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port=$candidate; break; fi
done

startups=()
memories=()
for run in $(seq "$runs"); do
  dir="$work/run$run"
  mkdir -p "$dir/app" "$dir/data"
  cp "$program" "$dir/app/korvane"
  start="$(now_ns)"
  KORVANE_DATA="$dir/data" KORVANE_SITE="http://127.0.0.1:${port:-9}/" KORVANE_AUDIO=null NO_AT_BRIDGE=1 \
    "$dir/app/korvane" >"$dir/out.txt" 2>&1 &
  pid=$!
  # `xdotool search --sync` polls only every half second: poll more often.
  mapped=""
  for _ in $(seq 3000); do
    if xdotool search --onlyvisible --pid "$pid" --classname '^korvane$' >/dev/null 2>&1; then mapped="$(now_ns)"; break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.005
  done
  [ -n "$mapped" ] || { echo "run $run: the main window never appeared"; cat "$dir/out.txt"; exit 1; }
  sleep 2
  rss="$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")"
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
  ms=$(( (mapped - start) / 1000000 ))
  startups+=("$ms")
  memories+=("$rss")
  echo "run $run: main window mapped after ${ms} ms, idle VmRSS ${rss} kB"
done

echo "launch to main window mapped: median $(median "${startups[@]}") ms over $runs runs"
echo "idle resident memory (VmRSS after 2 s): median $(median "${memories[@]}") kB over $runs runs"
