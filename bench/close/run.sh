#!/usr/bin/env bash
# The close benchmark, one command: how long a batch takes to end once it is stopped, as
# closing the window stops it, whatever is in flight.
#
#   bench/close/run.sh                 (ROUNDS=3 by default)
#   AGAINST=REV bench/close/run.sh     the same, side by side with the tree at git revision REV
#
# Makes three 144-megapixel progressive JPEGs (photographs of bench/common/make-photos.sh
# scaled up, written progressive by libvips), a hostile progressive file (the same picture
# with one scan repeated 480 times: bench/close/jpeg_scans.py), and three 12-megapixel
# photographs. Then runs the headless close_driver, which starts the batch with one worker
# per core and stops it after STOP ms:
#   144mp      the 144 MP files to 300 x 400 (decodes in flight);
#   hostile    the hostile file alone to 300 x 400, and once not stopped (what it costs);
#   100mp_out  the 12 MP photographs to 10000 x 10000 (a 100 MP stretch and encode in flight).
# Prints the time from the stop to the process's end (median and worst of the rounds), and
# the temporary files left in the destination (there must be none). Also prints each
# file's scans and decoding work in passes. Results also go to bench/out/close/results.txt.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
rounds=${ROUNDS:-3}
work=$root/bench/out/close
mkdir -p "$work"

for tool in vips /usr/bin/python3 cmake ninja git; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run tools/setup (tools/debian-packages.txt)" >&2; exit 1; }
done

# build LABEL SOURCE_TREE: the driver of that tree, into $work/build-LABEL.
build() {
  local label=$1 tree=$2 dir=$work/build-$1
  cmake -S "$tree" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPICRESIZE_BUILD_BENCH=ON \
    -DPICRESIZE_BUILD_TESTS=OFF -DBUILD_TESTING=OFF --no-warn-unused-cli >/dev/null
  cmake --build "$dir" -j4 --target close_driver >/dev/null
  echo "$label $dir/bench/close/close_driver"
}

drivers=$work/drivers.txt
: >"$drivers"
build current "$root" >>"$drivers"
if [ -n "${AGAINST:-}" ]; then
  # The other revision's own engine and decoders, with this driver.
  tree=$work/tree-$AGAINST
  rm -rf "$tree" && mkdir -p "$tree"
  git -C "$root" archive "$AGAINST" | tar -x -C "$tree"
  rm -rf "$tree/bench/close" && cp -r "$here" "$tree/bench/close"
  grep -q ' close)' "$tree/bench/CMakeLists.txt" || sed -i 's/foreach(dir \(.*\))/foreach(dir \1 close)/' "$tree/bench/CMakeLists.txt"
  build "$AGAINST" "$tree" >>"$drivers"
fi

photos=$work/photos
"$root/bench/common/make-photos.sh" "$photos" 3
big=$work/src-144mp
hostile=$work/src-hostile
out12=$work/src-12mp
mkdir -p "$big" "$hostile" "$out12"
for i in 01 02 03; do
  if [ ! -s "$big/$i.jpg" ]; then
    vips resize "$photos/24mp/$i.jpg" "$work/tmp.v" 2.45
    vips jpegsave "$work/tmp.v" "$big/$i.jpg" --Q 90 --interlace --subsample-mode on
    rm -f "$work/tmp.v"
  fi
  ln -f "$photos/12mp/$i.jpg" "$out12/$i.jpg"
done
# The third scan (one chroma plane's first AC band), 480 times: 119 MB.
[ -s "$hostile/hostile.jpg" ] || /usr/bin/python3 "$here/jpeg_scans.py" repeat "$big/01.jpg" "$hostile/hostile.jpg" 3 480
/usr/bin/python3 "$here/jpeg_scans.py" work "$big"/*.jpg "$hostile/hostile.jpg" | sed "s|$work/||" | tee "$work/scans.txt"
cat "$big"/*.jpg "$hostile"/*.jpg "$out12"/*.jpg >/dev/null  # into the page cache

/usr/bin/python3 - "$drivers" "$work" "$rounds" "$(nproc)" <<'PY' | tee "$work/results.txt"
import os, shutil, statistics, subprocess, sys, time
drivers_file, work, rounds, cores = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
drivers = [line.split() for line in open(drivers_file)]
cases = [  # name, source, W, H, stop after (ms)
    ("144mp", "src-144mp", 300, 400, 400),
    ("144mp", "src-144mp", 300, 400, 1200),
    ("hostile", "src-hostile", 300, 400, 1000),
    ("hostile", "src-hostile", 300, 400, 2500),
    ("hostile", "src-hostile", 300, 400, None),  # not stopped: how long the file costs
    ("100mp_out", "src-12mp", 10000, 10000, 700),
    ("100mp_out", "src-12mp", 10000, 10000, 2000),
]
dest = os.path.join(work, "dest")
print(f"stop to exit, ms, {rounds} rounds, {cores} workers (a 'no stop' row: the whole run)")
print(f"  {'case':10} {'stop at':>8} {'build':>10} {'median':>8} {'worst':>8} {'Stop()':>8} {'written':>8} {'partial':>8} {'temps':>6}")
for name, src, W, H, stop in cases:
    for label, driver in drivers:
        exits, stops, written, temps, partial = [], [], 0, 0, 0
        for _ in range(rounds):
            shutil.rmtree(dest, ignore_errors=True)
            os.makedirs(dest)
            start = time.monotonic_ns()
            p = subprocess.Popen([driver, os.path.join(work, src), dest, str(W), str(H), "0", str(stop or 3600000)],
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
            out, _ = p.communicate()
            end = time.monotonic_ns()
            if stop is None:
                exits.append((end - start) / 1e6)
                stops.append(0.0)
                continue
            stamp = [l for l in out.splitlines() if l.startswith("stop_at_ns=")]
            if not stamp:
                print(f"  {name} {label}: the batch ended before the stop", file=sys.stderr)
                continue
            exits.append((end - int(stamp[0].split("=")[1])) / 1e6)
            stops.append(float([l for l in out.splitlines() if l.startswith("stop_ms=")][0].split()[0].split("=")[1]))
            names = os.listdir(dest)
            temps = max(temps, sum(1 for n in names if n.startswith(".")))
            written = max(written, sum(1 for n in names if not n.startswith(".")))
            # A whole JPEG ends with its end marker; a cut one does not.
            partial = max(partial, sum(1 for n in names if not n.startswith(".")
                                       and not open(os.path.join(dest, n), "rb").read().endswith(b"\xff\xd9")))
        if exits:
            print(f"  {name:10} {stop or 'no stop':>8} {label:>10} {statistics.median(exits):8.1f} {max(exits):8.1f} "
                  f"{statistics.median(stops):8.1f} {written:8} {partial:8} {temps:6}")
shutil.rmtree(dest, ignore_errors=True)
PY
