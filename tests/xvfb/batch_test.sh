#!/usr/bin/env bash
# One batch through the real program in a real X server (Xvfb, no window manager), done as
# a user does it. Every press is a real pointer click and every path is typed on the real
# keyboard (xdotool, XTest), at places and into windows found through the accessibility bus
# (drive_window.py); what the window shows is read back through the same bus.
#   1. three JPEGs in a sub folder of a fresh source folder, an empty destination;
#   2. the source "..." opens the folder chooser, the source path is typed and taken;
#   3. "包含子文件夹" is ticked: the list shows the three pictures;
#   4. the destination "..." and the folder chooser again, for the destination;
#   5. "处理图片": the summary box "提示" says 3 pictures, 0 errors; a screenshot is taken
#      while it is open (OUT-DIR/batch_test.png); its OK button is clicked;
#   6. the list shows three "√" entries; the destination holds the three pictures, JPEGs of
#      exactly 300 x 400;
#   7. the window is closed as a window manager closes it; the program ends with status 0.
# Usage: batch_test.sh PICRESIZE CLOSE-WINDOW OUT-DIR [DISPLAY]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/session.sh"
in_own_session "$@"
shift
[ $# -ge 3 ] || { echo "usage: $0 PICRESIZE CLOSE-WINDOW OUT-DIR [DISPLAY]" >&2; exit 2; }
picresize=$1 close_window=$2 out=$3
caption="图片处理 - Zerovane"
chooser="请选择文件夹 "
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'stop_session; rm -rf "$tmp"' EXIT
drive() { /usr/bin/python3 "$here/drive_window.py" "$@"; }

src="$tmp/photos" dest="$tmp/resized"
mkdir -p "$src/trip" "$dest"
/usr/bin/python3 - "$src/trip" <<'PY'
import sys
from PIL import Image, ImageDraw
for i, (name, colour) in enumerate([("IMG_0001.jpg", "red"), ("IMG_0002.JPG", "green"),
                                    ("beach.jpg", "blue")]):
    im = Image.new("RGB", (640 + 160 * i, 480), colour)
    ImageDraw.Draw(im).ellipse((40, 40, 400, 300), fill="white")
    im.save(f"{sys.argv[1]}/{name}", quality=90)
PY

start_xvfb "${4:-}"
start_program "$picresize" "$caption"

check "source \"...\" clicked" drive click "$caption" button "选择图片文件夹"
check "source folder typed into the chooser" drive choose-folder "$chooser" "$src"
check "\"包含子文件夹\" ticked" drive click "$caption" check "包含子文件夹"
check "the list shows three pictures" drive wait-list "$caption" 3
check "destination \"...\" clicked" drive click "$caption" button "选择保存文件夹"
check "destination folder typed into the chooser" drive choose-folder "$chooser" "$dest"
check "\"处理图片\" clicked" drive click "$caption" button "处理图片"

box=$(drive read-box "提示" | tr -d '\r') || box=""
expected=$(printf '图片处理结束！\n\n本次共处理 3 张图片，错误图片：0')
check "summary box: ${box//$'\n'/ | }" test "$box" = "$expected"
import -window root "$out/batch_test.png"
check "screenshot $out/batch_test.png" test -s "$out/batch_test.png"
check "summary's OK clicked" drive click "提示" button "OK"

entries=$(drive list "$caption")
marked=$(grep -c "^√ $src/trip/" <<<"$entries" || true)
check "three entries marked √ (list: ${entries//$'\n'/ | })" test "$marked" -eq 3
sizes=$(/usr/bin/python3 - "$dest" <<'PY'
import os, sys
from PIL import Image
for name in sorted(os.listdir(sys.argv[1])):
    with Image.open(os.path.join(sys.argv[1], name)) as im:
        print(name, im.format, "%dx%d" % im.size)
PY
)
expected_sizes=$(printf '%s\n' "IMG_0001.jpg JPEG 300x400" "IMG_0002.JPG JPEG 300x400" \
  "beach.jpg JPEG 300x400")
check "three JPEGs of 300 x 400 (${sizes//$'\n'/ | })" test "$sizes" = "$expected_sizes"

close_program "$close_window"
finish
