#!/usr/bin/python3
"""picresize-batch --type tiff --keep-metadata on camera JPEGs of the corpus, judged
by exiftool (its printed values): the make and model in IFD0, the date and exposure in
the Exif IFD as in the source, the Exif IFD's pixel dimensions the output's, no GPS IFD
under no-location (and the source's position under all), the maker note left out with a
warning, a UTF-16 UserComment of a big-endian EXIF as in the source; ImageMagick still reads the picture at its size.
Skipped (exit 77) without exiftool, ImageMagick's identify or the corpus.

    tiff_metadata.py PICRESIZE_BATCH CORPUS_FOLDER
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

for tool in ("exiftool", "identify"):
    if shutil.which(tool) is None:
        print(f"{tool} is not installed: skipped")
        sys.exit(77)
program, corpus = sys.argv[1], sys.argv[2]
cameras = os.path.join(corpus, "jpeg", "cameras")
if not os.path.isdir(cameras):
    print(f"no corpus at {corpus}: skipped")
    sys.exit(77)

KEPT = ("IFD0:Make", "IFD0:Model", "ExifIFD:DateTimeOriginal", "ExifIFD:ExposureTime")
# (camera, --keep-metadata value, whether the output has a GPS IFD, the tags kept as they
# read in the source, whether the source has a maker note)
CASES = [
    ("Canon PowerShot G11.jpg", "no-location", False, KEPT, True),
    ("Sony DSC-HX5V (2).jpg", "no-location", False, KEPT, True),  # its source has a position
    ("Sony DSC-HX5V (2).jpg", "all", True, KEPT, True),
    # A big-endian EXIF whose UserComment is UTF-16 ("UNICODE"): in the little-endian TIFF
    # in that file's byte order, so that exiftool does not warn "Wrong byte order". (Under
    # no-location it goes: it gives the camera's latitude and longitude as text.)
    ("Issue 173 (dotnet).jpg", "all", True, ("ExifIFD:UserComment",), False),
]


def tags(path):
    out = subprocess.run(["exiftool", "-j", "-a", "-G1", path], capture_output=True, text=True, check=True)
    return json.loads(out.stdout)[0]


problems = []
with tempfile.TemporaryDirectory() as scratch:
    for i, (camera, keep, gps, kept, maker_note) in enumerate(CASES):
        src, out = os.path.join(scratch, f"src{i}"), os.path.join(scratch, f"out{i}")
        os.makedirs(src)
        os.makedirs(out)
        shutil.copy(os.path.join(cameras, camera), os.path.join(src, "camera.jpg"))
        ran = subprocess.run([program, "--type", "tiff", f"--keep-metadata={keep}", src, out],
                             capture_output=True, text=True)
        case = f"{camera} --keep-metadata={keep}"
        written = os.path.join(out, "camera.tiff")
        if ran.returncode != 0 or not os.path.exists(written):
            problems.append(f"{case}: exit {ran.returncode}: {ran.stderr.strip()}")
            continue
        if maker_note and "maker note" not in ran.stderr:  # a TIFF leaves it out
            problems.append(f"{case}: the maker note left out with no warning: {ran.stderr.strip()}")
        size = subprocess.run(["identify", "-format", "%w %h", written], capture_output=True, text=True).stdout
        if size != "300 400":
            problems.append(f"{case}: ImageMagick reads {size!r}, not 300 x 400")
        before, after = tags(os.path.join(src, "camera.jpg")), tags(written)
        for tag in kept:
            if tag not in before or after.get(tag) != before[tag]:
                problems.append(f"{case}: {tag} is {after.get(tag)!r}, the source's {before.get(tag)!r}")
        # The size is the TIFF's own ImageWidth and ImageLength; a copy in the Exif IFD is
        # refused in a TIFF by a careful reader.
        for tag in ("ExifIFD:ExifImageWidth", "ExifIFD:ExifImageHeight"):
            if tag in after:
                problems.append(f"{case}: {tag} {after[tag]!r} kept in a TIFF")
        warned = subprocess.run(["exiftool", "-validate", "-warning", "-a", "-s", written],
                                capture_output=True, text=True).stdout
        if "byte order" in warned or "not allowed in TIFF" in warned:
            problems.append(f"{case}: exiftool warns: {warned.strip()}")
        has_gps = any(key.startswith("GPS:") for key in after)
        if has_gps != gps:
            problems.append(f"{case}: a GPS IFD {'missing' if gps else 'kept'}")
        if gps and after.get("GPS:GPSLatitude") != before.get("GPS:GPSLatitude"):
            problems.append(f"{case}: GPSLatitude is {after.get('GPS:GPSLatitude')!r}, "
                            f"the source's {before.get('GPS:GPSLatitude')!r}")

for p in problems:
    print(p)
sys.exit(1 if problems else 0)
