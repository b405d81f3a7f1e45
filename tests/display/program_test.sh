#!/usr/bin/env bash
# The program in a real window: copied into a fresh directory it shows its
# main window at the form's size, writes the resume choice into Record.ini
# beside itself when the checkbox is clicked, and ends with code 0 when its
# main window is closed through the window manager's protocol.
# Usage: program_test.sh KORVANE-BINARY WM-CLOSE-HELPER
set -uo pipefail
program="$1"
closer="$2"

work="$(mktemp -d)"
pid=""
cleanup() {
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && kill "$pid"
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  echo "--- program output:"
  cat "$work/out.txt" 2>/dev/null
  exit 1
}

# A local port nothing listens on: the program must not reach any site.
port=""
for _ in $(seq 50); do
  candidate=$((20000 + RANDOM % 40000))
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port=$candidate; break; fi
done
[ -n "$port" ] || fail "no unused local port found"

mkdir -p "$work/app" "$work/data"
cp "$program" "$work/app/korvane"
export KORVANE_DATA="$work/data" KORVANE_SITE="http://127.0.0.1:$port/" KORVANE_AUDIO=null NO_AT_BRIDGE=1
"$work/app/korvane" >"$work/out.txt" 2>&1 &
pid=$!

# By class: without a locale Xlib knows, GTK leaves a Chinese title out of
# WM_NAME, which `xdotool search --name` reads; the title is checked below.
wid="$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" --classname '^korvane$' | head -n 1)"
[ -n "$wid" ] || fail "the main window did not appear"
title="$(xdotool getwindowname "$wid")"
[[ "$title" == Korvane听书* ]] || fail "the window's title is \"$title\""

# The form's size is the outer size: the window plus any frame a window
# manager draws (none under a bare X server).
info="$(xwininfo -id "$wid")"
width="$(sed -n 's/^ *Width: //p' <<<"$info")"
height="$(sed -n 's/^ *Height: //p' <<<"$info")"
read -r fl fr ft fb < <(xprop -id "$wid" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ',' ; echo "")
outer_w=$((width + ${fl:-0} + ${fr:-0}))
outer_h=$((height + ${ft:-0} + ${fb:-0}))
[ "$outer_w" = 576 ] && [ "$outer_h" = 480 ] || fail "main window is ${outer_w}x${outer_h} (inner ${width}x${height}), not 576x480"

# Something is drawn: the window's area of the screen has many colours.
left="$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")"
top="$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")"
sleep 1
import -window root "$work/shot.png" || fail "no screenshot"
colours="$(convert "$work/shot.png" -crop "${width}x${height}+${left}+${top}" +repage -format '%k' info:)"
[ "$colours" -gt 16 ] || fail "the window looks blank ($colours colours)"

# 选择框1: container 外形框2 at 6,7 plus the checkbox at 346,8, 208x25.
xdotool mousemove --window "$wid" $((6 + 346 + 12)) $((7 + 8 + 12)) click 1
want="$(printf '\xd0\xf8\xb2\xa5=\xd5\xe6')"  # 续播=真 in GBK
found=""
for _ in $(seq 50); do
  if [ -f "$work/app/Record.ini" ] && LC_ALL=C grep -qF "$want" "$work/app/Record.ini"; then found=1; break; fi
  sleep 0.2
done
if [ -z "$found" ]; then
  echo "--- Record.ini:"; LC_ALL=C od -c "$work/app/Record.ini" 2>/dev/null | head -20
  fail "Record.ini beside the program does not hold 续播=真 after the click"
fi

"$closer" "$wid" || fail "could not send the close request"
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$pid" 2>/dev/null && fail "the program did not end after its main window was closed"
wait "$pid"
code=$?
pid=""
[ "$code" = 0 ] || fail "the program ended with code $code"

if grep -Ei 'assert|critical|warning' "$work/out.txt"; then fail "warnings in the program's output"; fi
echo "PASS"
