#!/usr/bin/env bash
# The real program on a Chinese desktop with a fresh home folder, driven as batch_test.sh
# drives it:
#   1. LANG=zh_CN.UTF-8 (the locale is compiled into the scratch folder, so the machine
#      needs none of its own), HOME an empty folder and no XDG folders set;
#   2. the folder chooser shows Qt's own texts in Chinese ("查找范围：", "选择(C)", "取消");
#      it is cancelled once, then used for the source and the destination;
#   3. "处理图片": the summary's button reads "确定" and is clicked;
#   4. the window is closed; the program ends with status 0 and HOME is still empty.
# Usage: language_home_test.sh PICRESIZE CLOSE-WINDOW [DISPLAY]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/session.sh"
in_own_session "$@"
shift
[ $# -ge 2 ] || { echo "usage: $0 PICRESIZE CLOSE-WINDOW [DISPLAY]" >&2; exit 2; }
picresize=$1 close_window=$2
caption="图片处理 - Zerovane"
chooser="请选择文件夹 "
tmp=$(mktemp -d)
trap 'stop_session; rm -rf "$tmp"' EXIT
# The checks themselves read window names in UTF-8, whatever the caller's locale.
export LC_ALL=C.UTF-8
drive() { /usr/bin/python3 "$here/drive_window.py" "$@"; }

src="$tmp/photos" dest="$tmp/resized" home="$tmp/home"
mkdir -p "$src" "$dest" "$home" "$tmp/locale"
/usr/bin/python3 - "$src" <<'PY'
import sys
from PIL import Image
Image.new("RGB", (64, 48), "green").save(f"{sys.argv[1]}/a.jpg")
PY
# Without the C library's locale Qt still finds its translation, but X would get the
# window titles in the wrong encoding: a real Chinese desktop has the locale.
if ! localedef -i zh_CN -f UTF-8 "$tmp/locale/zh_CN.UTF-8" >"$tmp/localedef.log" 2>&1; then
  echo "FAIL: localedef could not compile zh_CN.UTF-8"; cat "$tmp/localedef.log"; exit 1
fi
# shellcheck disable=SC2034  # read by start_program (session.sh)
program_env="-u LC_ALL -u LC_MESSAGES -u LANGUAGE -u XDG_CONFIG_HOME -u XDG_CACHE_HOME
  -u XDG_DATA_HOME -u XDG_STATE_HOME LOCPATH=$tmp/locale LANG=zh_CN.UTF-8 HOME=$home"

start_xvfb "${3:-}"
start_program "$picresize" "$caption"

check "source \"...\" clicked" drive click "$caption" button "选择图片文件夹"
labels=$(drive names "$chooser" label) || labels=""
buttons=$(drive names "$chooser" button) || buttons=""
check "chooser's labels in Chinese (${labels//$'\n'/ | })" grep -qx "查找范围：" <<<"$labels"
check "chooser's buttons in Chinese (${buttons//$'\n'/ | })" \
  test "$(grep -cx -e "选择(C)" -e "取消" <<<"$buttons")" -eq 2
check "chooser cancelled with \"取消\"" drive click "$chooser" button "取消"
check "source \"...\" clicked again" drive click "$caption" button "选择图片文件夹"
check "source folder typed into the chooser" drive choose-folder "$chooser" "$src"
check "the list shows one picture" drive wait-list "$caption" 1
check "destination \"...\" clicked" drive click "$caption" button "选择保存文件夹"
check "destination folder typed into the chooser" drive choose-folder "$chooser" "$dest"
check "\"处理图片\" clicked" drive click "$caption" button "处理图片"
box=$(drive read-box "提示" | tr -d '\r') || box=""
check "summary box: ${box//$'\n'/ | }" grep -q "本次共处理 1 张图片，错误图片：0" <<<"$box"
check "summary's \"确定\" clicked" drive click "提示" button "确定"
check "the picture was written" test -s "$dest/a.jpg"

close_program "$close_window"
left=$(find "$home" -mindepth 1 | sed "s|^$home/||")
check "nothing left under HOME (${left//$'\n'/ | })" test -z "$left"
finish
