#!/usr/bin/python3
"""Our BMP reader against Pillow's over a table of BMP variants made here: bit depths 1, 4,
8, 16, 24 and 32, palettes, RLE8 and RLE4, top-down rows, bit-field masks with and without
alpha, the OS/2 header, and files cut short. Each picture is compared pixel by pixel with
Pillow's decode flattened onto white, exactly, except 16-bit channels: we scale a 5- or
6-bit channel to the full range, rounded, Pillow repeats its top bits below it, so those may
differ by one level (a 5-bit 31 is 255 in both). A cut
file must fail, as it fails in Pillow. Skipped (exit 77) without Pillow.

    bmp_against_pillow.py BMP_DECODE_TOOL
"""
import io
import struct
import subprocess
import sys
import tempfile

try:
    from PIL import Image
except ImportError:
    print("Pillow is not installed: skipped")
    sys.exit(77)


def bmp(w, h, bits, pixels, compression=0, palette=(), masks=(), header=40):
    if header == 12:
        dib = struct.pack("<IHHHH", 12, w, h, 1, bits)
        pal = b"".join(bytes([c & 255, c >> 8 & 255, c >> 16 & 255]) for c in palette)
    else:
        dib = struct.pack("<IiiHHIIiiII", header, w, h, 1, bits, compression, len(pixels), 2835, 2835,
                          len(palette), 0)
        if header > 40:
            dib += struct.pack("<4I", *(list(masks) + [0] * 4)[:4])
            dib += bytes(header - len(dib))
        else:
            dib += b"".join(struct.pack("<I", m) for m in masks)
        pal = b"".join(bytes([c & 255, c >> 8 & 255, c >> 16 & 255, 0]) for c in palette)
    offset = 14 + len(dib) + len(pal)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + dib + pal + pixels


def rows(w, h, bits, values, top_down=False):
    stride = (w * bits + 31) // 32 * 4
    out = b""
    for r in range(h):
        y = r if top_down else h - 1 - r
        line = values[y * w:(y + 1) * w]
        if bits >= 8:
            b = b"".join(v.to_bytes(bits // 8, "little") for v in line)
        else:
            acc, n, b = 0, 0, bytearray()
            for v in line:
                acc, n = acc << bits | v, n + bits
                if n == 8:
                    b.append(acc)
                    acc, n = 0, 0
            if n:
                b.append(acc << (8 - n))
            b = bytes(b)
        out += b + bytes(stride - len(b))
    return out


def values(count, modulo, seed=7):
    out, state = [], seed
    for _ in range(count):
        state = (state * 1664525 + 1013904223) & 0xFFFFFFFF
        out.append((state >> 8) % modulo)
    return out


PALETTE = [0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x0A141E, 0xC86432, 0x808080, 0x123456,
           0xFEDCBA, 0x00FFFF, 0x102030, 0x405060, 0x998877, 0x665544, 0x332211, 0xABCDEF]
W, H = 13, 7
CASES = {
    "bits1": bmp(W, H, 1, rows(W, H, 1, values(W * H, 2)), palette=[0x204060, 0xF0E0D0]),
    "bits4": bmp(W, H, 4, rows(W, H, 4, values(W * H, 16)), palette=PALETTE),
    "bits8": bmp(W, H, 8, rows(W, H, 8, values(W * H, 16)), palette=PALETTE),
    "bits8_top_down": bmp(W, -H, 8, rows(W, H, 8, values(W * H, 16), True), palette=PALETTE),
    "bits16_555": bmp(W, H, 16, rows(W, H, 16, values(W * H, 32768))),
    "bits16_565": bmp(W, H, 16, rows(W, H, 16, values(W * H, 65536)), 3, masks=[0xF800, 0x07E0, 0x001F]),
    "bits24": bmp(W, H, 24, rows(W, H, 24, values(W * H, 1 << 24))),
    "bits24_top_down": bmp(W, -H, 24, rows(W, H, 24, values(W * H, 1 << 24), True)),
    "bits32": bmp(W, H, 32, rows(W, H, 32, values(W * H, 1 << 24))),
    "bits32_masks": bmp(W, H, 32, rows(W, H, 32, values(W * H, 1 << 32)), 3,
                        masks=[0xFF0000, 0xFF00, 0xFF]),
    "bits32_v4_alpha": bmp(W, H, 32, rows(W, H, 32, values(W * H, 1 << 32)), 3,
                           masks=[0xFF0000, 0xFF00, 0xFF, 0xFF000000], header=108),
    "bits32_v5_alpha": bmp(W, H, 32, rows(W, H, 32, values(W * H, 1 << 32)), 3,
                           masks=[0xFF0000, 0xFF00, 0xFF, 0xFF000000], header=124),
    "os2_bits24": bmp(W, H, 24, rows(W, H, 24, values(W * H, 1 << 24)), header=12),
    "os2_bits8": bmp(W, H, 8, rows(W, H, 8, values(W * H, 256)), palette=[(i * 0x010203) & 0xFFFFFF for i in range(256)],
                     header=12),
    # Runs, absolute runs (odd and even), every row ended, the end of the picture.
    "rle8": bmp(6, 3, 8, bytes([3, 1, 0, 3, 2, 0, 4, 0, 0, 0, 6, 5, 0, 0, 2, 8, 0, 4, 1, 2, 3, 4, 0, 1]), 1,
                palette=PALETTE),
    # An even absolute run: Pillow 9.4 reads the last index of an odd one in RLE4 as 0 (the
    # toolkit and we read it as stored; the toolkit comparison covers that case).
    "rle4": bmp(8, 3, 4, bytes([4, 0x12, 0, 4, 0x34, 0x56, 0, 0, 8, 0xAB, 0, 0, 4, 0x9A, 4, 0xCD, 0, 1]), 2,
                palette=PALETTE),
}


def pillow(data):
    image = Image.open(io.BytesIO(data))
    image.load()
    rgba = image.convert("RGBA")
    out = bytearray()
    for r, g, b, a in rgba.getdata():
        out += bytes((c * a + 255 * (255 - a) + 127) // 255 for c in (r, g, b))
    return rgba.size, bytes(out)


def ours(tool, data):
    with tempfile.NamedTemporaryFile(suffix=".bmp") as f:
        f.write(data)
        f.flush()
        run = subprocess.run([tool, f.name], capture_output=True)
    if run.returncode != 0:
        return None
    parts = run.stdout.split(b"\n", 3)
    w, h = map(int, parts[1].split())
    return (w, h), parts[3]


def main():
    tool = sys.argv[1]
    failures = 0
    for name, data in CASES.items():
        size, expected = pillow(data)
        got = ours(tool, data)
        if got is None:
            print(f"{name}: our reader failed")
            failures += 1
            continue
        tolerance = 1 if name.startswith("bits16") else 0
        worst = max(abs(a - b) for a, b in zip(got[1], expected)) if got[0] == size else 256
        status = "ok" if worst <= tolerance else "DIFFERENT"
        print(f"{name}: {status} (largest difference {worst}, allowed {tolerance})")
        failures += worst > tolerance
        # Cut inside the pixels: Pillow refuses it, and so do we.
        cut = data[:len(data) - 3]
        try:
            pillow(cut)
            pillow_cut = "read"
        except Exception:
            pillow_cut = "refused"
        ours_cut = "read" if ours(tool, cut) is not None else "refused"
        if pillow_cut == "refused" and ours_cut != "refused":
            print(f"{name} cut short: Pillow refused it, we read it")
            failures += 1
    print(f"{len(CASES) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
