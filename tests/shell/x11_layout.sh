#!/usr/bin/env bash
# Starts the real program under a virtual X server and makes topics grow as a user does, by a long
# typed text and by a larger font: the neighbours make room at once, no boxes overlap; and a save
# that fails says why.
set -euo pipefail
ideora="$1"
work="$2"
rm -rf "$work" && mkdir -p "$work/home/config" "$work/home/runtime"
chmod 700 "$work/home/runtime"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$work/home/runtime"
unset QT_QPA_PLATFORM
exec "$(dirname "$0")/xvfb.sh" "-screen 0 1280x800x24" "$(dirname "$0")/x11_layout_steps.sh" "$ideora" "$work"
