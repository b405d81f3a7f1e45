#!/usr/bin/env bash
# The program in real windows, on the stand-in site, resumes continuous play
# at the fourth-last chapter of chapter page 1 of a three-page book whose
# audio the site answers with 404. Watched for ten seconds after that audio
# was asked for: no later chapter's audio is asked for, no chapter page is
# loaded, and Record.ini keeps the chapter that failed.
# Usage: playback_failure_test.sh KORVANE-BINARY SITE-BINARY
set -uo pipefail
program="$1"
site="$2"

source "$(dirname "$0")/program_lib.sh"

failing=/audio/w0001-37.wav  # chapter 37 = index 36 of page 1, the fourth-last of its 40
start_site --not-found "$failing"

# The saved place: 玄幻小说 (index 0), list page 1, row 1 (长河战神记, 95
# chapters on pages of 40, 40 and 15), chapter page 1, chapter index 36,
# resume on. Record.ini is GBK.
mkdir -p "$work/app"
printf '[听小说]\r\n续播=真\r\n类别=0\r\n小说名=Book/w0001\r\n当前页面=1\r\n小说位置=1\r\n小说页数=1\r\n小说章节=36\r\n' |
  iconv -f UTF-8 -t GB18030 >"$work/app/Record.ini"
record_value() {  # KEY (UTF-8): its value in Record.ini
  iconv -f GB18030 -t UTF-8 "$work/app/Record.ini" | tr -d '\r' | sed -n "s/^$1=//p"
}

start_program

asked=""
for _ in $(seq 600); do
  if site_log | grep -qxF "$failing"; then asked=1; break; fi
  kill -0 "$pid" 2>/dev/null || fail "the program ended"
  sleep 0.1
done
[ -n "$asked" ] || fail "the saved chapter's audio was never asked for"
site_log | grep -qxF "/Book/w0001.Html" || fail "the saved book's chapter page was not loaded"
before="$(site_log | wc -l)"
cp "$work/app/Record.ini" "$work/record-then.ini"

# Watch: an advance on the failure would ask for chapter 38 at once and turn
# to page 2 within the ten seconds (three chapters of 3 s).
sleep 10
kill -0 "$pid" 2>/dev/null || fail "the program ended while playing"
later="$(site_log | tail -n +"$((before + 1))")"
if grep -E '^/audio/w0001-(3[89]|40)\.wav$|^/Book/w0001-' <<<"$(site_log)"; then
  fail "a later chapter's audio or another chapter page was asked for"
fi
[ -z "$later" ] || fail "the site was asked for more after the failure: $later"
cmp -s "$work/app/Record.ini" "$work/record-then.ini" || fail "Record.ini changed after the failure"
[ "$(record_value 小说章节)" = 36 ] || fail "Record.ini holds chapter $(record_value 小说章节), not 36"
[ "$(record_value 小说页数)" = 1 ] || fail "Record.ini holds chapter page $(record_value 小说页数), not 1"
echo "PASS"
