"""Pillow as a peer: each picture drafted to the target, box-filtered to 300 x 400, saved at 80.

    pillow_resize.py PROCESSES DEST FILE...

PROCESSES 1 runs in this process; more use a multiprocessing.Pool of that many.
Run with Debian's python3 (python3-pil).
"""
import multiprocessing
import os
import sys

from PIL import Image

WIDTH, HEIGHT = 300, 400
BOX = getattr(Image, "Resampling", Image).BOX


def resize(job):
    src, dest = job
    with Image.open(src) as im:
        # The decoder's DCT scaling, as far down as keeps at least the target size.
        im.draft("RGB", (WIDTH, HEIGHT))
        out = im.convert("RGB").resize((WIDTH, HEIGHT), BOX)
    out.save(os.path.join(dest, os.path.basename(src)), quality=80)


def main():
    processes = int(sys.argv[1])
    dest = sys.argv[2]
    jobs = [(f, dest) for f in sys.argv[3:]]
    if processes <= 1:
        for job in jobs:
            resize(job)
    else:
        with multiprocessing.Pool(processes) as pool:
            for _ in pool.imap_unordered(resize, jobs, chunksize=2):
                pass


if __name__ == "__main__":
    main()
