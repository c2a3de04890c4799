#!/bin/bash
# picresize-batch's manual pages as man shows them: the English page is plain ASCII, so that
# it reads whole where no UTF-8 locale is set (LANG unset: man then writes ASCII, and every
# other character would be a blank and a troff warning); the Chinese page renders under a
# UTF-8 locale with no troff warning (a run of Chinese with no break point that troff can
# use overflows the line). Any warning of any kind fails.
# Usage: man_pages_clean.sh SOURCE_DIR
# Exits 77 (skipped) where man is not installed (man-db).
set -euo pipefail
src=$1
command -v man >/dev/null || { echo "SKIPPED: man is not installed (man-db)"; exit 77; }
failures=0
check() { # LOCALE PAGE
  local warnings
  warnings=$(env -u LANG -u LANGUAGE -u LC_MESSAGES LC_ALL="$1" MANWIDTH=80 man --warnings=all -l "$2" 2>&1 >/dev/null)
  if [ -n "$warnings" ]; then
    echo "FAIL: $2 under LC_ALL=$1 gives troff warnings:"
    echo "$warnings" | head -n 20
    failures=$((failures + 1))
  else
    echo "ok: $2 under LC_ALL=$1"
  fi
}
english=$src/man/picresize-batch.1
chinese=$src/man/zh_CN/picresize-batch.1
if LC_ALL=C grep -n '[^[:print:][:space:]]' "$english" | head -n 5 | grep .; then
  echo "FAIL: $english holds characters beyond ASCII (above)"
  failures=$((failures + 1))
fi
check C "$english"
check C.UTF-8 "$english"
check C.UTF-8 "$chinese"
exit $((failures > 0))
