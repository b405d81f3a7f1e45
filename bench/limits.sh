#!/usr/bin/env bash
# The longest freeze and the peak memory of the program while it loads a huge
# list page, chapter page and web page (default 100 MB each; sizes in MB as
# arguments), each in a fresh process in real windows under Xvfb, from a
# loopback server that generates the pages as it sends them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${KORVANE_BUILD:-$root/build}"
probe="$build/bench/korvane_limits_probe"
[ -x "$probe" ] || { echo "limits.sh: $probe is missing: run scripts/build first" >&2; exit 1; }
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100)

work="$(mktemp -d)"
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
"$probe" serve >"$work/port" &
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
url="http://127.0.0.1:$(head -1 "$work/port")/"

for mb in "${sizes[@]}"; do
  for kind in list chapter web; do
    # Each run beside its own Record.ini and data root.
    dir="$work/$kind$mb"
    mkdir -p "$dir/data"
    cp "$probe" "$dir/"
    result="$(cd "$dir" && KORVANE_DATA="$dir/data" KORVANE_AUDIO=null ./korvane_limits_probe "$kind" "$url" "$mb" 2>/dev/null | tail -1)"
    echo "$kind page $mb MB: $result"
  done
done
