#!/usr/bin/env bash
# Many small pictures, one command:
#
#   bench/batch/small.sh            (ROUNDS=3, best of them; WORKERS="1 2 4 8 15")
#
# Two sets, made once and kept under bench/out/small/ (bench/batch/make-small.py):
# 20,000 JPEGs of 64 x 48 to 16 x 12 ("tiny") and 3,000 JPEGs of 640 x 480 to 160 x 120
# ("vga"), unique names, one output folder. For each set, side by side and interleaved in
# each round: picresize-batch at each worker count of WORKERS (-j), vipsthumbnail through
# `xargs -P N -n 100` at each count of VIPS_P (default 15; one decode thread per process),
# the decode + encode floor at 1 and 15 threads (decode_floor --encode, nothing written: what
# the machine gives this work in parallel, the bound for any batch's speed-up), and, for the
# tiny set, the floor of the batch's own write path (write_floor: each output
# written through WriteFileAtomically, an unnamed temporary linked in, on 1, 4 and 15
# threads into one folder, and on 15 threads spread over 15 folders). ALT=PATH adds another
# build of picresize-batch (e.g. before a change) at the same worker counts. Prints the best
# time of each, its ratio to the best worker count's and to one worker's, and checks the
# goals: tiny, 15 workers within 1.1 x the best count; vga, 15 workers >= 11 x one; tiny,
# 15 workers >= 2 x vipsthumbnail -P15. Results also go to bench/out/small/results.txt.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
rounds=${ROUNDS:-3}
workers=${WORKERS:-1 2 4 8 15}
vips_p=${VIPS_P:-15}

for tool in vipsthumbnail /usr/bin/python3 cmake ninja xargs; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run tools/setup test (tools/debian-packages-test.txt)" >&2; exit 1; }
done
/usr/bin/python3 -c 'import PIL' 2>/dev/null || { echo "missing python3-pil: run tools/setup test" >&2; exit 1; }

build=${BUILD_DIR:-$root/build/batch}
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICRESIZE_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target picresize-batch write_floor decode_floor >/dev/null
ours=$build/cli/picresize-batch
floor=$build/bench/batch/write_floor
dfloor=$build/bench/batch/decode_floor

work=$root/bench/out/small
out=$work/run-out
tsv=$work/results.tsv
mkdir -p "$work"
: >"$tsv"

# make SET COUNT W H: the set's folder, made once.
make_set() {
  local dir=$work/$1
  if [ "$(find "$dir" -maxdepth 1 -name '*.jpg' 2>/dev/null | wc -l)" -ne "$2" ]; then
    echo "making $2 pictures of $3 x $4 in $dir" >&2
    rm -rf "$dir"
    /usr/bin/python3 "$here/make-small.py" "$dir" "$2" "$3" "$4"
  fi
  cat "$dir"/*.jpg >/dev/null  # into the page cache, for everyone alike
}

# measure SET NAME EXPECTED COMMAND: one run into an empty output folder.
measure() {
  local set=$1 name=$2 expected=$3 cmd=$4
  rm -rf "$out" && mkdir -p "$out"
  sync
  local t0 t1
  t0=$(date +%s.%N)
  if ! bash -c "$cmd" >"$work/last-$name.log" 2>&1; then
    echo "$set $name failed:" >&2
    tail -n 5 "$work/last-$name.log" >&2
    exit 1
  fi
  t1=$(date +%s.%N)
  local made
  made=$(find "$out" -type f -name '*.jpg' | wc -l)
  [ "$made" -eq "$expected" ] || { echo "$set $name wrote $made of $expected pictures" >&2; exit 1; }
  echo "$set $name $round $(awk "BEGIN {print $t1 - $t0}")" >>"$tsv"
  printf '  %-5s %-14s round %d: %6.2f s\n' "$set" "$name" "$round" "$(awk "BEGIN {print $t1 - $t0}")"
}

make_set tiny 20000 64 48
make_set vga 3000 640 480
# One output of the tiny set, for the write floor.
rm -rf "$out" && mkdir -p "$out"
"$ours" -q -W 16 -H 12 --list <(ls -d "$work/tiny/p00001.jpg") "$out"
sample=$work/sample-16x12.jpg
cp "$out/p00001.jpg" "$sample"

for case in tiny:20000:16x12 vga:3000:160x120; do
  IFS=: read -r set count size <<<"$case"
  W=${size%x*} H=${size#*x}
  src=$work/$set
  echo "$set: $count pictures to ${W}x${H}, $(nproc) cores"
  for ((round = 1; round <= rounds; round++)); do
    for j in $workers; do
      measure "$set" "ours_j$j" "$count" "'$ours' -q -j $j -W $W -H $H '$src' '$out'"
      [ -z "${ALT:-}" ] || measure "$set" "alt_j$j" "$count" "'$ALT' -q -j $j -W $W -H $H '$src' '$out'"
    done
    for p in $vips_p; do
      measure "$set" "vips_P$p" "$count" \
        "cd '$src' && ls | VIPS_CONCURRENCY=1 xargs -P $p -n 100 vipsthumbnail -s ${W}x${H}! -o '$out/%s.jpg[Q=80]'"
    done
    # The machine's own parallelism for this work: libjpeg-turbo decoding each file at our
    # DCT scale and encoding a picture of the target size, no file written (decode_floor).
    for t in 1 15; do measure "$set" "floor_t$t" 0 "'$dfloor' --encode $t $W $H $src/*.jpg"; done
    if [ "$set" = tiny ]; then
      for t in 1 4 15; do measure "$set" "write_t$t" "$count" "'$floor' '$sample' '$out' $count $t"; done
      measure "$set" "write_t15_f15" "$count" "'$floor' '$sample' '$out' $count 15 15"
    fi
  done
done
rm -rf "$out"

/usr/bin/python3 - "$tsv" <<'PY' | tee "$work/results.txt"
import collections, sys
best = collections.OrderedDict()
for line in open(sys.argv[1]):
    s, name, _round, secs = line.split()
    best[(s, name)] = min(best.get((s, name), float("inf")), float(secs))
ok = True
for s in dict.fromkeys(k[0] for k in best):
    rows = {n: t for (ss, n), t in best.items() if ss == s}
    ours = {n: t for n, t in rows.items() if n.startswith("ours_j")}
    top = min(ours.values())
    one = ours.get("ours_j1")
    print(f"{s}: best of rounds, seconds (x the best worker count's time; speed-up over -j 1)")
    for n, t in rows.items():
        extra = f"  {t / top:5.2f} x best" if n.startswith(("ours", "alt")) else ""
        if one and n.startswith(("ours", "alt")):
            extra += f"  {one / t:5.2f} x -j 1"
        if n == "floor_t15" and "floor_t1" in rows:
            extra = f"  {rows['floor_t1'] / t:5.2f} x floor_t1"
        print(f"  {n:16s} {t:7.2f} s{extra}")
    all15 = ours.get("ours_j15")
    if all15 is None:
        continue
    if s == "tiny":
        good = all15 <= 1.1 * top
        ok &= good
        print(f"  goal: -j 15 within 1.1 x the best count: {all15 / top:.2f} x  {'met' if good else 'NOT MET'}")
        if "vips_P15" in rows:
            lead = rows["vips_P15"] / all15
            ok &= lead >= 2
            print(f"  goal: -j 15 >= 2 x vipsthumbnail -P15: {lead:.2f} x  {'met' if lead >= 2 else 'NOT MET'}")
    if s == "vga" and one:
        gain = one / all15
        ok &= gain >= 11
        print(f"  goal: -j 15 >= 11 x -j 1: {gain:.2f} x  {'met' if gain >= 11 else 'NOT MET'}")
print("all goals met" if ok else "some goal NOT met")
PY
