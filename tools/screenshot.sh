#!/usr/bin/env bash
# Takes docs/window.png: the window as it opens, in its own Xvfb (96 DPI, no window
# manager, so the picture is the client area without a frame), with the CJK fonts of
# tools/debian-packages.txt.
# Usage: tools/screenshot.sh [PICRESIZE [OUT.png]]   (default: build/default/app/picresize)
set -euo pipefail
cd "$(dirname "$0")/.."
picresize=${1:-build/default/app/picresize}
out=${2:-docs/window.png}
caption="图片处理 - Zerovane"
[ -x "$picresize" ] || { echo "no program at $picresize: build it first" >&2; exit 1; }

tmp=$(mktemp -d)
xvfb_pid="" app_pid=""
cleanup() {
  [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb_pid=$!
wait_for 20 test -s "$tmp/display" || { cat "$tmp/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n 1 "$tmp/display")"

mkdir -m 700 "$tmp/runtime"
XDG_RUNTIME_DIR="$tmp/runtime" QT_QPA_PLATFORM=xcb "$picresize" 2>"$tmp/picresize.log" &
app_pid=$!
win=""
find_window() {
  win=$(xdotool search --onlyvisible --name "^${caption}\$" 2>/dev/null | head -n 1)
  [ -n "$win" ]
}
if ! wait_for 30 find_window; then
  echo "the window did not appear" >&2
  cat "$tmp/picresize.log"
  exit 1
fi
sleep 1  # let the first paint land
mkdir -p "$(dirname "$out")"
import -window "$win" "$out"
echo "wrote $out ($(identify -format '%wx%h' "$out"))"
