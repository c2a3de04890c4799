#!/bin/bash
# The size curves behind --max-bytes's guesses (imaging/encode/fit_bytes.cpp): for each PNG
# of a folder (pictures at their output size, such as picresize-batch --type png made of the
# corpus's photographs), the file size at qualities 0, 2, ..., 80 of cjpeg -optimize, cwebp
# -m 4 and heif-enc at libaom speed 8 (our encoders' settings), then the mean of
# ln(size(q) / size(80)) at q = 0, 10, ..., 80 for each. Needs libjpeg-turbo-progs, webp,
# libheif-examples and imagemagick.
#
#     bench/imaging/quality_curves.sh PNG_FOLDER
set -euo pipefail
folder=${1:?usage: quality_curves.sh PNG_FOLDER}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for codec in jpeg webp avif; do
  for png in "$folder"/*.png; do
    for q in $(seq 0 2 80); do
      case $codec in
        jpeg) convert "$png" ppm:- | cjpeg -quality "$q" -optimize > "$work/out" 2>/dev/null ;;
        webp) cwebp -quiet -q "$q" -m 4 "$png" -o "$work/out" ;;
        avif) heif-enc -A -q "$q" -p speed=8 -p threads=1 "$png" -o "$work/out" > /dev/null ;;
      esac
      printf '%s ' "$(stat -c %s "$work/out")"
    done
    printf '\n'
  done > "$work/$codec.curves"
  python3 - "$work/$codec.curves" "$codec" <<'PY'
import math, sys
rows = [list(map(int, line.split())) for line in open(sys.argv[1]) if line.strip()]
mean = [sum(math.log(r[q // 2] / r[40]) for r in rows) / len(rows) for q in range(0, 81, 10)]
print(f"{sys.argv[2]}: {len(rows)} pictures: " + ", ".join(f"{v:.2f}" for v in mean))
PY
done
