#!/usr/bin/env bash
# The steps of x11_accents.sh, run inside the virtual X server.
set -euo pipefail
ideora="$1"
work="$2"
map="$work/accents.qvid"

# shellcheck source=tests/shell/x11_lib.sh
source "$(dirname "$0")/x11_lib.sh"

# Letters missing from the keyboard map are bound to free keys for the whole run. Left to itself,
# xdotool binds each such letter to a spare key just for its press and unbinds it right after; a
# busy program reads the new map only after the unbinding and gets a key without a letter, so the
# letter is lost (seen as "ét" for "été", the edit box showing "ét"). Bound here, every letter is a
# plain key of the map. The keys are bound through the core protocol, as xdotool does, and only
# while the program is connected: the server resets its map when its last client leaves.
bind_letters() {
  python3 - "$@" <<'PY' || fail "the letters could not be bound to keys"
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XStringToKeysym.restype = ctypes.c_ulong
x.XStringToKeysym.argtypes = [ctypes.c_char_p]
x.XDisplayKeycodes.argtypes = [ctypes.c_void_p] + [ctypes.POINTER(ctypes.c_int)] * 2
x.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
x.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                  ctypes.POINTER(ctypes.c_int)]
x.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                     ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x.XOpenDisplay(None)
if not display:
    sys.exit("no display")
low, high, per = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
x.XDisplayKeycodes(display, ctypes.byref(low), ctypes.byref(high))
count = high.value - low.value + 1
table = x.XGetKeyboardMapping(display, low.value, count, ctypes.byref(per))
# The lowest free key stays free: xdotool takes it for any letter still missing.
free = [low.value + i for i in range(count)
        if not any(table[i * per.value + j] for j in range(per.value))]
free = free[1:]
for name in sys.argv[1:]:
    sym = x.XStringToKeysym(name.encode())
    if not sym or not free:
        sys.exit("no key for " + name)
    # The same letter on both levels: a Shift left over from an earlier key changes nothing.
    pair = (ctypes.c_ulong * 2)(sym, sym)
    code = free.pop(0)
    x.XChangeKeyboardMapping(display, code, 2, pair, 1)
    x.XSync(display, 0)
    if x.XGetKeyboardMapping(display, code, 1, ctypes.byref(per))[0] != sym:
        sys.exit(name + " was not bound")
x.XCloseDisplay(display)
PY
}

"$ideora" >"$work/run1.log" 2>&1 &
pid=$!
main=$(wait_window "Quorvane IDEORA 5") || fail "the main window did not open"
bind_letters eacute ntilde uacute aring ssharp
focus "$main"
key ctrl+n
key shift+F3   # map and outline
# Ins adds a main topic, selected: an accented letter typed on it starts its edit, Enter keeps it.
key Insert
xdotool type --delay 60 "été"
sleep 0.3
shot typed-on-map
key Return
# Enter adds a second main topic. A click on the outline's first row gives the outline the keys;
# Down twice reaches the new topic's row, and letters typed there start the row's edit. (Capital
# letters outside ASCII are left out: xdotool types them through a key of its own that the
# server reads as the small letter.)
key Return
click_at 320 170
key Down
key Down
xdotool type --delay 60 "ñandú åß"
sleep 0.3
shot typed-in-outline
key Return
sleep 0.5
shot typed
expected=$'page 1\n  Main Idea\n    été\n    ñandú åß'
dump=$(save_and_dump)
[ "$dump" = "$expected" ] || fail "the typed letters were not saved: $dump"
key ctrl+q
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  # The first map, untouched, is not saved.
  xdotool key --clearmodifiers alt+n || true
  sleep 1
fi
kill -0 "$pid" 2>/dev/null && fail "Ctrl+Q did not end the program"
wait "$pid" || fail "the first run ended with an error"

# Opened again: the outline and the map show the letters, and the map saved again holds them.
"$ideora" "$map" >"$work/run2.log" 2>&1 &
pid=$!
main=$(wait_window "accents.qvid") || fail "the saved map did not open"
focus "$main"
key shift+F3   # map and outline
sleep 0.5
shot reopened
# A change, so that Ctrl+S writes: Ins adds a sub-topic, Ctrl+Z takes it back.
key Insert
key ctrl+z
dump=$(save_and_dump)
[ "$dump" = "$expected" ] || fail "the reopened map lost its letters: $dump"
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "x11 accents passed"
