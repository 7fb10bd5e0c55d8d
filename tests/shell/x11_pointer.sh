#!/usr/bin/env bash
# Starts the real program under a virtual X server and uses the mouse as a quick hand does: a
# click right after one jump of the pointer selects the topic under it, and a dragged topic's
# preview is drawn where the pointer is, with no trail behind it.
set -euo pipefail
ideora="$1"
work="$2"
rm -rf "$work" && mkdir -p "$work/home/config" "$work/home/runtime"
chmod 700 "$work/home/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$work/home/runtime"
unset QT_QPA_PLATFORM
exec "$(dirname "$0")/xvfb.sh" "-screen 0 1280x800x24" "$(dirname "$0")/x11_pointer_steps.sh" "$ideora" "$work"
