"""Pillow as a peer: each picture drafted to DRAFT times the target, box-filtered to W x H, saved at 80.

    pillow_resize.py PROCESSES DEST W H DRAFT FILE...

PROCESSES 1 runs in this process; more use a multiprocessing.Pool of that many. DRAFT 1
lets the decoder's DCT scaling go as far down as keeps the target size, 2 keeps twice it.
Run with Debian's python3 (python3-pil).
"""
import multiprocessing
import os
import sys

from PIL import Image

BOX = getattr(Image, "Resampling", Image).BOX


def resize(job):
    src, dest, width, height, draft = job
    with Image.open(src) as im:
        # The decoder's DCT scaling, as far down as keeps at least DRAFT x the target size.
        im.draft("RGB", (width * draft, height * draft))
        out = im.convert("RGB").resize((width, height), BOX)
    out.save(os.path.join(dest, os.path.basename(src)), quality=80)


def main():
    processes = int(sys.argv[1])
    dest = sys.argv[2]
    width, height, draft = (int(v) for v in sys.argv[3:6])
    jobs = [(f, dest, width, height, draft) for f in sys.argv[6:]]
    if processes <= 1:
        for job in jobs:
            resize(job)
    else:
        with multiprocessing.Pool(processes) as pool:
            for _ in pool.imap_unordered(resize, jobs, chunksize=2):
                pass


if __name__ == "__main__":
    main()
