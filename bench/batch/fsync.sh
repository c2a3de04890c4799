#!/usr/bin/env bash
# What an fsync of every output before its rename would cost the batch, one command:
#
#   bench/batch/fsync.sh [COUNT]        (default 300; ROUNDS=5, PHOTOS=15 by default)
#
# Builds the headless batch driver twice from the same tree: as shipped, and with
# PICRESIZE_SYNC_BEFORE_RENAME defined (imaging/encode/atomic_file.cpp then syncs each file before
# it takes its name). Makes PHOTOS 12-megapixel photographs (bench/common/make-photos.sh)
# and a source folder of COUNT pictures, each a hard link to one of them under its own
# name (the files are in the page cache either way; what is measured is the batch), then
# in each round runs both, interleaved, on the same files, with one worker per core and
# with one worker, each into an empty output folder on the file system that holds the
# repository. Prints pictures per second (median round, the batch's own time as the driver
# reports it) and each synced configuration's time relative to the one without.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
count=${1:-300}
distinct=${PHOTOS:-15}
rounds=${ROUNDS:-5}
cores=$(nproc)

for build in batch batch-fsync; do
  flags=""
  [ "$build" = batch-fsync ] && flags="-DPICRESIZE_SYNC_BEFORE_RENAME"
  cmake -S "$root" -B "$root/build/$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$flags" >/dev/null
  cmake --build "$root/build/$build" --target batch_driver -j4 >/dev/null
done

work=$root/bench/out/fsync
photos=$root/bench/out/batch/photos
"$root/bench/common/make-photos.sh" "$photos" "$distinct"
src=$work/src-12mp
rm -rf "$src" && mkdir -p "$src"
for ((i = 1; i <= count; i++)); do
  ln -f "$photos/12mp/$(printf %02d $(( (i - 1) % distinct + 1 ))).jpg" "$src/p$(printf %04d "$i").jpg"
done
cat "$src"/*.jpg >/dev/null  # into the page cache, for both alike
out=$work/run-out
tsv=$work/results.tsv
: >"$tsv"

for ((round = 1; round <= rounds; round++)); do
  for workers in "$cores" 1; do
    for build in batch batch-fsync; do
      rm -rf "$out" && mkdir -p "$out"
      sync
      line=$("$root/build/$build/bench/batch/batch_driver" "$src" "$out" 300 400 "$workers" | tail -n 1)
      secs=$(sed -E 's/.*seconds=([0-9.]+).*/\1/' <<<"$line")
      made=$(find "$out" -maxdepth 1 -type f -name '*.jpg' | wc -l)
      [ "$made" -eq "$count" ] || { echo "$build wrote $made of $count" >&2; exit 1; }
      echo "$build $workers $round $secs" >>"$tsv"
      printf '  round %d  %-11s %2d workers  %6.2f s\n' "$round" "$build" "$workers" "$secs"
    done
  done
done
rm -rf "$out"

/usr/bin/python3 - "$tsv" "$count" <<'PY' | tee "$work/results.txt"
import collections, statistics, sys
tsv, count = sys.argv[1], int(sys.argv[2])
runs = collections.defaultdict(list)
for line in open(tsv):
    build, workers, _round, secs = line.split()
    runs[(build, int(workers))].append(float(secs))
print(f"\n12 MP -> 300 x 400, {count} pictures, median of {len(next(iter(runs.values())))} rounds")
print(f"  {'':32} {'pictures/s':>10} {'time / unsynced':>16}")
for workers in sorted({w for _, w in runs}, reverse=True):
    base = statistics.median(runs[("batch", workers)])
    for build in ("batch", "batch-fsync"):
        t = statistics.median(runs[(build, workers)])
        name = ("fsync before rename" if build == "batch-fsync" else "no fsync") + f", {workers} workers"
        print(f"  {name:32} {count / t:10.1f} {t / base:16.2f}")
PY
