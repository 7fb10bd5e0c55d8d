#!/usr/bin/env bash
# Starts the real program under a virtual X server and drives it with key events: a new map,
# Save As with a typed name, quit, start again, open the saved file from the File menu.
set -euo pipefail
ideora="$1"
work="$2"
rm -rf "$work" && mkdir -p "$work/home/config" "$work/home/runtime"
chmod 700 "$work/home/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$work/home/runtime"
unset QT_QPA_PLATFORM
export IDEORA_NO_STARTUP_SCREEN=1  # no start-up screen waiting for a click
exec "$(dirname "$0")/xvfb.sh" "-screen 0 1280x800x24" "$(dirname "$0")/x11_steps.sh" "$ideora" "$work"
