#!/usr/bin/env bash
# The program in real windows against the stand-in site: the search opens the
# three-page book 蜀山, and 下一页 clicked twice in quick succession (the second
# click reaching the program while the first page load runs) leaves exactly
# page 3's chapters in the list, under the counter that a plain load of page
# 3 shows.
# Usage: chapter_pages_test.sh KORVANE-BINARY SITE-BINARY
set -uo pipefail
program="$1"
site="$2"

source "$(dirname "$0")/program_lib.sh"
start_site
# Waits until the site has served `target` at least `count` times.
served() {
  local target="$1" count="${2:-1}"
  for _ in $(seq 150); do
    [ "$(site_log | grep -cxF "$target")" -ge "$count" ] && return 0
    sleep 0.1
  done
  return 1
}
viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
# A chapter-page load shows the main window and hides it when it ends.
load_ended() {
  for _ in $(seq 150); do
    viewable "$main" || return 0
    sleep 0.1
  done
  return 1
}
# The player window's page counter as drawn on the screen.
counter_shot() {
  local info left top
  info="$(xwininfo -id "$player")"
  left="$(sed -n 's/^ *Absolute upper-left X: *//p' <<<"$info")"
  top="$(sed -n 's/^ *Absolute upper-left Y: *//p' <<<"$info")"
  sleep 0.5  # let the label repaint
  import -window root "$work/screen.png" || fail "no screenshot"
  # 标签2: at 6,232 in 外形框1, which stands at 8,0; 226x16.
  convert "$work/screen.png" -crop "226x16+$((left + 14))+$((top + 232))" +repage "$1" || fail "no crop"
}

start_program

main="$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" --classname '^korvane$' | head -n 1)"
[ -n "$main" ] || fail "the main window did not appear"
sleep 2  # the fade-in

# 搜书 (按钮2 at 472,12 in 分组框1, which stands at 5,300): the search finds
# 蜀山 on page 2 of its category and opens it.
xdotool mousemove --window "$main" $((5 + 472 + 40)) $((300 + 12 + 12)) click 1
served /Book/p0025.Html || fail "the book's first chapter page was never asked for"
load_ended || fail "the first chapter page load did not end"
player=""
for _ in $(seq 50); do
  player="$(xdotool search --onlyvisible --pid "$pid" --classname '^korvane$' | grep -vx "$main" | head -n 1)"
  [ -n "$player" ] && break
  sleep 0.1
done
[ -n "$player" ] || fail "the player window did not appear"

# 下一页 (134,72 in 外形框1 at 8,0; 90x24), clicked twice while the program
# is held, so that both clicks wait in its queue and the second one is taken
# from there while the first one's page load runs.
kill -STOP "$pid"
xdotool mousemove --window "$player" $((8 + 134 + 45)) $((72 + 12)) click --repeat 2 --delay 500 1
kill -CONT "$pid"
served /Book/p0025-2.Html || fail "page 3 was never asked for"
load_ended || fail "the page loads did not end"
[ "$(site_log | grep -c '^/Book/p0025-1\.Html$')" = 1 ] || fail "page 2 was not asked for once"
counter_shot "$work/twice.png"

# What the list holds: a double-click on its first item builds the playlist
# from that item to the last, one media lookup per item, in list order.
before="$(site_log | grep -c '^/ylurl\.aspx')"
xdotool mousemove --window "$player" $((16 + 30)) $((8 + 40)) click --repeat 2 --delay 100 1
# The build has ended when the lookups stop coming.
seen=-1
for _ in $(seq 100); do
  sleep 0.5
  now="$(site_log | grep -c '^/ylurl\.aspx')"
  [ "$now" -gt "$before" ] && [ "$now" = "$seen" ] && break
  seen="$now"
done
chapters="$(site_log | grep '^/ylurl\.aspx' | tail -n +$((before + 1)) | sed -n 's/.*&n=//p' | tr '\n' ' ')"
read -r -a got <<<"$chapters"
[ "${#got[@]}" -gt 0 ] || fail "the double-click on the list looked nothing up"
first="${got[0]}"
[ "$first" -ge 81 ] && [ "$first" -le 90 ] || fail "the first item clicked is chapter $first, not one of page 3's first"
want="$(seq "$first" 95 | tr '\n' ' ')"
[ "$chapters" = "$want" ] || fail "the list holds chapters $chapters, not $want"

# The same page by plain loads, one at a time: 首页, then 尾页.
xdotool mousemove --window "$player" $((8 + 134 + 45)) $((8 + 12)) click 1
served /Book/p0025.Html 2 || fail "首页 loaded nothing"
load_ended || fail "the first-page load did not end"
xdotool mousemove --window "$player" $((8 + 134 + 45)) $((104 + 12)) click 1
served /Book/p0025-2.Html 2 || fail "尾页 loaded nothing"
load_ended || fail "the last-page load did not end"
counter_shot "$work/plain.png"
colours="$(convert "$work/plain.png" -format '%k' info:)"
[ "$colours" -gt 2 ] || fail "the page counter shows no text ($colours colours)"
differing="$(compare -metric AE "$work/twice.png" "$work/plain.png" null: 2>&1)"
[ "$differing" = 0 ] || fail "the counter after the double click differs from page 3's ($differing pixels)"
echo "PASS"
