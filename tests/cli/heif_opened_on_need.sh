#!/bin/sh
# picresize-batch opens libheif only when a HEIF or AVIF picture needs it, and a libheif that
# cannot be used fails just those pictures, with code library-missing, while the rest of the
# batch is done.
#   tests/cli/heif_opened_on_need.sh PROGRAM BROKEN_LIBHEIF_FOLDER
set -eu
program=$1
broken=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/src" "$work/jpeg" "$work/avif" "$work/mixed"
convert -size 640x480 gradient:red-blue -quality 90 "$work/src/a.jpg"

# ld.so names every library that it opens and initialises (LD_DEBUG=files).
LD_DEBUG=files "$program" "$work/src" "$work/jpeg" >/dev/null 2>"$work/jpeg.log"
if grep 'libheif' "$work/jpeg.log" >&2; then
  echo "libheif was opened for a batch of JPEG pictures (above)" >&2
  exit 1
fi
LD_DEBUG=files "$program" --type avif "$work/src" "$work/avif" >/dev/null 2>"$work/avif.log"
if ! grep -q 'calling init: .*libheif\.so\.1' "$work/avif.log"; then
  echo "libheif was not opened for an AVIF output" >&2
  exit 1
fi
cp "$work/avif/a.avif" "$work/src/b.avif"

status=0
LD_LIBRARY_PATH=$broken "$program" --json --ext jpg,avif "$work/src" "$work/mixed" >"$work/mixed.json" 2>"$work/mixed.err" || status=$?
if [ "$status" != 1 ]; then
  echo "exit status $status with a broken libheif, 1 expected" >&2
  cat "$work/mixed.err" >&2
  exit 1
fi
if ! grep '/b\.avif"' "$work/mixed.json" | grep -q '"code":"library-missing"'; then
  echo "the AVIF source did not fail with code library-missing:" >&2
  cat "$work/mixed.json" >&2
  exit 1
fi
if ! grep '"source":"[^"]*/a\.jpg"' "$work/mixed.json" | grep -q '"ok":true'; then
  echo "the JPEG source was not done beside it:" >&2
  cat "$work/mixed.json" >&2
  exit 1
fi
[ -s "$work/mixed/a.jpg" ] || { echo "no output for the JPEG source" >&2; exit 1; }
echo "libheif opened only for HEIF and AVIF; a broken one fails those pictures alone"
