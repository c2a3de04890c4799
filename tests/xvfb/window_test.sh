#!/usr/bin/env bash
# The real program in a real X server (Xvfb, no window manager):
#   - its window appears with the caption "图片处理 - Zerovane", 6767 x 7600 twips (451 x 507
#     pixels at 96 DPI) and centred on the screen, with its 16 and 32 pixel icons;
#   - read through the accessibility bus as a screen reader would, its list holds the six
#     help lines, its text boxes are announced by their labels, its "..." buttons by what
#     they choose (tests/xvfb/expected_window.json);
#   - a screenshot of the screen is taken (OUT-DIR/window_test.png);
#   - closed the way a window manager's close button does it (WM_DELETE_WINDOW), the
#     program ends by itself with status 0.
# Usage: window_test.sh PICRESIZE CLOSE-WINDOW OUT-DIR [DISPLAY]
# Without DISPLAY it starts its own Xvfb on a free display. It runs inside its own D-Bus
# session so that the accessibility bus is its own too.
set -euo pipefail

if [ "${1:-}" != "--in-session" ]; then
  exec dbus-run-session -- "$0" --in-session "$@"
fi
shift
[ $# -ge 3 ] || { echo "usage: $0 PICRESIZE CLOSE-WINDOW OUT-DIR [DISPLAY]" >&2; exit 2; }
picresize=$1 close_window=$2 out=$3 display=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
caption="图片处理 - Zerovane"
mkdir -p "$out"
tmp=$(mktemp -d)
xvfb_pid="" app_pid=""
cleanup() {
  [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

failures=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1; shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; failures=$((failures + 1)); fi
}
wait_for() {  # wait_for SECONDS COMMAND...: polls until the command succeeds
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

if [ -z "$display" ]; then
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$tmp/display" \
    2>"$tmp/xvfb.log" &
  xvfb_pid=$!
  wait_for 20 test -s "$tmp/display" || { echo "Xvfb did not start"; cat "$tmp/xvfb.log"; exit 1; }
  display=":$(head -n 1 "$tmp/display")"
fi
export DISPLAY=$display
echo "display $DISPLAY"

mkdir -m 700 "$tmp/runtime"
XDG_RUNTIME_DIR="$tmp/runtime" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  "$picresize" 2>"$tmp/picresize.log" &
app_pid=$!

win=""
find_window() {
  win=$(xdotool search --onlyvisible --name "^${caption}\$" 2>/dev/null | head -n 1)
  [ -n "$win" ]
}
if ! wait_for 30 find_window; then
  echo "FAIL: no window named \"$caption\" appeared"
  cat "$tmp/picresize.log"
  exit 1
fi
echo "ok: window $win \"$caption\" appeared"

info=$(xwininfo -id "$win")
field() { sed -n "s/^ *$1: *//p" <<<"$info"; }
screen_w=$(xwininfo -root | sed -n 's/^ *Width: *//p')
screen_h=$(xwininfo -root | sed -n 's/^ *Height: *//p')
x=$(field "Absolute upper-left X") y=$(field "Absolute upper-left Y")
w=$(field "Width") h=$(field "Height")
echo "window ${w}x${h} at ${x},${y} on a ${screen_w}x${screen_h} screen"
check "outer size 451 x 507 pixels" test "${w}x${h}" = "451x507"
centred() { local d=$((2 * $1 + $2 - $3)); [ "${d#-}" -le 2 ]; }
check "centred across" centred "$x" "$w" "$screen_w"
check "centred down" centred "$y" "$h" "$screen_h"
icons=$(xprop -id "$win" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sort -u | tr '\n' ' ')
check "icons of 16 and 32 pixels ($icons)" \
  test "$icons" = "Icon (16 x 16) Icon (32 x 32) "

check "help lines, labels and button names through the accessibility bus" \
  /usr/bin/python3 "$here/read_window.py" 20 "$here/expected_window.json"

import -window root "$out/window_test.png"
check "screenshot $out/window_test.png" test -s "$out/window_test.png"

check "close request delivered" "$close_window" "$win"
gone() { ! kill -0 "$app_pid" 2>/dev/null; }
if wait_for 20 gone; then
  status=0
  wait "$app_pid" || status=$?
  app_pid=""
  check "program ended with status 0 (was $status)" test "$status" -eq 0
else
  echo "FAIL: program still running after the close"
  failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
  echo "--- picresize's output"; cat "$tmp/picresize.log"
  exit 1
fi
echo "all checks passed"
