#!/usr/bin/env bash
# The batch benchmark, one command:
#
#   bench/batch/run.sh [COUNT]        (default 200; ROUNDS=3 by default)
#
# Builds the headless batch driver and the decoding floor, makes COUNT 12-megapixel and
# COUNT 24-megapixel photographs (bench/common/make-photos.sh), then on the same files,
# side by side and interleaved in each round, runs: our batch with one worker and with one
# per core; vipsthumbnail, ImageMagick's mogrify and Pillow, each as one process and over
# all cores; libjpeg-turbo decoding the files at our DCT scale and nothing else, in one
# process (one thread, and all cores); and djpeg -scale over all cores for reference.
# Prints pictures per second (median round), peak memory of the largest process
# (/usr/bin/time -v) and each one's ratio to our all-core batch, and checks the goals.
# Results also go to bench/out/batch/results.txt.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
count=${1:-200}
rounds=${ROUNDS:-3}
cores=$(nproc)
W=300
H=400

for tool in vipsthumbnail mogrify djpeg /usr/bin/time /usr/bin/python3 cmake ninja; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run tools/setup test (tools/debian-packages-test.txt)" >&2; exit 1; }
done
/usr/bin/python3 -c 'import PIL' 2>/dev/null || { echo "missing python3-pil: run tools/setup test" >&2; exit 1; }

build=$root/build/batch
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICRESIZE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target batch_driver decode_floor >/dev/null
driver=$build/bench/batch/batch_driver
floor=$build/bench/batch/decode_floor

work=$root/bench/out/batch
photos=$work/photos
"$root/bench/common/make-photos.sh" "$photos" "$count"
out=$work/run-out
tsv=$work/results.tsv
: >"$tsv"

# measure SET NAME COMMAND: one run into an empty output folder; seconds and peak RSS.
measure() {
  local set=$1 name=$2 cmd=$3 tfile
  tfile=$(mktemp)
  rm -rf "$out" && mkdir -p "$out"
  local t0 t1
  t0=$(date +%s.%N)
  if ! /usr/bin/time -v -o "$tfile" bash -c "$cmd" >"$work/last-$name.log" 2>&1; then
    echo "$set $name failed:" >&2
    tail -n 5 "$work/last-$name.log" >&2
    exit 1
  fi
  t1=$(date +%s.%N)
  local rss
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$tfile")
  rm -f "$tfile"
  # Every configuration that writes must have written every picture.
  case $name in floor* | djpeg*) ;; *)
    local made
    made=$(find "$out" -maxdepth 1 -type f -name '*.jpg' | wc -l)
    [ "$made" -eq "$count" ] || { echo "$set $name wrote $made of $count pictures" >&2; exit 1; }
  esac
  echo "$set $name $round $(awk "BEGIN {print $t1 - $t0}") $rss" >>"$tsv"
  printf '  %-6s %-10s round %d: %6.2f s\n' "$set" "$name" "$round" "$(awk "BEGIN {print $t1 - $t0}")"
}

for set in 12mp 24mp; do
  src=$work/src-$set
  # Exactly COUNT pictures, in a folder of their own (the driver lists a folder).
  rm -rf "$src" && mkdir -p "$src"
  for ((i = 1; i <= count; i++)); do ln "$photos/$set/$(printf %02d "$i").jpg" "$src/"; done
  files=$(printf '%q ' "$src"/*.jpg)
  list0="printf '%s\\0' $files"
  cat "$src"/*.jpg >/dev/null  # into the page cache, for everyone alike
  denom=$("$floor" 1 $W $H "$src/01.jpg" | sed -E 's/.*scale=1\/([0-9]+).*/\1/')
  echo "$set: $count pictures, our DCT scale 1/$denom, $cores cores"
  for ((round = 1; round <= rounds; round++)); do
    measure "$set" ours_1 "'$driver' '$src' '$out' $W $H 1"
    measure "$set" ours_all "'$driver' '$src' '$out' $W $H $cores"
    measure "$set" vips_1 "vipsthumbnail -s ${W}x${H}! -o '$out/%s.jpg[Q=80]' $files"
    measure "$set" vips_all "$list0 | VIPS_CONCURRENCY=1 xargs -0 -P $cores -n 4 vipsthumbnail -s ${W}x${H}! -o '$out/%s.jpg[Q=80]'"
    measure "$set" magick_1 "mogrify -path '$out' -define jpeg:size=$((2 * W))x$((2 * H)) -filter Box -resize ${W}x${H}! -quality 80 $files"
    measure "$set" magick_all "$list0 | MAGICK_THREAD_LIMIT=1 xargs -0 -P $cores -n 4 mogrify -path '$out' -define jpeg:size=$((2 * W))x$((2 * H)) -filter Box -resize ${W}x${H}! -quality 80"
    measure "$set" pillow_1 "/usr/bin/python3 '$here/pillow_resize.py' 1 '$out' $files"
    measure "$set" pillow_all "/usr/bin/python3 '$here/pillow_resize.py' $cores '$out' $files"
    measure "$set" floor_1 "'$floor' 1 $W $H $files"
    measure "$set" floor_all "'$floor' $cores $W $H $files"
    measure "$set" djpeg_all "$list0 | xargs -0 -P $cores -n 1 djpeg -scale 1/$denom -outfile /dev/null"
  done
done
rm -rf "$out"

/usr/bin/python3 - "$tsv" "$count" "$cores" <<'PY' | tee "$work/results.txt"
import collections, statistics, sys
tsv, count, cores = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
runs = collections.defaultdict(list)
rss = collections.defaultdict(int)
order = []
for line in open(tsv):
    s, name, _round, secs, kb = line.split()
    if (s, name) not in runs: order.append((s, name))
    runs[(s, name)].append(float(secs))
    rss[(s, name)] = max(rss[(s, name)], int(kb))
label = {
    "ours_1": "ours, 1 worker", "ours_all": f"ours, {cores} workers",
    "vips_1": "vipsthumbnail, 1 process", "vips_all": f"vipsthumbnail, xargs -P {cores}",
    "magick_1": "mogrify, 1 process", "magick_all": f"mogrify, xargs -P {cores}",
    "pillow_1": "Pillow, 1 process", "pillow_all": f"Pillow, Pool({cores})",
    "floor_1": "decode floor, 1 thread", "floor_all": f"decode floor, {cores} threads",
    "djpeg_all": f"djpeg -scale, xargs -P {cores}",
}
rate = {k: count / statistics.median(v) for k, v in runs.items()}
goals = []
for s in ("12mp", "24mp"):
    rows = [k for k in order if k[0] == s]
    if not rows: continue
    ours = rate[(s, "ours_all")]
    print(f"\n{s}: {count} pictures to 300 x 400, median of {len(runs[rows[0]])} rounds")
    print(f"  {'':34} {'pictures/s':>10} {'peak MB':>8} {'ours/this':>9}")
    for k in rows:
        print(f"  {label[k[1]]:34} {rate[k]:10.1f} {rss[k] / 1024:8.1f} {ours / rate[k]:9.2f}")
    peers = [k for k in rows if k[1].split("_")[0] in ("vips", "magick", "pillow")]
    best = max(peers, key=lambda k: rate[k])
    goals.append((s, f"ours/fastest peer ({label[best[1]]})", ours / rate[best], ">= 1.5", ours / rate[best] >= 1.5))
    fl = rate[(s, "floor_all")] / ours
    goals.append((s, "ours time / decode floor time", fl, "<= 1.25", fl <= 1.25))
    if s == "24mp":
        mb = rss[(s, "ours_all")] / 1024
        goals.append((s, "ours peak memory, MB", mb, "< 300", mb < 300))
print("\ngoals")
for s, what, value, bound, met in goals:
    print(f"  {s} {what:48} {value:8.2f} {bound:>8}  {'met' if met else 'NOT met'}")
PY
