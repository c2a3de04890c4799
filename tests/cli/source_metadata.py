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
import subprocess
import sys
import tempfile

if shutil.which("exiftool") is None:
    print("exiftool is not installed (Debian: libimage-exiftool-perl): skipped")
    sys.exit(77)
program, corpus = sys.argv[1], os.path.join(sys.argv[2], "modern")

# Source (in the corpus), its Make and Model; each holds a GPS position.
SOURCES = [
    ("heic/IMG_1034.heic", "Apple", "iPhone 8"),
    ("heic/Issue 487.heic", "samsung", "SM-G975F"),
    ("webp/HTC Desire.webp", "HTC", "HTC Desire"),
    ("webp/Issue 473 (Java).webp", "Apple", "iPhone X"),
]
TYPES = ["jpg", "png", "webp", "avif"]
MODES = [("all", True), ("no-location", False)]

missing = [s for s, *_ in SOURCES if not os.path.isfile(os.path.join(corpus, s))]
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
                if '"warning"' in line:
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

for p in problems:
    print(p)
print(f"{len(SOURCES) * len(TYPES) * len(MODES)} outputs, {len(problems)} problems")
sys.exit(1 if problems else 0)
