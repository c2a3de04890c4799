#!/usr/bin/env python3
"""The scans of JPEG files, read from their markers alone (nothing is decoded).

  jpeg_scans.py work FILE...             scans and decoding work of each file, in passes
                                         (one pass = every block of every component once)
  jpeg_scans.py repeat IN OUT K TIMES    OUT is IN with its K-th scan (from 1) repeated
                                         TIMES times in all: a hostile progressive file

A scan costs the blocks of the components it codes, as the loader counts them.
"""
import math
import sys


def segments(data):
    """(marker, start, end) of every marker segment and scan; a scan runs to the next marker."""
    i = 2
    while i + 4 <= len(data):
        if data[i] != 0xFF:
            raise ValueError(f"no marker at {i}")
        m = data[i + 1]
        if m == 0xD9:
            yield m, i, i + 2
            return
        length = data[i + 2] << 8 | data[i + 3]
        end = i + 2 + length
        if m == 0xDA:
            # Entropy-coded data: up to a marker that is neither a stuffed zero nor a restart.
            while end + 1 < len(data) and not (data[end] == 0xFF and data[end + 1] != 0 and not 0xD0 <= data[end + 1] <= 0xD7):
                end += 1
        yield m, i, end
        i = end


def work(path):
    data = open(path, "rb").read()
    comps, blocks, scans, scan_blocks = {}, 0, 0, 0
    for m, s, e in segments(data):
        if m in (0xC0, 0xC1, 0xC2):
            h, w, n = data[s + 5] << 8 | data[s + 6], data[s + 7] << 8 | data[s + 8], data[s + 9]
            parts = [(data[s + 10 + 3 * k], data[s + 11 + 3 * k] >> 4, data[s + 11 + 3 * k] & 15) for k in range(n)]
            hmax, vmax = max(p[1] for p in parts), max(p[2] for p in parts)
            for cid, hs, vs in parts:
                comps[cid] = math.ceil(math.ceil(w * hs / hmax) / 8) * math.ceil(math.ceil(h * vs / vmax) / 8)
            blocks = sum(comps.values())
        elif m == 0xDA:
            scans += 1
            scan_blocks += sum(comps[data[s + 5 + 2 * k]] for k in range(data[s + 4]))
    return scans, scan_blocks / blocks


def repeat(src, dst, k, times):
    data = open(src, "rb").read()
    sos = [(s, e) for m, s, e in segments(data) if m == 0xDA]
    s, e = sos[k - 1]
    open(dst, "wb").write(data[:e] + data[s:e] * (times - 1) + data[e:])


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "work":
        for path in sys.argv[2:]:
            n, passes = work(path)
            print(f"{path}: scans={n} passes={passes:.2f}")
    elif len(sys.argv) == 6 and sys.argv[1] == "repeat":
        repeat(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]))
    else:
        sys.exit(__doc__)
