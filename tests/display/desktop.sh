#!/usr/bin/env bash
# Runs a test program on an X display of its own with the desktop pieces it
# needs: a window manager (openbox), a system tray (trayer) and a compositing
# manager (xcompmgr), each named on the command line. The program is copied
# into a fresh directory first, since the program under test writes beside
# itself. Every process started here is ended by its process id.
# Usage: desktop.sh PROGRAM [wm] [tray] [compositor] [-- PROGRAM-ARGS...]
set -uo pipefail
program="$1"
shift
pieces=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do pieces+=("$1"); shift; done
[ "${1:-}" = "--" ] && shift

work="$(mktemp -d)"
pids=()
cleanup() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
display=""
for _ in $(seq 300); do
  display="$(head -n 1 "$work/display" 2>/dev/null)"
  [ -n "$display" ] && break
  kill -0 "${pids[0]}" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$display" ]; then
  echo "desktop: Xvfb did not start"; cat "$work/xvfb.log"; exit 1
fi
export DISPLAY=":$display"
unset XAUTHORITY WAYLAND_DISPLAY

owners=()
for piece in "${pieces[@]}"; do
  case "$piece" in
    wm) openbox --sm-disable >"$work/openbox.log" 2>&1 & pids+=($!); owners+=(WM_S0) ;;
    tray) trayer --edge bottom --align right --widthtype request --height 32 --SetDockType true \
            >"$work/trayer.log" 2>&1 & pids+=($!); owners+=(_NET_SYSTEM_TRAY_S0) ;;
    compositor) xcompmgr >"$work/xcompmgr.log" 2>&1 & pids+=($!); owners+=(_NET_WM_CM_S0) ;;
    *) echo "desktop: unknown piece $piece"; exit 2 ;;
  esac
done

mkdir -p "$work/app"
cp "$program" "$work/app/"
# The program waits for the pieces' selections itself before it starts.
KORVANE_DESKTOP_OWNERS="${owners[*]}" "$work/app/$(basename "$program")" "$@"
code=$?
if [ "$code" != 0 ]; then
  for log in "$work"/*.log; do [ -s "$log" ] && { echo "--- $(basename "$log"):"; tail -n 20 "$log"; }; done
fi
exit "$code"
