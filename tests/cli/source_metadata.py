#!/usr/bin/python3
"""picresize-batch --keep-metadata from HEIC and WebP sources, read back by exiftool: phones'
HEIC (one upright, one turned by irot with an EXIF orientation of 6) and WebPs (one
upright, one with an EXIF orientation of 6), each with a GPS position, from the corpus, into each
output type that holds metadata (JPEG, PNG, WebP, AVIF), with all of it and without the
location. Each output keeps its source's Make and Model, has the orientation 1 (or none),
ExifImageWidth and ExifImageHeight of its own pixels, and a GPS position only when the
location is kept. Skipped (exit 77) without exiftool or the corpus.

    source_metadata.py PICRESIZE_BATCH CORPUS_FOLDER
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

if shutil.which("exiftool") is None:
    print("exiftool is not installed (Debian: libimage-exiftool-perl): skipped")
    sys.exit(77)
program, corpus = sys.argv[1], os.path.join(sys.argv[2], "modern")
png_corpus = os.path.join(sys.argv[2], "other", "png")

# Source (in the corpus), its Make and Model; each holds a GPS position.
SOURCES = [
    ("heic/IMG_1034.heic", "Apple", "iPhone 8"),
    ("heic/Issue 487.heic", "samsung", "SM-G975F"),
    ("webp/HTC Desire.webp", "HTC", "HTC Desire"),
    ("webp/Issue 473 (Java).webp", "Apple", "iPhone X"),
]
TYPES = ["jpg", "png", "webp", "avif"]
MODES = [("all", True), ("no-location", False)]

# PNG source (in the corpus), the tag exiftool reads from it and its value.
PNG_SOURCES = [
    ("sampleWithExifData.png", "IFD0:Copyright", "Acme"),
    ("photoshop-8x12-rgb24.png", "XMP-xmp:CreatorTool", "Adobe Photoshop CS6 (Windows)"),
]

missing = [s for s, *_ in SOURCES if not os.path.isfile(os.path.join(corpus, s))]
missing += [s for s, *_ in PNG_SOURCES if not os.path.isfile(os.path.join(png_corpus, s))]
if missing:
    print(f"no corpus pictures {missing} under {corpus}: skipped")
    sys.exit(77)

problems = []
with tempfile.TemporaryDirectory() as scratch:
    src = os.path.join(scratch, "src")
    os.mkdir(src)
    for rel, *_ in SOURCES:
        shutil.copy(os.path.join(corpus, rel), src)
    for kind in TYPES:
        for mode, location in MODES:
            out = os.path.join(scratch, f"{kind}-{mode}")
            os.mkdir(out)
            args = ["--json", "--ext", "heic,webp", "--keep-aspect", "--type", kind, f"--keep-metadata={mode}", src, out]
            done = subprocess.run([program, *args], capture_output=True, env={**os.environ, "LC_ALL": "C"})
            if done.returncode != 0:
                problems.append(f"{kind} {mode}: status {done.returncode}: {done.stderr.decode(errors='replace')}")
            for line in done.stdout.decode().splitlines():
                if '"source"' in line and json.loads(line).get("code") is not None:
                    problems.append(f"{kind} {mode}: a warning: {line}")
            for rel, make, model in SOURCES:
                name = os.path.splitext(os.path.basename(rel))[0] + "." + kind
                case = f"{rel} -> {kind}, {mode}"
                path = os.path.join(out, name)
                if not os.path.isfile(path):
                    problems.append(f"{case}: no output")
                    continue
                read = subprocess.run(["exiftool", "-j", "-n", "-a", "-G1", path], capture_output=True)
                tags = json.loads(read.stdout)[0]
                if tags.get("IFD0:Make") != make or tags.get("IFD0:Model") != model:
                    problems.append(f"{case}: Make/Model {tags.get('IFD0:Make')!r}/{tags.get('IFD0:Model')!r}")
                if tags.get("IFD0:Orientation", 1) != 1:
                    problems.append(f"{case}: orientation {tags.get('IFD0:Orientation')}")
                size = (tags.get("File:ImageWidth") or tags.get("PNG:ImageWidth") or tags.get("RIFF:ImageWidth")
                        or tags.get("QuickTime:ImageWidth"),
                        tags.get("File:ImageHeight") or tags.get("PNG:ImageHeight") or tags.get("RIFF:ImageHeight")
                        or tags.get("QuickTime:ImageHeight"))
                told = (tags.get("ExifIFD:ExifImageWidth"), tags.get("ExifIFD:ExifImageHeight"))
                if told != size or None in size:
                    problems.append(f"{case}: ExifImageWidth/Height {told}, the output is {size}")
                position = sorted(k for k in tags if k.startswith("GPS:") and k != "GPS:GPSVersionID"
                                  or "GPSLatitude" in k or "GPSLongitude" in k)
                if bool(position) != location:
                    problems.append(f"{case}: GPS {position or 'none'}")

    png_src = os.path.join(scratch, "png-src")
    os.mkdir(png_src)
    for rel, *_ in PNG_SOURCES:
        shutil.copy(os.path.join(png_corpus, rel), png_src)
    for kind in ["jpg", "png"]:
        out = os.path.join(scratch, f"from-png-{kind}")
        os.mkdir(out)
        args = ["--json", "--ext", "png", "--keep-aspect", "--size", "40x", "--type", kind, "--keep-metadata", png_src, out]
        done = subprocess.run([program, *args], capture_output=True, env={**os.environ, "LC_ALL": "C"})
        if done.returncode != 0:
            problems.append(f"png -> {kind}: status {done.returncode}: {done.stderr.decode(errors='replace')}")
        for line in done.stdout.decode().splitlines():
            if '"source"' in line and json.loads(line).get("code") is not None:
                problems.append(f"png -> {kind}: a warning: {line}")
        for rel, tag, value in PNG_SOURCES:
            case = f"{rel} -> {kind}"
            path = os.path.join(out, os.path.splitext(rel)[0] + "." + kind)
            if not os.path.isfile(path):
                problems.append(f"{case}: no output")
                continue
            read = subprocess.run(["exiftool", "-j", "-n", "-a", "-G1", path], capture_output=True)
            tags = json.loads(read.stdout)[0]
            if tags.get(tag) != value:
                problems.append(f"{case}: {tag} {tags.get(tag)!r}")
            if tags.get("IFD0:Orientation", 1) != 1:
                problems.append(f"{case}: orientation {tags.get('IFD0:Orientation')}")


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def made_up_png(extra):
    """A 2 x 2 grey PNG with the chunk `extra` after IHDR."""
    ihdr = png_chunk(b"IHDR", struct.pack(">IIBBBBB", 2, 2, 8, 0, 0, 0, 0))
    idat = png_chunk(b"IDAT", zlib.compress(b"\0\x80\x80" * 2))
    return b"\x89PNG\r\n\x1a\n" + ihdr + extra + idat + png_chunk(b"IEND", b"")


XMP = b'<x:xmpmeta xmlns:x="adobe:ns:meta/"/>'
UNREAD = [
    ("xmp-compressed.png", png_chunk(b"iTXt", b"XML:com.adobe.xmp\0\x01\0\0\0" + zlib.compress(XMP))),
    ("raw-exif.png", png_chunk(b"zTXt", b"Raw profile type exif\0\0" + zlib.compress(b"\nexif\n      8\n4d4d002a00000008\n"))),
]
with tempfile.TemporaryDirectory() as scratch:
    src, out = os.path.join(scratch, "src"), os.path.join(scratch, "out")
    os.mkdir(src)
    os.mkdir(out)
    for name, extra in UNREAD:
        with open(os.path.join(src, name), "wb") as f:
            f.write(made_up_png(extra))
    done = subprocess.run([program, "--json", "--ext", "png", "--type", "jpg", "--keep-metadata", src, out],
                          capture_output=True, env={**os.environ, "LC_ALL": "C"})
    entries = {os.path.basename(e["source"]): e for e in map(json.loads, done.stdout.decode().splitlines())
               if "source" in e}
    for name, _ in UNREAD:
        entry = entries.get(name)
        if entry is None or not entry.get("ok") or entry.get("code") != "metadata-not-kept":
            problems.append(f"{name}: no warning that its metadata was not kept: {entry}")

for p in problems:
    print(p)
print(f"{len(SOURCES) * len(TYPES) * len(MODES) + len(PNG_SOURCES) * 2} outputs, {len(problems)} problems")
sys.exit(1 if problems else 0)
