#!/usr/bin/env bash
# The fast path's accuracy on a varied set, one command:
#
#   bench/accuracy/run.sh [HEADROOM]       (SIZES=WxH,... to choose the targets)
#   PROGRESSIVE=1 bench/accuracy/run.sh     the set made progressive (make-progressive.sh)
#   SCAN_TOLERANCE=T                        how much a skipped scan may cost (0: read all)
#
# Makes the set (make-set.sh), builds accuracy_tool, and for every picture and every target
# no larger than it prints the PSNR of our fast path (decoder scaling + area average of its
# planes, before any encode) against the exact area average of the full decode, then the
# worst and the mean per kind of picture and target size. Results go to
# bench/out/accuracy/results.tsv and summary.txt.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$root/bench/out/accuracy
sizes=${SIZES:-32x24,100x75,160x120,300x400,640x480,1024x768,1920x1440}
build=${BUILD_DIR:-$root/build/default}

"$here/make-set.sh" "$work/set"
set_dir=$work/set
if [ "${PROGRESSIVE:-0}" = 1 ]; then
  "$here/make-progressive.sh" "$work/set" "$work/progressive"
  set_dir=$work/progressive
fi
cmake --build "$build" --target accuracy_tool >/dev/null
args=()
[ $# -ge 1 ] && args=(--headroom "$1")
[ -n "${SCAN_TOLERANCE:-}" ] && args+=(--scan-tolerance "$SCAN_TOLERANCE")
"$build/bench/accuracy/accuracy_tool" "${args[@]}" "$sizes" "$set_dir"/*.jpg | tee "$work/results.tsv"

/usr/bin/python3 - "$work/results.tsv" <<'PY' | tee "$work/summary.txt"
import collections, os, re, statistics, sys
rows = collections.defaultdict(list)
for line in open(sys.argv[1]):
    path, size, denom, psnr, largest = line.split("\t")[:5]
    name = os.path.basename(path)
    kind = re.sub(r"-(cut|whole)?\d*\.jpg$|\.jpg$", "", re.sub(r"^(libjpeg|mozjpeg)-", "", name))
    kind = {"photo-720x477": "photo-640x480"}.get(kind, kind)
    kind = re.sub(r"^(diagram|text)-.*", r"\1", kind)
    rows[(kind, size)].append((float(psnr), int(largest), denom))
print(f"{'kind':16} {'target':>10} {'n':>3} {'worst dB':>9} {'mean dB':>8} {'max err':>8}  scales")
order = lambda k: (k[0], [int(v) for v in k[1].split("x")])
for k in sorted(rows, key=order):
    v = rows[k]
    scales = ",".join(sorted({d for _, _, d in v}))
    print(f"{k[0]:16} {k[1]:>10} {len(v):3d} {min(p for p, _, _ in v):9.2f} {statistics.mean(p for p, _, _ in v):8.2f} "
          f"{max(m for _, m, _ in v):8d}  {scales}")
allp = [p for v in rows.values() for p, _, _ in v]
print(f"all: {len(allp)} cases, worst {min(allp):.2f} dB, mean {statistics.mean(allp):.2f} dB, "
      f"{sum(p < 45 for p in allp)} below 45 dB")
PY
