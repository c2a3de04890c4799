#!/usr/bin/python3
"""Our readers of WebP, HEIC and AVIF against the formats' own decoders over the real files of
the corpus: dwebp for still WebP, Pillow (libwebp's demuxer) for an animation's first frame,
heif-convert for HEIC and avifdec (libavif with dav1d, a decoder of its own) for AVIF. Each
file must either be read by both, at the same size (the turn of irot/imir applied) and close
in every channel (PSNR of at least 35 dB: the decoders convert YCbCr with their own
rounding), or fail in both, ours with a reason and a code, without crashing. Transparent
pixels are compared flattened onto white. Skipped (exit 77) without the corpus, Pillow or a
reference decoder.

    modern_against_references.py PICTURE_DECODE_TOOL CORPUS_MODERN_FOLDER
"""
import io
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

tool, folder = sys.argv[1], sys.argv[2]
if not os.path.isdir(folder):
    print(f"the corpus folder {folder} is absent: skipped")
    sys.exit(77)
for needed in ("dwebp", "heif-convert", "avifdec"):
    if shutil.which(needed) is None:
        print(f"{needed} is not installed: skipped")
        sys.exit(77)


# EXIF orientations as Pillow's transposes, the mirrors' turns included.
TURNS = {2: Image.Transpose.FLIP_LEFT_RIGHT, 3: Image.Transpose.ROTATE_180, 4: Image.Transpose.FLIP_TOP_BOTTOM,
         5: Image.Transpose.TRANSPOSE, 6: Image.Transpose.ROTATE_270, 7: Image.Transpose.TRANSVERSE,
         8: Image.Transpose.ROTATE_90}


def on_white(image):
    rgba = image.convert("RGBA")
    white = Image.new("RGBA", rgba.size, (255, 255, 255, 255))
    return Image.alpha_composite(white, rgba).convert("RGB")


def reference(path, scratch):
    """The reference decoder's picture, or None when it refuses the file."""
    lower = path.lower()
    if lower.endswith(".webp"):
        with Image.open(path) as probe:
            animated = getattr(probe, "is_animated", False)
            if animated:
                probe.seek(0)
                return on_white(probe)
        out = os.path.join(scratch, "ref.png")
        if subprocess.run(["dwebp", path, "-o", out], capture_output=True).returncode != 0:
            return None
        # dwebp shows the pixels as stored; the EXIF chunk's orientation is applied as for
        # JPEG (Pillow reads the tag).
        with Image.open(path) as probe:
            orientation = probe.getexif().get(0x0112, 1)
        with Image.open(out) as image:
            return on_white(image).transpose(TURNS[orientation]) if orientation in TURNS else on_white(image)
    else:
        out = os.path.join(scratch, "ref.png")
        command = ["avifdec", path, out] if lower.endswith(".avif") else ["heif-convert", path, out]
        if subprocess.run(command, capture_output=True).returncode != 0 or os.path.getsize(out) == 0:
            # libpng refuses a broken colour profile that the picture carries: a JPEG of
            # the highest quality then.
            out = os.path.join(scratch, "ref.jpg")
            command = ["heif-convert", "-q", "100", path, out]
            if subprocess.run(command, capture_output=True).returncode != 0 or not os.path.exists(out):
                return None
    with Image.open(out) as image:
        return on_white(image)


def psnr(a, b):
    squares = ImageStat.Stat(ImageChops.difference(a, b)).sum2
    err = sum(squares) / (3 * a.size[0] * a.size[1])
    return math.inf if err == 0 else 10 * math.log10(255 * 255 / err)


problems = []
checked = 0
with tempfile.TemporaryDirectory() as scratch:
    for sub in ("webp", "heic", "avif"):
        for name in sorted(os.listdir(os.path.join(folder, sub))):
            path = os.path.join(folder, sub, name)
            ours = subprocess.run([tool, path], capture_output=True)
            if ours.returncode not in (0, 1):
                problems.append(f"{name}: our reader ended with status {ours.returncode}")
                continue
            theirs = reference(path, scratch)
            for leftover in os.listdir(scratch):
                os.remove(os.path.join(scratch, leftover))
            checked += 1
            if ours.returncode == 1:
                reason = ours.stderr.decode(errors="replace").strip()
                if theirs is not None:
                    problems.append(f"{name}: we fail ({reason}), the reference reads it")
                elif " " not in reason:
                    problems.append(f"{name}: failed without a reason")
                else:
                    print(f"{name}: failed in both: {reason}")
                continue
            if theirs is None:
                problems.append(f"{name}: we read it, the reference refuses it")
                continue
            with Image.open(io.BytesIO(ours.stdout)) as got:
                got = got.convert("RGB")
                if got.size != theirs.size:
                    problems.append(f"{name}: {got.size} against the reference's {theirs.size}")
                    continue
                quality = psnr(got, theirs)
                print(f"{name}: {got.size[0]} x {got.size[1]}, {quality:.1f} dB")
                if quality < 35:
                    problems.append(f"{name}: {quality:.1f} dB against the reference")

if checked == 0:
    print("no file in the corpus folder: skipped")
    sys.exit(77)
for p in problems:
    print("FAIL", p)
sys.exit(1 if problems else 0)
