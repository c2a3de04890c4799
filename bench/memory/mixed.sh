#!/usr/bin/env bash
# Peak resident memory over a long mixed batch, one command:
#
#   bench/memory/mixed.sh [COUNT]     (default 1000 pictures; ROUNDS=1 by default)
#
# COUNT pictures in a shuffled order (seeded, the same every run), large and small mixed:
# 30 % 12 MP photographs, 15 % 24 MP, 40 % 640 x 480 photographs, 5 % 4096 x 3072 PNGs
# (named .jpg, decoded whole by Qt's reader) and 10 % progressive 4:4:4 JPEGs of 6000 x 4000
# (libjpeg keeps all their coefficients), all through picresize-batch --keep-aspect
# --shrink-only -W 3000 -H 3000: each picture keeps its size up to 3000 on its longer side,
# so the targets range from 640 x 480 to 3000 x 2250. Every worker's heap thus meets large
# and small pictures in turn, which is where an allocator keeps what was freed. Prints the
# peak resident memory (/usr/bin/time -f %M) against the memory budget; the goal: peak <=
# budget + 150 MB. ALT_BATCH=path runs another build of picresize-batch beside it (e.g. the
# tree before a change), interleaved in each round. Results also go to
# bench/out/memory/mixed.txt.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
count=${1:-1000}
rounds=${ROUNDS:-1}

for tool in vips /usr/bin/time cmake; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run tools/setup (tools/debian-packages.txt)" >&2; exit 1; }
done

batch=${BATCH:-}
if [ -z "$batch" ]; then
  (cd "$root" && cmake --preset default >/dev/null && cmake --build --preset default -j4 --target picresize-batch batch_driver >/dev/null)
  batch=$root/build/default/cli/picresize-batch
fi
alt=${ALT_BATCH:-}

work=$root/bench/out/memory
photos=$work/photos
"$root/bench/common/make-photos.sh" "$photos" 20
src=$work/mixed-src
mkdir -p "$src"
for i in $(seq -w 1 10); do
  [ -s "$src/small-$i.jpg" ] || vips thumbnail "$photos/12mp/$i.jpg" "$src/small-$i.jpg[Q=90]" 640 --height 480
  [ -s "$src/png-$i.png" ] || vips thumbnail "$photos/12mp/$i.jpg" "$src/png-$i.png" 4096 --height 3072
  [ -s "$src/prog-$i.jpg" ] || vips jpegsave "$photos/24mp/$i.jpg" "$src/prog-$i.jpg" --Q 90 --interlace --subsample-mode off
done

# The list: COUNT names, each a hard link to one of the kinds above, in a seeded shuffle.
list=$work/mixed-list.txt
pictures=$work/mixed-$count
if [ ! -s "$list" ] || [ "$(wc -l <"$list")" -ne "$count" ] || [ ! -d "$pictures" ]; then
  rm -rf "$pictures" && mkdir -p "$pictures"
  for n in $(seq 1 "$count"); do
    k=$((n % 20)) d=$(printf '%02d' $(((n / 20) % 10 + 1)))
    if [ $k -lt 6 ]; then from=$photos/12mp/$d.jpg
    elif [ $k -lt 9 ]; then from=$photos/24mp/$d.jpg
    elif [ $k -lt 17 ]; then from=$src/small-$d.jpg
    elif [ $k -lt 18 ]; then from=$src/png-$d.png
    else from=$src/prog-$d.jpg
    fi
    ln -f "$from" "$pictures/$(printf '%05d' "$n").jpg"
  done
  ls "$pictures"/*.jpg | awk 'BEGIN { srand(13) } { print rand() "\t" $0 }' | sort -k1,1 | cut -f2- >"$list"
fi

out=$work/mixed-out
results=$work/mixed.txt
# The default budget, as the batch driver of the same tree reports it from a one-picture run.
mkdir -p "$work/mixed-one" "$out"
ln -f "$src/small-01.jpg" "$work/mixed-one/"
budget=$("$root/build/default/bench/batch/batch_driver" "$work/mixed-one" "$out" 8 8 2>&1 | grep -o 'budget_mib=[0-9]*' | cut -d= -f2 || true)
budget=${budget:-2048}

declare -A peaks times
run() {  # name binary
  local tfile
  tfile=$(mktemp)
  rm -rf "$out" && mkdir -p "$out"
  /usr/bin/time -f '%M %e' -o "$tfile" "$2" -q --keep-aspect --shrink-only -W 3000 -H 3000 --list "$list" "$out" || true
  read -r kb seconds <"$tfile" || true
  peaks[$1]+="$kb "
  times[$1]+="$seconds "
  rm -f "$tfile"
}
cat "$list" | xargs cat >/dev/null  # into the page cache
for r in $(seq "$rounds"); do
  run ours "$batch"
  if [ -n "$alt" ]; then run alt "$alt"; fi
done
rm -rf "$out"

budgetMb=$((budget * 1048576 / 1000000))
{
  printf '%-6s %10s %10s %8s  %s\n' run peak_MB budget_MB over_MB "seconds (each round)"
  for name in ours alt; do
    [ -n "${peaks[$name]:-}" ] || continue
    most=$(tr ' ' '\n' <<<"${peaks[$name]}" | grep -v '^$' | sort -n | tail -n 1)
    mb=$((most * 1024 / 1000000))
    printf '%-6s %10d %10d %8d  %s\n' "$name" "$mb" "$budgetMb" "$((mb - budgetMb))" "${times[$name]}"
  done
  echo "$count pictures mixed, $(nproc) CPUs, the highest peak of $rounds rounds; MB = 10^6 bytes; goal: over_MB <= 150"
} | tee "$results"
