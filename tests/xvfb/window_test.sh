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
# session and runtime folder, so that the accessibility bus is its own too.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/session.sh"
in_own_session "$@"
shift
[ $# -ge 3 ] || { echo "usage: $0 PICRESIZE CLOSE-WINDOW OUT-DIR [DISPLAY]" >&2; exit 2; }
picresize=$1 close_window=$2 out=$3
caption="图片处理 - Zerovane"
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'stop_session; rm -rf "$tmp"' EXIT

start_xvfb "${4:-}"
start_program "$picresize" "$caption"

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

close_program "$close_window"
finish
