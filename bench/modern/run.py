#!/usr/bin/python3
"""The new formats beside the peers, one command:

    bench/modern/run.py [--rounds N] [--count N] [--core C]

On one core each (taskset; every tool's own threads off), interleaved in each round, to
300 x 400: HEIC from phones (the corpus's, copied to COUNT files) to JPEG at quality 80 by
picresize-batch and vipsthumbnail (Debian's Pillow reads no HEIC); COUNT 12 MP photographs
(bench/common/make-photos.sh) to WebP at quality 80 by picresize-batch, vipsthumbnail and
Pillow (drafted to twice the target, box filter, method 4 as ours), and to AVIF at quality
80 by picresize-batch (libaom speed 8) and vipsthumbnail (effort 1, the same speed; Pillow
writes no AVIF); and the cost of --max-bytes=10K against one encode for JPEG, WebP and AVIF,
with the encodes its search took. Prints pictures per second (the median round) and each
one's ratio to ours; the results go to bench/out/modern/results.txt as well.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
W, H = 300, 400

parser = argparse.ArgumentParser()
parser.add_argument("--rounds", type=int, default=3)
parser.add_argument("--count", type=int, default=20)
parser.add_argument("--core", type=int, default=2)
parser.add_argument("--program", default=str(ROOT / "build/default/cli/picresize-batch"))
parser.add_argument("--corpus", default=str(ROOT.parent / "shared/corpus"))
args = parser.parse_args()
if not Path(args.corpus).is_dir():
    args.corpus = str(ROOT.parent.parent / "shared/corpus")
for tool in ("vipsthumbnail", "taskset"):
    if shutil.which(tool) is None:
        sys.exit(f"missing {tool}: run tools/setup test")

work = ROOT / "bench/out/modern"
work.mkdir(parents=True, exist_ok=True)
heic = work / "heic"
if not heic.is_dir():
    heic.mkdir()
    phones = sorted(p for p in (Path(args.corpus) / "modern/heic").iterdir()
                    if p.suffix.lower() == ".heic" and "Exception" not in p.name)
    for i in range(args.count):
        shutil.copy(phones[i % len(phones)], heic / f"p{i:03}.heic")
subprocess.run([str(ROOT / "bench/common/make-photos.sh"), str(work / "photos"), str(args.count)], check=True,
               stdout=subprocess.DEVNULL)
jpegs = sorted((work / "photos/12mp").glob("*.jpg"))[: args.count]
heics = sorted(heic.glob("*.heic"))
env = {**os.environ, "VIPS_CONCURRENCY": "1", "OMP_NUM_THREADS": "1", "LC_ALL": "C"}
pin = ["taskset", "-c", str(args.core)]
out = work / "out"
listing = work / "list"

PILLOW_WEBP = """
import os, sys
from PIL import Image
box = getattr(Image, "Resampling", Image).BOX
for src in sys.argv[2:]:
    with Image.open(src) as im:
        im.draft("RGB", (600, 800))
        pic = im.convert("RGB").resize((300, 400), box)
    pic.save(os.path.join(sys.argv[1], os.path.basename(src) + ".webp"), quality=80, method=4)
"""


def ours(files, *options):
    listing.write_text("".join(f"{f}\n" for f in files))
    return pin + [args.program, "-q", "--json", "-j", "1", "-W", str(W), "-H", str(H), *options, "--list",
                  str(listing), str(out)]


def vips(files, suffix):
    return pin + ["vipsthumbnail", "-s", f"{W}x{H}!", "-o", f"{out}/%s{suffix}", *map(str, files)]


cases = [
    ("HEIC to JPEG", "ours", lambda: ours(heics)),
    ("HEIC to JPEG", "vipsthumbnail", lambda: vips(heics, ".jpg[Q=80]")),
    ("JPEG to WebP", "ours", lambda: ours(jpegs, "--type", "webp")),
    ("JPEG to WebP", "vipsthumbnail", lambda: vips(jpegs, ".webp[Q=80]")),
    ("JPEG to WebP", "Pillow", lambda: pin + ["/usr/bin/python3", "-c", PILLOW_WEBP, str(out), *map(str, jpegs)]),
    ("JPEG to AVIF", "ours", lambda: ours(jpegs, "--type", "avif")),
    ("JPEG to AVIF", "vipsthumbnail", lambda: vips(jpegs, ".avif[Q=80,effort=1]")),
    ("--max-bytes JPEG", "one encode", lambda: ours(jpegs)),
    ("--max-bytes JPEG", "10K", lambda: ours(jpegs, "--max-bytes", "10K")),
    ("--max-bytes WebP", "one encode", lambda: ours(jpegs, "--type", "webp")),
    ("--max-bytes WebP", "10K", lambda: ours(jpegs, "--type", "webp", "--max-bytes", "10K")),
    ("--max-bytes AVIF", "one encode", lambda: ours(jpegs, "--type", "avif")),
    ("--max-bytes AVIF", "10K", lambda: ours(jpegs, "--type", "avif", "--max-bytes", "10K")),
]
times = {(c, n): [] for c, n, _ in cases}
encodes = {}
for r in range(args.rounds):
    for case, name, command in cases:
        shutil.rmtree(out, ignore_errors=True)
        out.mkdir()
        t0 = time.monotonic()
        done = subprocess.run(command(), env=env, capture_output=True)
        elapsed = time.monotonic() - t0
        if done.returncode != 0:
            sys.exit(f"{case} {name} failed: {done.stderr.decode(errors='replace')[-800:]}")
        made = [p for p in out.iterdir() if not p.name.startswith(".")]
        want = len(heics) if case.startswith("HEIC") else len(jpegs)
        if len(made) != want:
            sys.exit(f"{case} {name} wrote {len(made)} of {want}")
        if name == "10K":
            lines = [json.loads(l) for l in done.stdout.decode().splitlines() if '"index"' in l]
            encodes[case] = statistics.mean(l["encodes"] for l in lines)
        times[(case, name)].append(elapsed)
        print(f"  round {r + 1}: {case:18} {name:14} {elapsed:6.2f} s", flush=True)

lines = [f"{len(jpegs)} photographs of 12 MP, {len(heics)} HEIC from phones, to {W} x {H}, one core each "
         f"(core {args.core}), median of {args.rounds} interleaved rounds", "",
         "| case | tool | pictures/s | against ours |", "|---|---|---:|---:|"]
for case in dict.fromkeys(c for c, _, _ in cases):
    base = None
    for c, name, _ in cases:
        if c != case:
            continue
        count = len(heics) if case.startswith("HEIC") else len(jpegs)
        rate = count / statistics.median(times[(c, name)])
        base = base or rate
        extra = f" (average {encodes[case]:.2f} encodes)" if name == "10K" else ""
        lines.append(f"| {case} | {name}{extra} | {rate:.2f} | {rate / base:.2f} |")
text = "\n".join(lines)
print("\n" + text)
(work / "results.txt").write_text(text + "\n")
