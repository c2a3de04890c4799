#!/usr/bin/python3
"""picresize-batch's WebP and AVIF outputs and --max-bytes, each output read back by an
independent decoder: dwebp for WebP, avifdec (libavif with dav1d) for AVIF, Pillow for the
EXIF that a WebP keeps. The sources are a photograph made here with an EXIF orientation of
6 and a camera's make, and, when the corpus is there, a phone's HEIC. Checked:
  - --type webp and avif: 300 x 400, close to the PNG of the same run (PSNR of at least
    30 dB for WebP, 28 for AVIF: what lossy coding at quality 80 costs a photograph);
  - --type webp --lossless: the same pixels as the PNG, exactly;
  - --keep-metadata: the WebP's EXIF chunk, the PNG's eXIf and the AVIF's Exif item are
    there, the WebP's and the PNG's with the orientation 1 and the make kept;
  - --max-bytes: every file within the limit, at the quality that the JSON tells, and the
    next quality up over it (so the quality is the highest that fits); a limit no quality
    meets fails the entry with code does-not-fit and leaves no file.
Skipped (exit 77) without Pillow, dwebp or avifdec.

    modern_outputs.py PICRESIZE_BATCH CORPUS_FOLDER
"""
import io
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile

try:
    from PIL import Image, ImageChops, ImageStat
except ImportError:
    print("Pillow is not installed: skipped")
    sys.exit(77)
for tool in ("dwebp", "avifdec"):
    if shutil.which(tool) is None:
        print(f"{tool} is not installed: skipped")
        sys.exit(77)

program, corpus = sys.argv[1], sys.argv[2]
problems = []


def run(args, expect=0):
    done = subprocess.run([program, "--json", *args], capture_output=True, env={**os.environ, "LC_ALL": "C"})
    if done.returncode != expect:
        problems.append(f"{' '.join(args)}: status {done.returncode}: {done.stderr.decode(errors='replace')}")
    return [json.loads(line) for line in done.stdout.decode().splitlines() if '"index"' in line]


def decoded(path, scratch):
    out = os.path.join(scratch, "decoded.png")
    if os.path.exists(out):
        os.remove(out)
    tool = ["dwebp", path, "-o", out] if path.endswith(".webp") else ["avifdec", path, out]
    done = subprocess.run(tool, capture_output=True)
    if done.returncode != 0:
        problems.append(f"{path}: {tool[0]} refuses it: {done.stderr.decode(errors='replace')}")
        return None
    with Image.open(out) as image:
        return image.convert("RGB")


def psnr(a, b):
    err = sum(ImageStat.Stat(ImageChops.difference(a, b)).sum2) / (3 * a.size[0] * a.size[1])
    return math.inf if err == 0 else 10 * math.log10(255 * 255 / err)


with tempfile.TemporaryDirectory() as work:
    source = os.path.join(work, "src")
    os.mkdir(source)
    # A photograph-like picture: gradients and texture, stored on its side (orientation 6).
    photo = Image.effect_mandelbrot((480, 360), (-2.2, -1.2, 1.0, 1.2), 60).convert("RGB")
    photo = Image.merge("RGB", (photo.getchannel(0), Image.linear_gradient("L").resize((480, 360)),
                                Image.radial_gradient("L").resize((480, 360))))
    exif = Image.Exif()
    exif[0x0112] = 6
    exif[0x010F] = "PicresizeCam"
    photo.save(os.path.join(source, "photo.jpg"), quality=92, exif=exif.tobytes())
    heic = os.path.join(corpus, "modern", "heic", "IMG_2927.HEIC")
    if os.path.exists(heic):
        shutil.copy(heic, os.path.join(source, "phone.heic"))
    else:
        print(f"no corpus at {corpus}: the HEIC source is left out")
    ext = ["--ext", "jpg,heic"]

    def out(name):
        folder = os.path.join(work, name)
        os.mkdir(folder)
        return folder

    png = out("png")
    reference = {e["source"]: e["output"] for e in run([*ext, "--type", "png", source, png])}

    for kind, floor in (("webp", 30), ("avif", 28)):
        for e in run([*ext, "--type", kind, source, out(kind)]):
            got = decoded(e["output"], work)
            if got is None:
                continue
            with Image.open(reference[e["source"]]) as ref:
                ref = ref.convert("RGB")
                if got.size != (300, 400):
                    problems.append(f"{e['output']}: {got.size}")
                    continue
                quality = psnr(got, ref)
                print(f"{os.path.basename(e['output'])}: {quality:.1f} dB against the PNG")
                if quality < floor:
                    problems.append(f"{e['output']}: {quality:.1f} dB against the PNG")

    for e in run([*ext, "--type", "webp", "--lossless", source, out("lossless")]):
        got = decoded(e["output"], work)
        with Image.open(reference[e["source"]]) as ref:
            if got is not None and got.tobytes() != ref.convert("RGB").tobytes():
                problems.append(f"{e['output']}: lossless WebP differs from the PNG")

    kept = out("kept")
    for kind in ("webp", "avif", "png"):
        for e in run(["--type", kind, "--keep-metadata", source, kept]):
            if kind != "avif":
                # Pillow reads a WebP's EXIF chunk and a PNG's eXIf.
                with Image.open(e["output"]) as image:
                    tags = image.getexif()
                    if tags.get(0x0112) != 1 or tags.get(0x010F) != "PicresizeCam":
                        problems.append(f"{e['output']}: EXIF {dict(tags)}")
            else:
                info = subprocess.run(["avifdec", "--info", e["output"]], capture_output=True, text=True).stdout
                if "Exif Metadata  : Present" not in info:
                    problems.append(f"{e['output']}: no Exif item: {info}")

    limit = 4000
    for kind in ("jpg", "webp", "avif"):
        entries = run([*ext, "--type", kind, "--max-bytes", str(limit), source, out(f"fit-{kind}")])
        for e in entries:
            size = os.path.getsize(e["output"])
            q = e["quality"]
            print(f"{kind} {os.path.basename(e['source'])}: quality {q}, {size} bytes, {e['encodes']} encodes")
            if size > limit:
                problems.append(f"{e['output']}: {size} bytes over {limit}")
            if q < 80:
                # One step up must not fit: the quality found is the highest.
                higher = out(f"fit-{kind}-{os.path.basename(e['source'])}")
                one = os.path.join(work, f"one-{kind}")
                with open(one, "w") as f:
                    f.write(e["source"] + "\n")
                again = run(["--type", kind, "--quality", str(q + 1), "--list", one, higher])
                if again and os.path.getsize(again[0]["output"]) <= limit:
                    problems.append(f"{e['output']}: quality {q + 1} fits too")
        tiny = out(f"tiny-{kind}")
        for e in run([*ext, "--type", kind, "--max-bytes", "100", source, tiny], expect=1):
            if e["ok"] or e["code"] != "does-not-fit":
                problems.append(f"max-bytes 100, {kind}: {e}")
        if [n for n in os.listdir(tiny) if not n.startswith(".")]:
            problems.append(f"max-bytes 100, {kind}: files left: {os.listdir(tiny)}")

for p in problems:
    print("FAIL", p)
sys.exit(1 if problems else 0)
