#!/usr/bin/env bash
# Renders the application icon from its drawings into resources/icons/: picresize.svg (a
# landscape picture with a resize arrow, on a 32-pixel grid) at 22 pixels and up, and
# picresize-small.svg (the same picture on its own 16-pixel grid, so that the smallest size
# stays crisp) at 16. The PNGs are committed, so that a build needs no SVG renderer; run this
# again after changing a drawing. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
out=resources/icons
render() { # SVG SIZE
  rsvg-convert --width "$2" --height "$2" --format png "$out/$1" --output "$out/picresize-$2.png"
}
render picresize-small.svg 16
for size in 22 24 32 48 64 128 256; do
  render picresize.svg "$size"
done
echo "icons written to $out"
