#!/usr/bin/env bash
# Makes the accuracy set under OUTDIR (default bench/out/accuracy/set):
#   photo-12mp-*, photo-24mp-*   the benchmark photographs (bench/common/make-photos.sh)
#   photo-12mp-textured-*        two of them of fine, contrasty texture (boats on gravel,
#                                moss), which look drawn at 1/4 and 1/8
#   photo-640x480-*              640 × 480 cuts from them at full detail, and whole photos
#                                brought down to 640 × 480 (sharp, like a small camera's)
#   photo-720x477                a whole photo at an odd size, rows not a multiple of 8
#   diagram-*, text-*            sharp-edged drawings (make_drawings.py)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=${1:-$here/../out/accuracy/set}
photos=$here/../out/photos
mkdir -p "$out"
"$here/../common/make-photos.sh" "$photos" 12
for i in 01 02 03; do
  ln -f "$photos/12mp/$i.jpg" "$out/photo-12mp-$i.jpg"
done
for i in 06 12; do
  ln -f "$photos/12mp/$i.jpg" "$out/photo-12mp-textured-$i.jpg"
done
for i in 01 02; do
  ln -f "$photos/24mp/$i.jpg" "$out/photo-24mp-$i.jpg"
done
cut() {  # source geometry destination
  [ -s "$3" ] || convert "$1" $2 -sampling-factor 2x2 -quality 90 -strip "$3"
}
cut "$photos/12mp/01.jpg" "-crop 640x480+1700+1200 +repage" "$out/photo-640x480-cut1.jpg"
cut "$photos/12mp/02.jpg" "-crop 640x480+300+900 +repage" "$out/photo-640x480-cut2.jpg"
cut "$photos/12mp/03.jpg" "-crop 640x480+2900+2100 +repage" "$out/photo-640x480-cut3.jpg"
cut "$photos/12mp/02.jpg" "-resize 640x480! -unsharp 0x1" "$out/photo-640x480-whole2.jpg"
cut "$photos/12mp/03.jpg" "-resize 640x480! -unsharp 0x1" "$out/photo-640x480-whole3.jpg"
cut "$photos/12mp/01.jpg" "-resize 720x477! -unsharp 0x1" "$out/photo-720x477.jpg"
/usr/bin/python3 "$here/make_drawings.py" "$out"
