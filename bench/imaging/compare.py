#!/usr/bin/python3
"""Side-by-side timing of one picture's load + stretch to 300 x 400 + JPEG encode at q80.

Runs, in one go and on the one core that run.sh pins it to: our imaging_bench (ours and
the libjpeg-turbo decode floor, interleaved in-process, plus the PSNR of our fast path
against the exact area average of the full decode), `djpeg -scale` at the same scale,
`vipsthumbnail -s 300x400!`, ImageMagick's `convert -define jpeg:size=600x800 -filter Box
-resize 300x400! -quality 80` and Pillow (draft, then resize with BOX). Medians per picture.

A command-line peer pays for starting its process; that start (the same command on a 1 x 1
JPEG) is measured and taken off, so the peers are timed at their most favourable.

    compare.py BENCH_BINARY OUTDIR ROUNDS FOLDER...
"""
import glob
import math
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

from PIL import Image, ImageChops, ImageStat

W, H = 300, 400


def timed(cmd):
    t0 = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return (time.perf_counter() - t0) * 1000


def pillow(path, out):
    t0 = time.perf_counter()
    with Image.open(path) as im:
        im.draft("RGB", (W, H))
        im = im.convert("RGB").resize((W, H), Image.BOX)
        im.save(out, "JPEG", quality=80)
    return (time.perf_counter() - t0) * 1000, im


def psnr_db(a, b):
    """PSNR of two RGB images of one size, in dB."""
    sq = ImageStat.Stat(ImageChops.difference(a, b)).sum2
    mse = sum(sq) / (3 * a.size[0] * a.size[1])
    return 99.0 if mse == 0 else 10 * math.log10(255 * 255 / mse)


def peers(path, scale, out):
    return {
        "djpeg": ["djpeg", "-scale", scale, "-outfile", os.devnull, path],
        "vips": ["vipsthumbnail", "-s", f"{W}x{H}!", "-o", out + "[Q=80]", path],
        "magick": ["convert", "-limit", "thread", "1", "-define", "jpeg:size=600x800", path,
                   "-filter", "Box", "-resize", f"{W}x{H}!", "-quality", "80", out],
    }


def main():
    # Absolute: vipsthumbnail takes a relative output name as relative to its input.
    binary, outdir, rounds = sys.argv[1], os.path.abspath(sys.argv[2]), int(sys.argv[3])
    folders = sys.argv[4:]
    os.makedirs(outdir, exist_ok=True)
    out = os.path.join(outdir, "peer_out.jpg")
    # The cost of starting each command-line peer, on a 1 x 1 JPEG.
    tiny = os.path.join(outdir, "tiny.jpg")
    Image.new("RGB", (1, 1)).save(tiny, "JPEG")
    start = {name: statistics.median(timed(cmd) for _ in range(5))
             for name, cmd in peers(tiny, "1/1", out).items()}
    print("process start, taken off each peer's time: " +
          ", ".join(f"{k} {v:.1f} ms" for k, v in start.items()))

    for folder in folders:
        files = sorted(glob.glob(os.path.join(folder, "*.jpg")))
        if not files:
            continue
        res = subprocess.run([binary, "--rounds", str(rounds), "--out", outdir, "--dump", outdir] + files,
                             check=True, capture_output=True, text=True).stdout
        ours = {}
        for line in res.splitlines():
            m = re.match(r"(\S+)\s+1/(\d)\s+([\d.]+)\s+([\d.]+)\s+[\d.]+\s+([\d.]+)", line)
            if m:
                ours[m.group(1)] = (int(m.group(2)), float(m.group(3)), float(m.group(4)), float(m.group(5)))
        times = {f: {"djpeg": [], "vips": [], "magick": [], "pillow": []} for f in files}
        pillow_psnr = {}
        for _ in range(rounds):
            for f in files:
                for name, cmd in peers(f, f"1/{ours[f][0]}", out).items():
                    times[f][name].append(max(0.0, timed(cmd) - start[name]))
                ms, result = pillow(f, out)
                times[f]["pillow"].append(ms)
                with Image.open(os.path.join(outdir, os.path.basename(f) + ".ref.ppm")) as ref:
                    pillow_psnr[f] = psnr_db(result, ref.convert("RGB"))

        print(f"\n{folder}  (ms per picture, one core, median of {rounds})")
        print(f"{'file':10} {'scale':>5} {'ours':>7} {'floor':>7} {'djpeg':>7} {'vips':>7} {'magick':>7} "
              f"{'pillow':>7} {'PSNR dB':>8}")
        sums = {k: 0.0 for k in ("ours", "floor", "djpeg", "vips", "magick", "pillow")}
        psnrs = []
        for f in files:
            denom, o, fl, psnr = ours[f]
            med = {k: statistics.median(v) for k, v in times[f].items()}
            sums["ours"] += o
            sums["floor"] += fl
            for k in med:
                sums[k] += med[k]
            psnrs.append(psnr)
            print(f"{os.path.basename(f):10} {'1/' + str(denom):>5} {o:7.1f} {fl:7.1f} {med['djpeg']:7.1f} "
                  f"{med['vips']:7.1f} {med['magick']:7.1f} {med['pillow']:7.1f} {psnr:8.2f}")
        n = len(files)
        mean = {k: v / n for k, v in sums.items()}
        fastest = min(("vips", "magick", "pillow"), key=lambda k: mean[k])
        print(f"{'mean':10} {'':>5} {mean['ours']:7.1f} {mean['floor']:7.1f} {mean['djpeg']:7.1f} "
              f"{mean['vips']:7.1f} {mean['magick']:7.1f} {mean['pillow']:7.1f} {statistics.mean(psnrs):8.2f}")
        print(f"ours / floor = {mean['ours'] / mean['floor']:.3f} (goal <= 1.25)")
        print(f"fastest peer ({fastest}) / ours = {mean[fastest] / mean['ours']:.3f} (goal >= 1.5); "
              + ", ".join(f"{k} / ours = {mean[k] / mean['ours']:.2f}" for k in ("vips", "magick", "pillow")))
        print(f"PSNR of ours against the exact area average of the full decode: "
              f"mean {statistics.mean(psnrs):.2f} dB, min {min(psnrs):.2f} dB (bound: >= 50 mean, >= 45 each)")
        pp = list(pillow_psnr.values())
        print(f"PSNR of Pillow (draft + BOX, before its encode) against the same: "
              f"mean {statistics.mean(pp):.2f} dB, min {min(pp):.2f} dB")


if __name__ == "__main__":
    main()
