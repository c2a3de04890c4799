#!/usr/bin/env bash
# The window's batch beside picresize-batch on the same folder with the same workers:
# COUNT tiny JPEGs (64 × 48) to 16 × 12, offscreen, best of ROUNDS, alternating, each into
# an empty destination. Prints both times, their ratio (goal: the window within 1.1 ×
# picresize-batch), and the window's longest event-loop gap (goal: under 50 ms).
#   bench/window/run.sh [COUNT]          # 20000 by default
#   JOBS=8 ROUNDS=5 BUILD_DIR=build/mine bench/window/run.sh 100000
#   bench/window/with-accessibility.sh bench/window/run.sh   # under an AT-SPI session (xcb on Xvfb)
set -euo pipefail
cd "$(dirname "$0")/../.."
count=${1:-20000}
rounds=${ROUNDS:-3}
jobs=${JOBS:-$(nproc)}
build=${BUILD_DIR:-build/default}
cmake -S . -B "$build" -DPICRESIZE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target window_driver picresize-batch >/dev/null
set_dir=$PWD/bench/out/window-tiny-$count
if [ ! -f "$set_dir.done" ]; then
  rm -rf "$set_dir" && mkdir -p "$set_dir"
  /usr/bin/python3 - "$set_dir" "$count" <<'PY'
import sys, random
from PIL import Image
out, n = sys.argv[1], int(sys.argv[2])
random.seed(1)
for i in range(n):
    im = Image.new("RGB", (64, 48), (random.randrange(256), random.randrange(256), random.randrange(256)))
    for y in range(0, 48, 8):
        im.paste((random.randrange(256),) * 3, (0, y, 64, y + 4))
    im.save(f"{out}/p{i:07d}.jpg", quality=85)
PY
  touch "$set_dir.done"
fi
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
best_cli=999999 best_win=999999 worst_gap=0
for r in $(seq "$rounds"); do
  rm -rf "$dest/cli" && mkdir "$dest/cli"
  start=$(date +%s.%N)
  "$build/cli/picresize-batch" -q -j "$jobs" -W 16 -H 12 "$set_dir" "$dest/cli"
  cli=$(echo "$(date +%s.%N) - $start" | bc)
  rm -rf "$dest/win" && mkdir "$dest/win"
  line=$(QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$build/bench/window/window_driver" "$set_dir" "$dest/win" 16 12 "$jobs")
  win=$(sed -nE 's/.*batch_s=([0-9.]+).*/\1/p' <<<"$line")
  gap=$(sed -nE 's/.*longest_gap_ms=([0-9.]+).*/\1/p' <<<"$line")
  [ "$(ls "$dest/win" | wc -l)" = "$(ls "$dest/cli" | wc -l)" ] || { echo "the two runs wrote different files" >&2; exit 1; }
  echo "round $r: picresize-batch ${cli}s, window ${win}s (longest gap ${gap} ms) — $line"
  best_cli=$(echo "if ($cli < $best_cli) $cli else $best_cli" | bc)
  best_win=$(echo "if ($win < $best_win) $win else $best_win" | bc)
  worst_gap=$(echo "if ($gap > $worst_gap) $gap else $worst_gap" | bc)
done
printf 'count=%s jobs=%s best: picresize-batch %.3f s, window %.3f s, window / batch %.2f; longest gap %.1f ms\n' \
  "$count" "$jobs" "$best_cli" "$best_win" "$(echo "$best_win / $best_cli" | bc -l)" "$worst_gap"
