#!/usr/bin/env bash
# Builds the loader's fuzzer (preset fuzz: clang, libFuzzer, ASan + UBSan) and runs it for a
# short while (FUZZ_SECONDS, 60 by default) from the seed corpus in fuzz/corpus. The corpus
# grows in a scratch copy, so the tree stays as committed. Exits non-zero on any finding.
#   fuzz/run-short.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/fuzz}
seconds=${FUZZ_SECONDS:-60}
# A fixed seed by default, so that a finding in CI can be replayed; FUZZ_SEED=0 picks one.
seed=${FUZZ_SEED:-1}

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target load_picture_fuzzer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp fuzz/corpus/* "$work/"
export QT_QPA_PLATFORM=offscreen
# -rss_limit_mb bounds memory as the loaders promise; -timeout flags any slow input.
"$build/fuzz/load_picture_fuzzer" -max_total_time="$seconds" -seed="$seed" -timeout=10 -rss_limit_mb=2560 \
  -max_len=65536 -print_final_stats=1 -artifact_prefix="$work/" "$work"
