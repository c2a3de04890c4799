# Shared by the Xvfb tests (sourced, not run): checks, waits, the X server, the program.
# Expects $tmp (a scratch folder the caller removes) and sets $display, $app_pid, $win.

# in_own_session "$@": the first time through, runs the calling script again inside a D-Bus
# session and a runtime folder of its own (so the accessibility bus's socket is its own too,
# and Xvfb tests can run side by side), with "--in-session" before its arguments; returns
# when the script is already inside it.
in_own_session() {
  [ "${1:-}" != "--in-session" ] || return 0
  XDG_RUNTIME_DIR=$(mktemp -d) && export XDG_RUNTIME_DIR PICRESIZE_OWN_RUNTIME=$XDG_RUNTIME_DIR
  exec dbus-run-session -- "$0" --in-session "$@"
}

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

xvfb_pid="" app_pid="" win=""
stop_session() {
  [ -z "$app_pid" ] || kill "$app_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  [ -z "${PICRESIZE_OWN_RUNTIME:-}" ] || rm -rf "$PICRESIZE_OWN_RUNTIME"
}

# start_xvfb [DISPLAY]: uses DISPLAY when given, else starts Xvfb on a free display.
start_xvfb() {
  display=${1:-}
  if [ -z "$display" ]; then
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp 3>"$tmp/display" \
      2>"$tmp/xvfb.log" &
    xvfb_pid=$!
    wait_for 20 test -s "$tmp/display" || { echo "Xvfb did not start"; cat "$tmp/xvfb.log"; exit 1; }
    display=":$(head -n 1 "$tmp/display")"
  fi
  export DISPLAY=$display
  echo "display $DISPLAY"
}

# start_program PICRESIZE CAPTION: starts it with the accessibility bus on and waits for
# its window; sets $app_pid and $win.
start_program() {
  local caption=$2
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    mkdir -p -m 700 "$tmp/runtime"
    export XDG_RUNTIME_DIR="$tmp/runtime"
  fi
  # The toolkit's own texts follow the locale; the checks name them in English ("OK").
  LC_ALL=C.UTF-8 LANGUAGE="" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$1" \
    2>"$tmp/picresize.log" &
  app_pid=$!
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
}

# close_program CLOSE-WINDOW: closes the window as a window manager's close button does and
# checks that the program ends by itself with status 0.
close_program() {
  check "close request delivered" "$1" "$win"
  gone() { ! kill -0 "$app_pid" 2>/dev/null; }
  if wait_for 20 gone; then
    local status=0
    wait "$app_pid" || status=$?
    app_pid=""
    check "program ended with status 0 (was $status)" test "$status" -eq 0
  else
    echo "FAIL: program still running after the close"
    failures=$((failures + 1))
  fi
}

# finish: the verdict, with the program's output when something failed.
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "--- picresize's output"; cat "$tmp/picresize.log"
    exit 1
  fi
  echo "all checks passed"
}
