#!/usr/bin/env bash
# The stretch alone beside its peers, on the same 8-bit plane, one core:
#
#   bench/stretch/run.sh            (ROUNDS=5 interleaved rounds, CORE=3 to pin to)
#
# The plane is the luma of a 12 MP benchmark photograph (djpeg -grayscale). Each round runs,
# one after the other: ours (AreaStretcher, as the decoder feeds it, plus the rounding),
# Pillow's resize with the BOX filter (in-process, the resize call alone), and libvips's
# reduce and shrink through the vips command on the plane in vips's own format (these
# include starting the process and mapping the file; `vips copy` alone is shown as that
# floor). Prints ns per source sample, the median over the rounds, per target size.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
rounds=${ROUNDS:-5}
core=${CORE:-3}
sizes=${SIZES:-300x400,1024x768,1920x1440,3000x2250}
build=${BUILD_DIR:-$root/build/default}
work=$root/bench/out/stretch
mkdir -p "$work"

"$root/bench/common/make-photos.sh" "$root/bench/out/photos" 1
cmake --build "$build" --target stretch_bench >/dev/null
plane=$work/plane-12mp.pgm
[ -s "$plane" ] || djpeg -grayscale -pnm -outfile "$plane" "$root/bench/out/photos/12mp/01.jpg"
[ -s "$work/plane-12mp.v" ] || vips copy "$plane" "$work/plane-12mp.v"
read -r W H < <(head -c 20 "$plane" | sed -n 2p)
export VIPS_CONCURRENCY=1
log=$work/results.log
: >"$log"
ns() {  # command...: wall ns per source sample of one run
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null
  t1=$(date +%s%N)
  awk "BEGIN {printf \"%.3f\", ($t1 - $t0) / ($W * $H)}"
}
for ((r = 1; r <= rounds; r++)); do
  taskset -c "$core" "$build/bench/stretch/stretch_bench" --rounds 1 "$plane" "$sizes" | sed "s/^/$r /" >>"$log"
  taskset -c "$core" /usr/bin/python3 "$here/pillow_stretch.py" "$plane" 1 "$sizes" | sed "s/^/$r /" >>"$log"
  echo "$r vips-copy ${W}x${H} -> copy: $(ns taskset -c "$core" vips copy "$work/plane-12mp.v" "$work/out.v") ns" >>"$log"
  for s in ${sizes//,/ }; do
    tw=${s%x*} th=${s#*x}
    hs=$(awk "BEGIN {print $W / $tw}") vs=$(awk "BEGIN {print $H / $th}")
    echo "$r vips-reduce ${W}x${H} -> ${s}: $(ns taskset -c "$core" vips reduce "$work/plane-12mp.v" "$work/out.v" "$hs" "$vs" --kernel linear) ns" >>"$log"
    echo "$r vips-shrink ${W}x${H} -> ${s}: $(ns taskset -c "$core" vips shrink "$work/plane-12mp.v" "$work/out.v" "$hs" "$vs") ns" >>"$log"
  done
done
rm -f "$work/out.v"
/usr/bin/python3 - "$log" <<'PY' | tee "$work/results.txt"
import collections, re, statistics, sys
runs = collections.defaultdict(list)
for line in open(sys.argv[1]):
    m = re.match(r"\d+ (\S+) \S+ -> (\S+): ([0-9.]+)", line)
    if m: runs[(m.group(2), m.group(1))].append(float(m.group(3)))
tools = ["ours", "pillow", "vips-reduce", "vips-shrink", "vips-copy"]
sizes = [s for s in dict.fromkeys(k[0] for k in runs) if s != "copy"]
print(f"ns per source sample, median of {len(runs[next(iter(runs))])} interleaved rounds, one core")
print(f"{'target':>10} " + " ".join(f"{t:>12}" for t in tools[:4]) + "   pillow/ours")
for s in sizes:
    med = {t: statistics.median(runs[(s, t)]) for t in tools[:4] if runs[(s, t)]}
    print(f"{s:>10} " + " ".join(f"{med.get(t, float('nan')):12.3f}" for t in tools[:4]) + f"   {med['pillow'] / med['ours']:8.2f}")
print(f"vips copy alone (process start + file): {statistics.median(runs[('copy', 'vips-copy')]):.3f}")
PY
