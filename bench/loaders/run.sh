#!/usr/bin/env bash
# The loader benchmark, one command:
#
#   bench/loaders/run.sh              (BEFORE=path runs another build's load_bench beside ours)
#
# Makes 12 MP pictures as PNG (RGB, RGBA, palette, interlaced), GIF and BMP (24-bit, 8-bit,
# RLE8) with Pillow and ImageMagick (bench/loaders/make_pictures.py), named .jpg as the
# batch meets them, and loads each onto 300 x 400 on one core as the batch does: the median
# of ROUNDS (5) loads, and the peak resident memory of one load in a process of its own
# (/usr/bin/time -f %M). With BEFORE, the same loads by that build run beside, file by file.
# Results also go to bench/out/loaders/results.txt.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
rounds=${ROUNDS:-5}
for tool in /usr/bin/time convert /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run tools/setup test" >&2; exit 1; }
done
(cd "$root" && cmake --preset default >/dev/null && cmake --build --preset default -j4 --target load_bench >/dev/null)
ours=$root/build/default/bench/loaders/load_bench
before=${BEFORE:-}

work=$root/bench/out/loaders
mkdir -p "$work/pictures"
if [ ! -f "$work/pictures/rle8.jpg" ]; then
  # Debian's Python, which python3-pil serves.
  /usr/bin/python3 "$here/make_pictures.py" "$work/pictures"
  convert "$work/pictures/rgb.png" -interlace PNG "png24:$work/pictures/interlaced.png"
  convert "$work/pictures/palette8.bmp" -compress RLE "bmp3:$work/pictures/rle8.bmp"
  for f in "$work/pictures"/*.png "$work/pictures"/*.gif "$work/pictures"/*.bmp; do
    mv "$f" "${f%.*}_${f##*.}.jpg"
  done
fi

peak() {  # peak resident KiB of one load by $1 of $2
  /usr/bin/time -f %M "$1" --rounds 1 "$2" 2>&1 >/dev/null | tail -n 1
}

{
  printf '%-20s %10s %10s %12s %12s %10s\n' file "ms" "ms before" "peak MiB" "before MiB" "estimate"
  for f in "$work/pictures"/*.jpg; do
    name=$(basename "$f" .jpg)
    line=$("$ours" --rounds "$rounds" "$f")
    ms=$(cut -f2 <<<"$line" | cut -d' ' -f1)
    estimate=$(cut -f3 <<<"$line" | cut -d' ' -f2)
    mib=$(( $(peak "$ours" "$f") / 1024 ))
    if [ -n "$before" ]; then
      bline=$("$before" --rounds "$rounds" "$f")
      bms=$(cut -f2 <<<"$bline" | cut -d' ' -f1)
      bmib=$(( $(peak "$before" "$f") / 1024 ))
    else
      bms=-; bmib=-
    fi
    printf '%-20s %10s %10s %12s %12s %10s\n' "$name" "$ms" "$bms" "$mib" "$bmib" "$estimate"
  done
} | tee "$work/results.txt"
