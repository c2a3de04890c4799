#!/bin/sh
# Three shards of one folder, run side by side by GNU parallel, write byte for byte the
# files that one run over the whole folder writes (collisions numbered across shards
# included) with one record of them all, and each shard alone writes only its own share.
# Usage: shards_under_parallel.sh PATH/TO/picresize-batch
set -eu
batch=$1
command -v parallel >/dev/null || { echo "GNU parallel is not installed" >&2; exit 1; }
command -v convert >/dev/null || { echo "ImageMagick's convert is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$work/src
mkdir -p "$src/a/deep" "$src/b" "$work/single" "$work/sharded"

# Pictures of different sizes and patterns in folders of different sizes, with names that
# collide between folders (so the numbering must come from the whole list).
i=0
for size in 120x90 64x64 200x50 33x77 90x120 150x150 48x36 80x60 101x99 60x200; do
  i=$((i + 1))
  convert -size "$size" "plasma:fractal" -seed "$i" -quality 92 "$src/p$i.jpg"
done
for n in 1 2 3; do convert -size 70x50 gradient:red-blue "$src/a/p$n.JPG"; done
for n in 1 4; do convert -size 50x70 gradient:green-yellow "$src/a/deep/p$n.jpg"; done
convert -size 40x40 xc:gray "$src/b/p2.jpg"
printf 'not a picture' > "$src/b/broken.jpg"

set +e
"$batch" -q -r -W 37.5 -H 29 "$src" "$work/single"
single=$?
parallel --will-cite --halt never "$batch" -q -r -W 37.5 -H 29 --shard {}/3 "$src" "$work/sharded" ::: 1 2 3
sharded=$?
set -e
# The broken picture fails in one run and in exactly one shard.
[ "$single" -eq 1 ] || { echo "single run exited $single, expected 1" >&2; exit 1; }
[ "$sharded" -eq 1 ] || { echo "parallel reported $sharded failed shards, expected 1" >&2; exit 1; }

count=$(ls "$work/single" | wc -l)
[ "$count" -eq 16 ] || { echo "single run wrote $count files, expected 16" >&2; exit 1; }
if ! diff -r -x .picresize-record "$work/single" "$work/sharded"; then
  echo "the shards together differ from the single run" >&2
  exit 1
fi
# The three shards shared one record: each output on one whole line, made from the source
# that the single run made it from.
pairs() { cut -f 2,3 "$1/.picresize-record" | sort; }
if ! pairs "$work/single" | cmp -s - "$(pairs "$work/sharded" >"$work/sharded.pairs"; echo "$work/sharded.pairs")"; then
  echo "the shards' record differs from the single run's:" >&2
  pairs "$work/single" | diff - "$work/sharded.pairs" >&2
  exit 1
fi
# A line as each output is begun (its size and time "-") and one once it is written.
written=$(awk -F '\t' '$7 != "-"' "$work/sharded/.picresize-record" | wc -l)
begun=$(awk -F '\t' '$7 == "-"' "$work/sharded/.picresize-record" | wc -l)
[ "$written" -eq "$count" ] && [ "$begun" -eq "$count" ] ||
  { echo "the shards' record has $written lines of outputs written and $begun begun, not $count each" >&2; exit 1; }
# Each shard alone writes its share, never a file of another.
total=0
for k in 1 2 3; do
  mkdir "$work/only$k"
  "$batch" -q -r -W 37.5 -H 29 --shard "$k/3" "$src" "$work/only$k" || true
  n=$(ls "$work/only$k" | wc -l)
  total=$((total + n))
  for f in "$work/only$k"/*; do cmp -s "$f" "$work/single/$(basename "$f")" || { echo "shard $k: $f differs" >&2; exit 1; }; done
  echo "shard $k/3 alone: $n files, each identical to the single run's"
done
[ "$total" -eq 16 ] || { echo "the shards alone wrote $total files, expected 16" >&2; exit 1; }
echo "3 shards under parallel: $count files, identical to one run (sha256 of all, in name order: $(cd "$work/sharded" && cat -- * | sha256sum | cut -c1-16))"
