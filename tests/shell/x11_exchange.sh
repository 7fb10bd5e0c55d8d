#!/usr/bin/env bash
# Starts the real program under a virtual X server and drives the exchange dialogs with key
# events: the task list in and out, the web export's upload, the notes for a player and the FTP
# client.
set -euo pipefail
ideora="$1"
work="$2"
rm -rf "$work" && mkdir -p "$work/home/config" "$work/home/runtime" "$work/site" "$work/notes"
chmod 700 "$work/home/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$work/home/runtime"
unset QT_QPA_PLATFORM
exec "$(dirname "$0")/xvfb.sh" "-screen 0 1280x800x24" "$(dirname "$0")/x11_exchange_steps.sh" "$ideora" "$work"
