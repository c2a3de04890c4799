#!/usr/bin/env bash
# The imaging benchmark, one command: makes the 12 MP and 24 MP photographs if missing,
# builds imaging_bench, and times ours against the decode floor and the peers on one core.
#   bench/imaging/run.sh            (COUNT photos per size, ROUNDS rounds, CORE to pin to)
set -euo pipefail
cd "$(dirname "$0")/../.."
count=${COUNT:-6}
rounds=${ROUNDS:-5}
core=${CORE:-2}
build=${BUILD_DIR:-build/default}

bench/common/make-photos.sh bench/out/photos "$count"
# The benchmarks are built only when asked for, also in a tree configured before.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICRESIZE_BUILD_BENCH=ON >/dev/null
else
  cmake -S . -B "$build" -DPICRESIZE_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target imaging_bench >/dev/null

# Every tool on one core, each with its own threads turned off.
export VIPS_CONCURRENCY=1 MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1
# Debian's python3 (with python3-pil), not whichever python3 comes first in PATH.
taskset -c "$core" /usr/bin/python3 bench/imaging/compare.py "$build/bench/imaging/imaging_bench" bench/out/imaging \
  "$rounds" bench/out/photos/12mp bench/out/photos/24mp
