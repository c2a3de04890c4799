#!/usr/bin/env bash
# Makes the accuracy set progressive, losslessly (jpegtran), under two scan scripts:
#   SET/NAME.jpg -> OUTDIR/libjpeg-NAME.jpg   libjpeg's default script (jpegtran -progressive;
#                                             cjpeg, ImageMagick and Pillow write the same)
#                -> OUTDIR/mozjpeg-NAME.jpg   mozjpeg's script with optimised scans (what sharp
#                                             writes with optimiseScans: full-precision DC,
#                                             luma in two bands then one refinement, chroma in
#                                             two bands and none)
#   bench/accuracy/make-progressive.sh SET OUTDIR
set -euo pipefail
set_dir=${1:?usage: make-progressive.sh SET OUTDIR}
out=${2:?usage: make-progressive.sh SET OUTDIR}
mkdir -p "$out"
colour=$(mktemp) grey=$(mktemp)
trap 'rm -f "$colour" "$grey"' EXIT
cat >"$colour" <<'SCANS'
0 1 2: 0 0 0 0;
0: 1 5 0 1;
0: 6 63 0 1;
0: 1 63 1 0;
1: 1 8 0 0;
1: 9 63 0 0;
2: 1 8 0 0;
2: 9 63 0 0;
SCANS
cat >"$grey" <<'SCANS'
0: 0 0 0 0;
0: 1 5 0 1;
0: 6 63 0 1;
0: 1 63 1 0;
SCANS
for f in "$set_dir"/*.jpg; do
  name=$(basename "$f")
  [ -s "$out/libjpeg-$name" ] || jpegtran -copy all -progressive "$f" >"$out/libjpeg-$name"
  if [ ! -s "$out/mozjpeg-$name" ]; then
    script=$colour
    djpeg -verbose "$f" 2>&1 >/dev/null | grep -q "Start Of Frame.*1 components" && script=$grey
    jpegtran -copy all -scans "$script" "$f" >"$out/mozjpeg-$name"
  fi
done
