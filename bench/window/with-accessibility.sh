#!/usr/bin/env bash
# Runs COMMAND... as a screen reader's user runs programs: in a D-Bus session of its own with
# at-spi2-core's accessibility bus and registry running, on an Xvfb display, with Qt's
# accessibility bridge on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1) and the xcb platform.
#   bench/window/with-accessibility.sh COMMAND...
set -euo pipefail
if [ "${1:-}" != --in-session ]; then
  XDG_RUNTIME_DIR=$(mktemp -d) && export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
  dbus-run-session -- "$0" --in-session "$@"
  exit
fi
shift
tmp=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$tmp/display" 2>"$tmp/xvfb.log" &
xvfb=$!
/usr/libexec/at-spi-bus-launcher --launch-immediately &
bus=$!
trap 'kill "$bus" "$xvfb" 2>/dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 200); do [ -s "$tmp/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n 1 "$tmp/display")"
# The registry answers once the bus runs; a reader would be registered with it.
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
  sleep 0.05
done
QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$@"
