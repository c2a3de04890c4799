#!/usr/bin/env bash
# The memory benchmark, one command:
#
#   bench/memory/run.sh            (DRIVER=path runs another build of the batch driver)
#
# Makes three probe folders that are hard on memory, each with pictures that are valid:
#   png   15 fully transparent 8192 x 8192 PNGs named .jpg (Qt decodes each whole);
#   prog  3 progressive 4:4:4 JPEGs of 16384 x 16384 (libjpeg keeps all their coefficients);
#   big   6 ordinary 12 MP photographs (bench/common/make-photos.sh) to a 10000 x 10000 target;
#   thin  a 65500 x 1 JPEG, 4:2:0 and 4:4:4, each hard-linked 3 times, stretched to
#         65500 x 1525 (one source row reaches every target row);
# then runs the headless batch driver (bench/batch/batch_driver.cpp) on each, with one worker
# per core and with one worker, and prints each run's peak resident memory (/usr/bin/time
# -f %M), its time and the budget it ran under. The goal: peak <= budget + 150 MB.
# Results also go to bench/out/memory/results.txt.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
cores=$(nproc)

for tool in vips /usr/bin/time cmake convert; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run tools/setup (tools/debian-packages.txt)" >&2; exit 1; }
done

driver=${DRIVER:-}
if [ -z "$driver" ]; then
  (cd "$root" && cmake --preset default >/dev/null && cmake --build --preset default -j4 --target batch_driver >/dev/null)
  driver=$root/build/default/bench/batch/batch_driver
fi

work=$root/bench/out/memory
mkdir -p "$work"

# png: one picture, hard-linked under 15 names (the content is what counts).
if [ ! -s "$work/png/15.jpg" ]; then
  rm -rf "$work/png" && mkdir -p "$work/png"
  vips black "$work/transparent.png" 8192 8192 --bands 4
  for i in $(seq -w 1 15); do ln -f "$work/transparent.png" "$work/png/$i.jpg"; done
fi
# prog: a 16384 x 16384 picture with some detail, progressive, chroma not subsampled.
if [ ! -s "$work/prog/3.jpg" ]; then
  rm -rf "$work/prog" && mkdir -p "$work/prog"
  vips xyz "$work/xy.v" 16384 16384
  vips bandjoin_const "$work/xy.v" "$work/xyz.v" 7
  vips cast "$work/xyz.v" "$work/xyz8.v" uchar --shift
  vips jpegsave "$work/xyz8.v" "$work/prog.jpg" --Q 90 --interlace --subsample-mode off
  rm -f "$work"/xy.v "$work"/xyz.v "$work"/xyz8.v
  for i in 1 2 3; do ln -f "$work/prog.jpg" "$work/prog/$i.jpg"; done
fi
# thin: one row of detail, 65500 pixels wide, subsampled and not.
if [ ! -s "$work/thin/444-3.jpg" ]; then
  rm -rf "$work/thin" && mkdir -p "$work/thin"
  vips xyz "$work/t.v" 65500 1
  vips bandjoin_const "$work/t.v" "$work/t3.v" 7
  vips cast "$work/t3.v" "$work/t8.v" uchar --shift
  vips jpegsave "$work/t8.v" "$work/thin420.jpg" --Q 80 --subsample-mode on
  vips jpegsave "$work/t8.v" "$work/thin444.jpg" --Q 90 --subsample-mode off
  rm -f "$work"/t.v "$work"/t3.v "$work"/t8.v
  for i in 1 2 3; do ln -f "$work/thin420.jpg" "$work/thin/420-$i.jpg"; ln -f "$work/thin444.jpg" "$work/thin/444-$i.jpg"; done
fi
"$root/bench/common/make-photos.sh" "$work/photos" 6
rm -rf "$work/big" && mkdir -p "$work/big" && ln -f "$work"/photos/12mp/*.jpg "$work/big/"

out=$work/run-out
results=$work/results.txt
: >"$results"
printf '%-5s %-12s %-9s %8s %9s %10s %8s %s\n' probe target workers peak_MB seconds budget_MB over_MB failed | tee -a "$results"
run() {  # probe W H workers
  local probe=$1 W=$2 H=$3 workers=$4 tfile log
  tfile=$(mktemp) log=$(mktemp)
  rm -rf "$out" && mkdir -p "$out"
  cat "$work/$probe"/*.jpg >/dev/null  # into the page cache
  /usr/bin/time -f %M -o "$tfile" "$driver" "$work/$probe" "$out" "$W" "$H" "$workers" >"$log" 2>&1 || true
  local kb line failed seconds used budget
  kb=$(tail -n 1 "$tfile")
  line=$(grep '^pictures=' "$log" || echo "pictures=? failed=? seconds=0")
  failed=$(sed -E 's/.*failed=([^ ]+).*/\1/' <<<"$line")
  seconds=$(sed -E 's/.*seconds=([^ ]+).*/\1/' <<<"$line")
  used=$(sed -E 's/.*workers=([^ ]+).*/\1/' <<<"$line")
  # An older driver does not print its budget: the default it would have had.
  budget=$(grep -o 'budget_mib=[0-9]*' <<<"$line" | cut -d= -f2 || true)
  budget=${budget:-2048}
  # Megabytes of 10^6 bytes throughout.
  local mb=$((kb * 1024 / 1000000)) budgetMb=$((budget * 1048576 / 1000000))
  printf '%-5s %-12s %-9s %8d %9s %10d %8d %s\n' "$probe" "${W}x${H}" "$used" "$mb" "$seconds" \
    "$budgetMb" "$((mb - budgetMb))" "$failed" | tee -a "$results"
  rm -f "$tfile" "$log"
}
for workers in 0 1; do
  run png 300 400 "$workers"
  run prog 300 400 "$workers"
  run big 10000 10000 "$workers"
  run thin 65500 1525 "$workers"
done
rm -rf "$out"
echo "MB = 10^6 bytes; $cores cores; the goal: over_MB (peak - budget) <= 150 for every run" | tee -a "$results"
