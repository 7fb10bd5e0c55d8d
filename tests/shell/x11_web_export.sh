#!/usr/bin/env bash
# The web exports in the real program under a virtual X server, driven by key events: File >
# Export > Web Page > Map View... and Outline View..., their options and result dialogs.
set -euo pipefail
ideora="$1"
work="$2"
rm -rf "$work" && mkdir -p "$work/home/config" "$work/home/runtime" "$work/site"
chmod 700 "$work/home/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$work/home/runtime"
unset QT_QPA_PLATFORM
export IDEORA_NO_STARTUP_SCREEN=1  # no start-up screen waiting for a click
exec "$(dirname "$0")/xvfb.sh" "-screen 0 1280x800x24" "$(dirname "$0")/x11_web_export_steps.sh" "$ideora" "$work"
