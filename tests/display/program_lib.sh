# Shared by the scripts that run the real program against the stand-in site.
# Source it after setting `program` and `site`; it makes the scratch folder
# $work, ends what it started on exit, and offers:
#   fail MESSAGE        prints the site's requests and the program's output, exits 1
#   start_site [ARG...] the stand-in site on a free local port (extra arguments
#                       passed on); sets $port, $root and $site_pid
#   site_log            the site's requests so far, one target a line
#   start_program       a copy of the program in $work/app (Record.ini lands
#                       beside it), started on the site; sets $pid

work="$(mktemp -d)"
pid=""
site_pid=""
port=""
cleanup() {
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null && kill "$pid"
  [ -n "$site_pid" ] && kill -0 "$site_pid" 2>/dev/null && kill "$site_pid"
  rm -rf "$work"
}
trap cleanup EXIT

site_log() {
  [ -n "$port" ] || return 0
  curl -s "http://127.0.0.1:$port/__log"
}

fail() {
  echo "FAIL: $*"
  echo "--- site requests:"; site_log
  echo "--- program output:"; cat "$work/out.txt" 2>/dev/null
  exit 1
}

# The site refuses a port that is taken, so another is tried.
start_site() {
  local candidate
  for _ in $(seq 20); do
    candidate=$((20000 + RANDOM % 40000))
    "$site" --port "$candidate" "$@" >"$work/site.txt" 2>&1 &
    site_pid=$!
    for _ in $(seq 50); do
      grep -q listening "$work/site.txt" && break
      kill -0 "$site_pid" 2>/dev/null || break
      sleep 0.1
    done
    if grep -q listening "$work/site.txt"; then
      port=$candidate
      root="http://127.0.0.1:$port/"
      return 0
    fi
    kill "$site_pid" 2>/dev/null
    wait "$site_pid" 2>/dev/null
    site_pid=""
  done
  fail "the stand-in site did not start"
}

start_program() {
  mkdir -p "$work/app" "$work/data"
  cp "$program" "$work/app/korvane"
  export KORVANE_DATA="$work/data" KORVANE_SITE="$root" KORVANE_AUDIO=null NO_AT_BRIDGE=1
  "$work/app/korvane" >"$work/out.txt" 2>&1 &
  pid=$!
}
