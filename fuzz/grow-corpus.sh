#!/usr/bin/env bash
# Grows a target's committed corpus: fuzzes a scratch copy of fuzz/corpus/<target>/ for a
# while (SECONDS, 300 by default), then merges into the committed folder only the inputs
# that add coverage to it (libFuzzer's -merge=1). The seeds already there stay. Review and
# commit the new files; keep them small (-max_len caps each at 64 KiB).
#   fuzz/grow-corpus.sh TARGET [SECONDS] [BUILD_DIR]     # TARGET: load_picture, ...
set -euo pipefail
cd "$(dirname "$0")/.."
target=$1
seconds=${2:-300}
build=${3:-build/fuzz}

cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target "${target}_fuzzer"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp fuzz/corpus/"$target"/* "$work/"
export QT_QPA_PLATFORM=offscreen
fuzzer="$build/fuzz/${target}_fuzzer"
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -max_len=65536 \
  -artifact_prefix="$work/" "$work" >"$work.log" 2>&1 || {
  # A finding: keep the scratch folder, which holds the input that did it.
  trap - EXIT
  tail -n 40 "$work.log"
  echo "found something: log in $work.log, input in $work/"
  exit 1
}
before=$(ls fuzz/corpus/"$target" | wc -l)
"$fuzzer" -merge=1 -timeout=10 -rss_limit_mb=2560 -max_len=65536 fuzz/corpus/"$target" "$work" >"$work.log" 2>&1 \
  || { tail -n 40 "$work.log"; exit 1; }
rm -f "$work.log"
echo "$target: $before inputs before, $(ls fuzz/corpus/"$target" | wc -l) after"
