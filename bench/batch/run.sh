#!/usr/bin/env bash
# The batch benchmark, one command:
#
#   bench/batch/run.sh [COUNT]        (default 100; ROUNDS=3 by default)
#
# Builds the headless batch driver and the floor, makes COUNT 12-megapixel and COUNT
# 24-megapixel photographs (bench/common/make-photos.sh), then for each target of SIZES
# (default 12mp:300x400 12mp:1024x768 12mp:1920x1440 24mp:1920x1280), on the same files,
# side by side and interleaved in each round, runs over all cores: our batch;
# vipsthumbnail, ImageMagick's mogrify and Pillow (drafted to 1x and to 2x the target);
# the two-ended floor (libjpeg-turbo decoding each file at our DCT scale to planes, plus
# encoding a W x H picture of planes at quality 80, and nothing between), the same with
# optimised Huffman tables, and the decode alone. ONE=1 adds the one-core runs of ours and
# the floor. ALT_DRIVER=PATH adds another build of the batch driver (e.g. before a change)
# as "ours, other build", run the same way beside the rest. Prints pictures per second (median round), peak memory of the largest process
# (/usr/bin/time -v) and each one's ratio to our batch, and checks the goals. Results also
# go to bench/out/batch/results.txt. VARIANTS (default "baseline") runs each case also on the
# same photographs made progressive ("progressive": jpegtran -progressive, libjpeg's script)
# or with a restart marker after every MCU row ("restart": jpegtran -restart 1), made
# losslessly and cached beside the photographs.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
count=${1:-100}
rounds=${ROUNDS:-3}
sizes=${SIZES:-12mp:300x400 12mp:1024x768 12mp:1920x1440 24mp:1920x1280}
one=${ONE:-0}
cores=$(nproc)

for tool in vipsthumbnail mogrify djpeg /usr/bin/time /usr/bin/python3 cmake ninja; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run tools/setup test (tools/debian-packages-test.txt)" >&2; exit 1; }
done
/usr/bin/python3 -c 'import PIL' 2>/dev/null || { echo "missing python3-pil: run tools/setup test" >&2; exit 1; }

build=${BUILD_DIR:-$root/build/batch}
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICRESIZE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target batch_driver decode_floor >/dev/null
driver=$build/bench/batch/batch_driver
floor=$build/bench/batch/decode_floor

work=$root/bench/out/batch
photos=$work/photos
"$root/bench/common/make-photos.sh" "$photos" "$count"
out=$work/run-out
tsv=$work/results.tsv
: >"$tsv"

# measure CASE NAME COMMAND: one run into an empty output folder; seconds, peak RSS, bytes.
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
  local rss bytes
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$tfile")
  rm -f "$tfile"
  case $name in
    floor* | djpeg*)
      bytes=$(sed -nE 's/.* bytes=([0-9]+).*/\1/p' "$work/last-$name.log")
      bytes=${bytes:-0} ;;
    *)
      # Every configuration that writes must have written every picture.
      local made
      made=$(find "$out" -maxdepth 1 -type f -name '*.jpg' | wc -l)
      [ "$made" -eq "$count" ] || { echo "$set $name wrote $made of $count pictures" >&2; exit 1; }
      bytes=$(find "$out" -maxdepth 1 -type f -name '*.jpg' -printf '%s\n' | awk '{s += $1} END {print s}') ;;
  esac
  echo "$set $name $round $(awk "BEGIN {print $t1 - $t0}") $rss $bytes" >>"$tsv"
  printf '  %-16s %-12s round %d: %6.2f s\n' "$set" "$name" "$round" "$(awk "BEGIN {print $t1 - $t0}")"
}

variants=${VARIANTS:-baseline}
for variant in $variants; do
for case in $sizes; do
  set=${case%%:*} size=${case#*:}
  W=${size%x*} H=${size#*x}
  src=$work/src-$set
  # Exactly COUNT pictures, in a folder of their own (the driver lists a folder).
  rm -rf "$src" && mkdir -p "$src"
  for ((i = 1; i <= count; i++)); do
    name=$(printf %02d "$i").jpg
    case $variant in
      baseline) ln "$photos/$set/$name" "$src/" ;;
      progressive | restart)
        made=$work/photos-$variant/$set/$name
        if [ ! -s "$made" ]; then
          mkdir -p "$(dirname "$made")"
          opt=-progressive && [ "$variant" = restart ] && opt="-restart 1"
          # shellcheck disable=SC2086  # one or two words, split on purpose
          jpegtran -copy all $opt "$photos/$set/$name" >"$made.tmp" && mv "$made.tmp" "$made"
        fi
        ln "$made" "$src/" ;;
      *) echo "unknown variant $variant" >&2; exit 2 ;;
    esac
  done
  files=$(printf '%q ' "$src"/*.jpg)
  list0="printf '%s\\0' $files"
  cat "$src"/*.jpg >/dev/null  # into the page cache, for everyone alike
  denom=$("$floor" 1 "$W" "$H" "$src/01.jpg" | sed -E 's/.*scale=1\/([0-9]+).*/\1/')
  echo "$set ($variant) to ${W}x${H}: $count pictures, our DCT scale 1/$denom, $cores cores"
  c="$set:${W}x${H}"
  [ "$variant" = baseline ] || c="$set/$variant:${W}x${H}"
  for ((round = 1; round <= rounds; round++)); do
    if [ "$one" = 1 ]; then
      measure "$c" ours_1 "'$driver' '$src' '$out' $W $H 1"
      measure "$c" floor2_1 "'$floor' --encode 1 $W $H $files"
    fi
    measure "$c" ours_all "'$driver' '$src' '$out' $W $H $cores"
    [ -z "${ALT_DRIVER:-}" ] || measure "$c" alt_all "'$ALT_DRIVER' '$src' '$out' $W $H $cores"
    measure "$c" vips_all "$list0 | VIPS_CONCURRENCY=1 xargs -0 -P $cores -n 4 vipsthumbnail -s ${W}x${H}! -o '$out/%s.jpg[Q=80]'"
    measure "$c" magick_all "$list0 | MAGICK_THREAD_LIMIT=1 xargs -0 -P $cores -n 4 mogrify -path '$out' -define jpeg:size=$((2 * W))x$((2 * H)) -filter Box -resize ${W}x${H}! -quality 80"
    measure "$c" pillow1_all "/usr/bin/python3 '$here/pillow_resize.py' $cores '$out' $W $H 1 $files"
    measure "$c" pillow2_all "/usr/bin/python3 '$here/pillow_resize.py' $cores '$out' $W $H 2 $files"
    measure "$c" floor2_all "'$floor' --encode $cores $W $H $files"
    measure "$c" floor2opt_all "'$floor' --encode --optimize $cores $W $H $files"
    measure "$c" floor_all "'$floor' $cores $W $H $files"
  done
done
done
rm -rf "$out"

/usr/bin/python3 - "$tsv" "$count" "$cores" <<'PY' | tee "$work/results.txt"
import collections, os, statistics, sys
tsv, count, cores = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
# The batch's memory budget: 2 GiB, or half the physical memory when less.
budget = min(2048, os.sysconf("SC_PAGE_SIZE") * os.sysconf("SC_PHYS_PAGES") / 2 / 2**20)
runs = collections.defaultdict(list)
rss = collections.defaultdict(int)
size = {}
order = []
for line in open(tsv):
    case, name, _round, secs, kb, nbytes = line.split()
    if (case, name) not in runs: order.append((case, name))
    runs[(case, name)].append(float(secs))
    rss[(case, name)] = max(rss[(case, name)], int(kb))
    size[(case, name)] = int(nbytes)
label = {
    "ours_1": "ours, 1 worker", "ours_all": f"ours, {cores} workers", "alt_all": f"ours, other build, {cores} workers",
    "vips_all": f"vipsthumbnail, xargs -P {cores}",
    "magick_all": f"mogrify, xargs -P {cores}",
    "pillow1_all": f"Pillow draft 1x, Pool({cores})", "pillow2_all": f"Pillow draft 2x, Pool({cores})",
    "floor2_1": "floor decode+encode, 1 thread",
    "floor2_all": f"floor decode+encode, {cores} thr",
    "floor2opt_all": f"floor, optimised Huffman, {cores} thr",
    "floor_all": f"decode alone, {cores} threads",
}
rate = {k: count / statistics.median(v) for k, v in runs.items()}
goals = []
cases = list(dict.fromkeys(k[0] for k in order))
for c in cases:
    rows = [k for k in order if k[0] == c]
    ours = rate[(c, "ours_all")]
    print(f"\n{c}: {count} pictures, median of {len(runs[rows[0]])} rounds")
    print(f"  {'':38} {'pictures/s':>10} {'peak MB':>8} {'ours/this':>9} {'kB/pic':>7}")
    for k in rows:
        kb = size[k] / count / 1024 if size[k] else float("nan")
        print(f"  {label[k[1]]:38} {rate[k]:10.1f} {rss[k] / 1024:8.1f} {ours / rate[k]:9.2f} {kb:7.1f}")
    peers = [k for k in rows if k[1].split("_")[0] in ("vips", "magick", "pillow1", "pillow2")]
    best = max(peers, key=lambda k: rate[k])
    need = 1.2 if c.endswith(":300x400") else 1.5
    goals.append((c, f"ours/fastest peer ({label[best[1]]})", ours / rate[best], f">= {need}", ours / rate[best] >= need))
    fl = rate[(c, "floor2_all")] / ours
    goals.append((c, "ours time / two-ended floor time", fl, "<= 1.25", fl <= 1.25))
    if (c, "alt_all") in rate:
        goals.append((c, "other build's time / two-ended floor time", rate[(c, "floor2_all")] / rate[(c, "alt_all")], "<= 1.25",
                      rate[(c, "floor2_all")] / rate[(c, "alt_all")] <= 1.25))
    mb = rss[(c, "ours_all")] / 1024
    goals.append((c, "ours peak memory, MB (batch budget)", mb, f"<= {budget:.0f}", mb <= budget))
print("\ngoals")
for c, what, value, bound, met in goals:
    print(f"  {c:16} {what:50} {value:8.2f} {bound:>8}  {'met' if met else 'NOT met'}")
PY
