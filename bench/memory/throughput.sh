#!/usr/bin/env bash
# What the memory budget costs on ordinary photographs, one command:
#
#   bench/memory/throughput.sh [COUNT]     (default 40 photos of 12 MP; ROUNDS=3 by default)
#
# Runs the headless batch driver on COUNT 12-megapixel photographs (bench/common/make-photos.sh)
# to 300 x 400 over all cores, side by side and interleaved in each round:
#   budget     the default budget;
#   unbounded  a budget of 1 TiB, which no picture ever waits for (the estimate is still made);
#   before     PRE_DRIVER, when set: a batch driver built from a revision without the budget.
# Prints pictures per second (median round), peak resident memory (/usr/bin/time -f %M) and
# each one's ratio to the default budget. Results also go to bench/out/memory/throughput.txt.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
count=${1:-40}
rounds=${ROUNDS:-3}

driver=${DRIVER:-}
if [ -z "$driver" ]; then
  (cd "$root" && cmake --preset default >/dev/null && cmake --build --preset default -j4 --target batch_driver >/dev/null)
  driver=$root/build/default/bench/batch/batch_driver
fi
pre=${PRE_DRIVER:-}

work=$root/bench/out/memory
"$root/bench/common/make-photos.sh" "$work/photos" "$count"
ls "$work"/photos/12mp/*.jpg | head -n "$count" >"$work/photos12.txt"
out=$work/run-out
results=$work/throughput.txt

declare -A rates peaks
run() {  # name driver budget_mib
  local tfile log
  tfile=$(mktemp) log=$(mktemp)
  rm -rf "$out" && mkdir -p "$out"
  /usr/bin/time -f %M -o "$tfile" "$2" "$work/photos12.txt" "$out" 300 400 0 $3 >"$log" 2>&1 || true
  rates[$1]+="$(grep -o 'per_second=[0-9.]*' "$log" | cut -d= -f2) "
  peaks[$1]+="$(tail -n 1 "$tfile") "
  rm -f "$tfile" "$log"
}
cat "$work"/photos/12mp/*.jpg >/dev/null  # into the page cache
run warmup "$driver" ""
for r in $(seq "$rounds"); do
  run budget "$driver" ""
  run unbounded "$driver" 1048576
  if [ -n "$pre" ]; then run before "$pre" ""; fi
done
rm -rf "$out"

median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
base=$(median <<<"${rates[budget]}")
{
  printf '%-10s %12s %10s %12s  %s\n' run pictures/s vs_budget peak_MB rounds
  for name in budget unbounded before; do
    [ -n "${rates[$name]:-}" ] || continue
    m=$(median <<<"${rates[$name]}")
    p=$(median <<<"${peaks[$name]}")
    printf '%-10s %12s %10.3f %12d  %s\n' "$name" "$m" "$(echo "$m / $base" | bc -l)" $((p * 1024 / 1000000)) "${rates[$name]}"
  done
  echo "$count photos of 12 MP to 300 x 400, $(nproc) cores, median of $rounds rounds; MB = 10^6 bytes"
} | tee "$results"
