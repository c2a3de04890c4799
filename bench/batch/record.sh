#!/usr/bin/env bash
# picresize-batch with its record in SAVE_FOLDER (.picresize-record), beside a build
# without it, one command:
#
#   BEFORE=/path/to/old/picresize-batch bench/batch/record.sh [COUNT]   (default 2000; ROUNDS=3)
#
# AFTER defaults to build/default/cli/picresize-batch of this tree. Three things, each run by
# both programs on the same files:
#   1. the issue's resume: -r over 2023/IMG_0001.JPG and 2024/IMG_0001.JPG, then
#      2023b/IMG_0001.JPG added and the run resumed with --skip-existing: what each entry
#      became, and which picture each output holds (told by its colour);
#   2. the folders swapped: outputs made from 49 camera pictures of ../shared/corpus, then
#      `picresize-batch OUTPUTS ORIGINALS`: the exit status and how many originals changed;
#   3. what the record costs: COUNT small pictures (64 x 48, the case where the per-file
#      work weighs most) into an empty folder, then resumed with --skip-existing (all
#      skipped), one worker per core; the median of ROUNDS, both programs interleaved.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
count=${1:-2000}
rounds=${ROUNDS:-3}
after=${AFTER:-$root/build/default/cli/picresize-batch}
before=${BEFORE:?set BEFORE to a picresize-batch built without the record}
corpus=${CORPUS:-$root/../shared/corpus/jpeg/cameras}
command -v convert >/dev/null || { echo "ImageMagick's convert is needed" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

colour_of() { convert "$1" -gravity center -crop 1x1+0+0 -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:; }

echo "== 1. a same-named picture added, then resumed (--skip-existing)"
for who in before after; do
  prog=${!who}
  d=$work/resume-$who
  mkdir -p "$d/src/2023" "$d/src/2024" "$d/out"
  convert -size 64x48 xc:'rgb(220,30,30)' "$d/src/2023/IMG_0001.JPG"
  convert -size 64x48 xc:'rgb(30,40,220)' "$d/src/2024/IMG_0001.JPG"
  "$prog" -q -r "$d/src" "$d/out"
  mkdir -p "$d/src/2023b"
  convert -size 64x48 xc:'rgb(30,200,40)' "$d/src/2023b/IMG_0001.JPG"
  set +e
  "$prog" -q -r --skip-existing --json "$d/src" "$d/out" >"$d/resume.json"
  status=$?
  set -e
  echo "$who: exit $status"
  grep -v '"summary"' "$d/resume.json" |
    sed -E 's/.*"source":"[^"]*\/src\/([^"]*)","output":("[^"]*"|null).*"ok":(true|false)(,"skipped":true)?.*/  \1 -> \2 ok=\3\4/; s|"[^"]*/out/|"|'
  for f in "$d/out"/*.JPG; do echo "  $(basename "$f") holds rgb($(colour_of "$f"))  (2023 red, 2023b green, 2024 blue)"; done
done

echo "== 2. the two folders swapped"
[ -d "$corpus" ] || { echo "no corpus at $corpus: part 2 left out" >&2; }
if [ -d "$corpus" ]; then
  for who in before after; do
    prog=${!who}
    d=$work/swap-$who
    mkdir -p "$d/originals" "$d/outputs"
    n=0
    for f in "$corpus"/*.jpg; do
      n=$((n + 1)); [ "$n" -le 49 ] || break
      cp "$f" "$d/originals/P$(printf %03d "$n").jpg"
      chmod u+w "$d/originals/P$(printf %03d "$n").jpg"  # the corpus is read-only; photographs are not
    done
    "$prog" -q "$d/originals" "$d/outputs"
    (cd "$d/originals" && sha256sum -- * >"$d/sums")
    set +e
    "$prog" -q "$d/outputs" "$d/originals"
    status=$?
    set -e
    changed=$(cd "$d/originals" && sha256sum -c --quiet "$d/sums" 2>/dev/null | grep -c FAILED || true)
    sizes=$(for f in "$d/originals"/*.jpg; do identify -format '%wx%h\n' "$f" 2>/dev/null; done | sort | uniq -c | sort -rn | head -1)
    echo "$who: exit $status, originals replaced: $changed of 49 (most common size now: $sizes)"
  done
fi

echo "== 3. the cost of the record: $count pictures of 64 x 48, all cores, median of $rounds"
mkdir -p "$work/small"
convert -size 64x48 plasma:fractal -seed 7 -quality 90 "$work/small/p0.jpg"
for i in $(seq 1 $((count - 1))); do ln "$work/small/p0.jpg" "$work/small/p$i.jpg"; done
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
elapsed() { local s e; s=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; e=$(date +%s.%N); echo "$e - $s" | bc; }
for who in before after; do : >"$work/$who.fresh"; : >"$work/$who.resume"; done
for r in $(seq 1 "$rounds"); do
  for who in before after; do
    prog=${!who}
    rm -rf "$work/o-$who"; mkdir "$work/o-$who"
    elapsed "$prog" -q "$work/small" "$work/o-$who" >>"$work/$who.fresh"
    elapsed "$prog" -q --skip-existing "$work/small" "$work/o-$who" >>"$work/$who.resume"
  done
done
for who in before after; do
  printf '%-7s fresh %6.3f s   resumed (all skipped) %6.3f s\n' "$who" \
    "$(median <"$work/$who.fresh")" "$(median <"$work/$who.resume")"
done
awk -v bf="$(median <"$work/before.fresh")" -v af="$(median <"$work/after.fresh")" \
    -v br="$(median <"$work/before.resume")" -v ar="$(median <"$work/after.resume")" \
    'BEGIN { printf "after / before: fresh %.3f, resumed %.3f\n", af / bf, ar / br }'
echo "record after the fresh run: $(wc -l <"$work/o-after/.picresize-record") lines, $(wc -c <"$work/o-after/.picresize-record") bytes"
