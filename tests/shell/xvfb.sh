#!/usr/bin/env bash
# Runs a command under a virtual X server of its own: xvfb.sh "<server options>" <command> [args]
# and ends with the command's status.
# Two faults of xvfb-run made the program abort at start, unable to connect:
# - the server reset itself each time its last client left (the tests' xdotool calls), and a
#   client that connected during the reset was dropped: -noreset;
# - its free-display search looks only for lock files in this /tmp, so a server still shutting
#   down, or one of another container on the same network (abstract sockets are shared there),
#   passed for free: the server picks its display itself (-displayfd), taking only a number whose
#   every socket it could open.
set -euo pipefail
server_args=$1
shift
dir=$(mktemp -d "${TMPDIR:-/tmp}/ideora-xvfb.XXXXXX")
xvfb_pid=""
stop() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap stop EXIT
trap 'exit 143' TERM INT

cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
# The server takes every cookie of its file whatever display the entry names.
xauth -q -f "$dir/auth" add :0 . "$cookie" 2>/dev/null
# shellcheck disable=SC2086  # the server options are words
Xvfb -displayfd 3 -auth "$dir/auth" -nolisten tcp -noreset $server_args 3>"$dir/display" \
  >"$dir/server.log" 2>&1 &
xvfb_pid=$!
# The number is written once the server takes connections.
display=""
for _ in $(seq 1 300); do
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    cat "$dir/server.log" >&2
    echo "xvfb.sh: the virtual X server did not start" >&2
    exit 1
  fi
  read -r display <"$dir/display" 2>/dev/null || true
  [ -n "$display" ] && break
  sleep 0.1
done
if [ -z "$display" ]; then
  cat "$dir/server.log" >&2
  echo "xvfb.sh: the virtual X server named no display within 30 s" >&2
  exit 1
fi
xauth -q -f "$dir/auth" add ":$display" . "$cookie"
status=0
DISPLAY=":$display" XAUTHORITY="$dir/auth" "$@" || status=$?
if [ "$status" -ne 0 ] && [ -s "$dir/server.log" ]; then
  echo "xvfb.sh: what the server of display :$display said:" >&2
  cat "$dir/server.log" >&2
fi
exit "$status"
