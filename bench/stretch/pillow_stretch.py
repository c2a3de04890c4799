"""Pillow's box resize of one plane, timed in-process: ns per source sample, median.

    pillow_stretch.py PLANE.pgm ROUNDS WxH[,WxH...]

Run with Debian's python3 (python3-pil). Pillow's resize runs in C on one thread.
"""
import statistics
import sys
import time

from PIL import Image

BOX = getattr(Image, "Resampling", Image).BOX


def main():
    plane = Image.open(sys.argv[1])
    plane.load()
    rounds = int(sys.argv[2])
    w, h = plane.size
    for size in sys.argv[3].split(","):
        tw, th = (int(v) for v in size.split("x"))
        times = []
        for _ in range(rounds):
            t0 = time.perf_counter_ns()
            plane.resize((tw, th), BOX)
            times.append((time.perf_counter_ns() - t0) / (w * h))
        print(f"pillow {w}x{h} -> {tw}x{th}: {statistics.median(times):.3f} ns per source sample (median of {rounds})")


if __name__ == "__main__":
    main()
