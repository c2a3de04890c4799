#!/usr/bin/env bash
# Builds the libFuzzer targets (preset fuzz: clang, libFuzzer, ASan + UBSan, every library
# instrumented for coverage) and runs each for a short while (FUZZ_SECONDS, 60 by default)
# from its corpus in fuzz/corpus/<target>/. The corpus grows in a scratch copy, so the tree
# stays as committed. Ends with one line per target: its coverage from the corpus alone and
# at the end ("cov: START -> END"), its final features and corpus. Exits non-zero when any
# target found something; the input that did it is kept and its path printed.
#   fuzz/run-short.sh [BUILD_DIR]
#   FUZZ_TARGETS="numeric_reading" fuzz/run-short.sh     # some targets only
#   FUZZ_JOBS=1 fuzz/run-short.sh                        # one target at a time
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/fuzz}
seconds=${FUZZ_SECONDS:-60}
# A fixed seed by default, so that a finding in CI can be replayed; FUZZ_SEED=0 picks one.
seed=${FUZZ_SEED:-1}
targets=${FUZZ_TARGETS:-"load_picture exif_orientation metadata numeric_reading whole_picture bmp_reader ifd_walker jpeg_segments gif_blocks bmp_header png_chunks record_lines large_picture heif_boxes"}

cmake --preset fuzz -B "$build" >/dev/null || exit 1
cmake --build "$build" --target fuzzers || exit 1

work=$(mktemp -d)
keep=0
trap '[ "$keep" = 1 ] || rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen
# What the libraries themselves keep (tests/lsan.supp); a leak of ours still fails.
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"

# Several targets at once, each on one core as libFuzzer runs: on a 2-core machine the
# targets take half the time they take one after the other. At most 4 by default, so that
# their -rss_limit_mb together stays within a 16 GB machine; FUZZ_JOBS sets it.
cores=$(nproc)
jobs=${FUZZ_JOBS:-$((cores < 4 ? cores : 4))}

run_target() { # TARGET: runs it, writes its summary line to $work/TARGET/line and its status to .../status
  local target=$1
  local corpus="$work/$target/corpus"
  mkdir -p "$corpus"
  cp fuzz/corpus/"$target"/* "$corpus/"
  local log="$work/$target/log"
  # -rss_limit_mb bounds memory as the loaders promise; -timeout flags any slow input.
  "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -seed="$seed" -timeout=10 -rss_limit_mb=2560 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$work/$target/" "$corpus" >"$log" 2>&1
  local status=$?
  # The INITED line holds the coverage of the corpus alone; the last status line
  # ("#N DONE cov: C ft: F corp: U/S ...") the final figures.
  local start last cov ft corp execs
  start=$(grep -E '^#[0-9]+[[:space:]]+INITED[[:space:]]+cov: ' "$log" | head -n 1 | sed -nE 's/.* cov: ([0-9]+).*/\1/p')
  last=$(grep -E '^#[0-9]+[[:space:]]+[A-Z]+[[:space:]]+cov: ' "$log" | tail -n 1)
  cov=$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")
  ft=$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")
  corp=$(sed -nE 's/.* corp: ([0-9]+\/[0-9]+[a-zA-Z]*).*/\1/p' <<<"$last")
  execs=$(sed -nE 's/^stat::number_of_executed_units: *([0-9]+)/\1/p' "$log")
  local line="$target: cov: ${start:-?} -> ${cov:-?} ft: ${ft:-?} corp: ${corp:-?} runs: ${execs:-?} in ${seconds} s"
  [ "$status" -eq 0 ] || line="$line  FOUND SOMETHING (exit $status): log and input in $work/$target/"
  echo "$line" >"$work/$target/line"
  echo "$status" >"$work/$target/status"
}

running=0
for target in $targets; do
  mkdir -p "$work/$target"
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

summary=()
failed=0
for target in $targets; do
  line=$(cat "$work/$target/line" 2>/dev/null || echo "$target: did not finish")
  if [ "$(cat "$work/$target/status" 2>/dev/null || echo 1)" -ne 0 ]; then
    failed=1
    keep=1
    tail -n 60 "$work/$target/log"
  fi
  echo "$line"
  summary+=("$line")
done

printf '\n==== fuzz coverage ====\n'
printf '%s\n' "${summary[@]}"
exit "$failed"
