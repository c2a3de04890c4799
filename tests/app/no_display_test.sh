#!/bin/sh
# The window program where no window can be shown: one line that says so, exit status 1,
# whether no display is named at all, the named X display or Wayland socket is not there, or
# the platform asked for does not exist.
set -u
program=$1
expected='picresize：无法打开窗口：没有可用的图形显示（请在桌面会话中运行，或设置 DISPLAY 或 WAYLAND_DISPLAY）'
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
failed=0
check() {
  name=$1
  shift
  err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_RUNTIME_DIR="$runtime" "$@" timeout 60 "$program" 2>&1 >/dev/null)
  status=$?
  if [ "$status" -ne 1 ] || [ "$err" != "$expected" ]; then
    echo "FAIL $name: exit $status, stderr:"
    printf '%s\n' "$err"
    failed=1
  else
    echo "ok   $name"
  fi
}
check "no display named"
check "an X display that is not there" DISPLAY=:97
check "a Wayland socket that is not there" WAYLAND_DISPLAY=picresize-no-such-socket
check "a platform that does not exist" QT_QPA_PLATFORM=no-such-platform
exit $failed
