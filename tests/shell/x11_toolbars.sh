#!/usr/bin/env bash
# Starts the real program under a virtual X server with a new map and takes a picture of the
# main window with all its toolbars: x11_toolbars.sh <ideora> <work folder>.
set -euo pipefail
ideora="$1"
work="$2"
rm -rf "$work" && mkdir -p "$work/home/config" "$work/home/runtime"
chmod 700 "$work/home/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$work/home/runtime"
unset QT_QPA_PLATFORM
export IDEORA_NO_STARTUP_SCREEN=1  # the start-up screen would cover the toolbars
exec "$(dirname "$0")/xvfb.sh" "-screen 0 1280x900x24" bash -c '
  set -euo pipefail
  "$0" >"$1/run.log" 2>&1 &
  pid=$!
  id=""
  for _ in $(seq 1 200); do
    kill -0 $pid 2>/dev/null || break
    id=$(xdotool search --onlyvisible --name "Quorvane IDEORA 5" 2>/dev/null | head -1) || true
    [ -n "$id" ] && break
    sleep 0.1
  done
  if [ -z "$id" ]; then
    # What the program said tells why it never showed.
    echo "no main window" >&2
    status=0
    kill $pid 2>/dev/null || wait $pid || status=$?
    echo "the program ended with status $status" >&2
    cat "$1/run.log" >&2
    exit 1
  fi
  xdotool windowsize "$id" 1260 860
  sleep 1.5
  import -window root "$1/main-window-toolbars.png"
  kill $pid
  wait $pid 2>/dev/null || true
  test -s "$1/main-window-toolbars.png"
' "$ideora" "$work"
