#!/usr/bin/env bash
# Resident memory of picresize-batch under a container's limits, emulated, one command:
#
#   bench/memory/limit.sh [COUNT]      (default 200 photographs of 12 MP; as root)
#
# Each run gets its own private mount namespace (unshare -m) in which a fake cgroup tree is
# bind-mounted over /sys/fs/cgroup and a fake /proc/self/cgroup over the program's own, so
# the program reads the limit as a container would show it, while the machine's real
# cgroups stay as they are. Nothing enforces the fake limit: the run's peak resident memory
# (/usr/bin/time %M) is set beside it instead, with the limit less the margin that the
# program keeps under it. COUNT photographs of 12 MP (bench/common/make-photos.sh, 15 files
# linked under COUNT names) to 1920 x 1440, the cases:
#   none            no limit
#   v2 N MiB        memory.max of N MiB (cgroup v2), default workers, then -j 15 and -j 1
#   v1 120MiB       memory.limit_in_bytes (cgroup v1)
#   v1 1GiB 2cpu    a v1 container of 1 GiB and 2 CPUs (cpu.cfs_quota_us 200000)
#   shared 4GB      a 4 GB job cgroup of which 3 GB are in use by others (memory.current)
#   ulimit -v       -j 15 under ulimit -v 1200000, then the default workers
#   mixed N MiB     bench/memory/mixed.sh's batch of large and small pictures (made by
#                   `bench/memory/mixed.sh 300` beforehand) under memory.max of N MiB
# BIN= another picresize-batch (a build from before) run the same way, side by side.
# Results: bench/out/memory/limit.txt.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
count=${1:-200}
if [ "$(id -u)" != 0 ] || ! command -v unshare >/dev/null; then
  echo "limit.sh: needs root and unshare (a private mount namespace for the fake cgroup files)" >&2
  exit 2
fi
(cd "$root" && cmake --preset default >/dev/null && cmake --build --preset default -j4 --target picresize-batch >/dev/null)
ours=$root/build/default/cli/picresize-batch
other=${BIN:-}

work=$root/bench/out/memory
"$root/bench/common/make-photos.sh" "$root/bench/out/photos" 15
src=$work/limit-src
if [ "$(find "$src" -name '*.jpg' 2>/dev/null | wc -l)" != "$count" ]; then
  rm -rf "$src" && mkdir -p "$src"
  for ((i = 0; i < count; i++)); do
    ln "$root/bench/out/photos/12mp/$(printf %02d $((i % 15 + 1))).jpg" "$src/$(printf %04d "$i").jpg"
  done
fi
cat "$src"/*.jpg >/dev/null  # into the page cache
out=$work/limit-out
fakes=$work/limit-fakes
results=$work/limit.txt
mib=$((1 << 20))

# A fake cgroup tree under $1: v2 (memory.max and memory.current at the root of the
# process's cgroup "/") or v1 (memory and cpu hierarchies), and its /proc/self/cgroup.
make_tree() {  # folder kind memory_limit memory_used cpu_quota
  local t=$1
  rm -rf "$t" && mkdir -p "$t/cg"
  if [ "$2" = v2 ]; then
    echo "0::/" >"$t/cgroup"
    echo "cpu memory" >"$t/cg/cgroup.controllers"
    echo "$3" >"$t/cg/memory.max"
    [ -z "${4:-}" ] || echo "$4" >"$t/cg/memory.current"
    echo "${5:-max} 100000" >"$t/cg/cpu.max"
  else
    printf '4:memory:/\n2:cpu,cpuacct:/\n' >"$t/cgroup"
    mkdir -p "$t/cg/memory" "$t/cg/cpu"
    echo "$3" >"$t/cg/memory/memory.limit_in_bytes"
    echo "${4:-0}" >"$t/cg/memory/memory.usage_in_bytes"
    echo "${5:--1}" >"$t/cg/cpu/cpu.cfs_quota_us"
    echo 100000 >"$t/cg/cpu/cpu.cfs_period_us"
  fi
}

# Runs one case: prints seconds, peak MB and the line that tells the workers that fit.
run() {  # binary tree_or_none jobs ulimit_v batch
  local bin=$1 tree=$2 jobs=$3 ulim=$4 batch=$5 tfile log
  tfile=$(mktemp) log=$(mktemp)
  rm -rf "$out" && mkdir -p "$out"
  # The shell's own process becomes the program (exec), so /proc/$$ is the program's.
  local cmd="exec $bin ${jobs:+-j $jobs} $batch $out"
  [ -z "$ulim" ] || cmd="ulimit -v $ulim; $cmd"
  if [ "$tree" != none ]; then
    cmd="mount --bind $tree/cg /sys/fs/cgroup && mount --bind $tree/cgroup /proc/\$\$/cgroup && $cmd"
  fi
  /usr/bin/time -f '%e %M' -o "$tfile" unshare -m --propagation private sh -c "$cmd" 2>"$log" || true
  read -r secs kb <"$tfile"
  local workers
  workers=$(grep -o '[0-9]* workers fit' "$log" | head -1 || true)
  echo "$secs $((kb * 1024 / 1000000)) ${workers:--}"
  rm -f "$tfile" "$log"
}

cases=(
  "none|none|||"
  "v2 120MiB|v2 $((120 * mib))|||"
  "v2 120MiB|v2 $((120 * mib))|15||"
  "v2 120MiB|v2 $((120 * mib))|1||"
  "v2 256MiB|v2 $((256 * mib))|||"
  "v2 512MiB|v2 $((512 * mib))|||"
  "v1 120MiB|v1 $((120 * mib))|||"
  "v1 1GiB 2cpu|v1 $((1024 * mib)) 0 200000|||"
  "shared 4GB|v2 4000000000 3000000000||"
  "ulimit -v|none|15|1200000|"
  "ulimit -v|none||1200000|"
)
photos="-W 1920 -H 1440 $src"
# The mixed batch of bench/memory/mixed.sh, where each worker's heap meets large and small
# pictures in turn: made by that script (bench/memory/mixed.sh 300), run here if it is there.
mixed=$work/mixed-list.txt
if [ -s "$mixed" ]; then
  n=$(wc -l <"$mixed")
  for lim in 256 512 1024 2048 4096; do cases+=("mixed $n ${lim}MiB|v2 $((lim * mib))|||mixed"); done
else
  echo "limit.sh: no mixed batch ($mixed): run bench/memory/mixed.sh 300 first for those cases" >&2
fi
{
  printf '%-14s %4s %-6s %8s %8s %9s %9s  %s\n' case -j binary seconds peak_MB limit_MB margin_MB told
  for c in "${cases[@]}"; do
    IFS='|' read -r name tree jobs ulim kind <<<"$c"
    batch=$photos
    [ "$kind" != mixed ] || batch="-q --keep-aspect --shrink-only -W 3000 -H 3000 --list $mixed"
    t=none limit=- under=-
    if [ "$tree" != none ]; then
      t=$fakes
      # shellcheck disable=SC2086
      make_tree "$t" $tree
      bytes=$(cut -d' ' -f2 <<<"$tree")
      margin=$((bytes / 16 > 16 * mib ? bytes / 16 : 16 * mib))
      limit=$((bytes / 1000000)) under=$(((bytes - margin) / 1000000))
    fi
    for b in ours ${other:+other}; do
      bin=$ours
      [ "$b" = ours ] || bin=$other
      read -r secs peak workers < <(run "$bin" "$t" "$jobs" "$ulim" "$batch")
      printf '%-14s %4s %-6s %8s %8s %9s %9s  %s\n' "$name" "${jobs:-def}" "$b" "$secs" "$peak" "$limit" "$under" "$workers"
    done
  done
  echo "$count photographs of 12 MP to 1920 x 1440 (mixed: bench/memory/mixed.sh's list), $(nproc) cores;"
  echo "MB = 10^6 bytes; peak = ru_maxrss;"
  echo "margin_MB = the limit less its margin, under which the peak is to stay; told = the -j line"
} | tee "$results"
rm -rf "$out" "$fakes"
