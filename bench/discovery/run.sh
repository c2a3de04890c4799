#!/usr/bin/env bash
# Discovery beside find, on one tree of 100,000 files (one in ten a ".jpg") in 1,000
# folders under bench/out/. Both run as whole processes, alternating, after a warm-up, so
# the cache is warm for both; prints the median of each and their ratio. The goal is
# discovery (list filled) in at most twice find's time; exits 1 when it is missed.
#
#   bench/discovery/run.sh            # builds the default preset if needed
#   REPS=21 BUILD_DIR=build/mine bench/discovery/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

reps=${REPS:-15}
build=${BUILD_DIR:-build/default}
tree=bench/out/discovery-tree
done_mark=bench/out/discovery-tree.done

if [ -z "${BUILD_DIR:-}" ] && [ ! -f "$build/build.ninja" ]; then
  cmake --preset default >/dev/null
elif [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICRESIZE_BUILD_BENCH=ON >/dev/null
else
  # The benchmarks are built only when asked for, also in a tree configured before.
  cmake -S . -B "$build" -DPICRESIZE_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target discovery_bench >/dev/null
driver=$build/bench/discovery/discovery_bench

# 100 top folders with 9 sub folders each; every folder holds 100 files: 10 pictures in
# mixed letter case and 90 others, some of them near misses (".jpeg", ".jpg.txt").
if [ ! -f "$done_mark" ]; then
  echo "making $tree ..."
  rm -rf "$tree"
  mkdir -p "$tree"
  for t in $(seq -w 0 99); do
    for s in top 1 2 3 4 5 6 7 8 9; do
      if [ "$s" = top ]; then dir=$tree/t$t; else dir=$tree/t$t/s$s; fi
      mkdir -p "$dir"
      (cd "$dir" && touch IMG_{0..7}.jpg DSC_8.JPG Photo_9.Jpg \
        f{00..39}.png n{00..19}.txt m{00..19}.jpeg x{00..9}.jpg.txt)
    done
  done
  touch "$done_mark"
fi

files=$(find "$tree" -type f | wc -l)
folders=$(find "$tree" -mindepth 1 -type d | wc -l)
want=$(find "$tree" -iname '*.jpg' | wc -l)
got=$("$driver" "$tree")
if [ "$got" != "$want" ]; then
  echo "discovery listed $got entries, find $want" >&2
  exit 2
fi

time_ms() {  # runs "$@" with output discarded; prints its wall time in ms
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  local end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", (e - s) * 1000 }'
}
run_find() { find "$tree" -iname '*.jpg'; }
run_ours() { "$driver" "$tree"; }

run_find >/dev/null; run_ours >/dev/null  # warm-up
find_times=()
ours_times=()
for ((i = 0; i < reps; i++)); do
  if ((i % 2 == 0)); then
    find_times+=("$(time_ms run_find)")
    ours_times+=("$(time_ms run_ours)")
  else
    ours_times+=("$(time_ms run_ours)")
    find_times+=("$(time_ms run_find)")
  fi
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
find_ms=$(median "${find_times[@]}")
ours_ms=$(median "${ours_times[@]}")
ratio=$(awk -v a="$ours_ms" -v b="$find_ms" 'BEGIN { printf "%.2f", a / b }')

echo "tree: $tree ($files files, $folders folders, $want pictures)"
echo "find -iname '*.jpg'        median ${find_ms} ms of $reps runs"
echo "discovery, list filled     median ${ours_ms} ms of $reps runs"
if awk -v r="$ratio" 'BEGIN { exit !(r <= 2) }'; then
  echo "ratio discovery/find: $ratio (goal <= 2: met)"
else
  echo "ratio discovery/find: $ratio (goal <= 2: MISSED)"
  exit 1
fi
