#!/usr/bin/env bash
# Draws the application icon, a landscape picture with a resize arrow, at 32 and 16
# pixels into resources/icons/, with ImageMagick. Each size is drawn on its own grid rather
# than scaled, so that the small one stays crisp. Run it again after changing the drawing.
set -euo pipefail
cd "$(dirname "$0")/.."
out=resources/icons
mkdir -p "$out"

# 32 x 32: a dark frame around a sky, a sun and two hills; an orange arrow across the
# lower right corner says "resize".
convert -size 32x32 xc:none \
  -fill '#37474f' -draw 'roundrectangle 1,3 30,28 3,3' \
  -fill '#81d4fa' -draw 'rectangle 3,5 28,26' \
  -fill '#ffd54f' -draw 'circle 9,10 9,13' \
  -fill '#66bb6a' -draw 'polygon 3,26 3,20 10,14 17,21 28,21 28,26' \
  -fill '#388e3c' -draw 'polygon 12,26 20,17 28,24 28,26' \
  -stroke '#ef6c00' -strokewidth 3 -fill none -draw 'line 18,18 28,28' \
  -stroke none -fill '#ef6c00' -draw 'polygon 31,31 31,23 23,31' \
  -fill '#ef6c00' -draw 'polygon 16,16 24,16 16,24' \
  -strip PNG32:"$out/picresize-32.png"

# 16 x 16: the same picture with a single arrow head in the corner.
convert -size 16x16 xc:none \
  -fill '#37474f' -draw 'rectangle 0,1 15,14' \
  -fill '#81d4fa' -draw 'rectangle 1,2 14,13' \
  -fill '#ffd54f' -draw 'rectangle 3,4 5,6' \
  -fill '#66bb6a' -draw 'polygon 1,13 1,10 5,7 9,11 14,11 14,13' \
  -fill '#ef6c00' -draw 'polygon 15,15 15,9 9,15' \
  -strip PNG32:"$out/picresize-16.png"

echo "icons written to $out"
