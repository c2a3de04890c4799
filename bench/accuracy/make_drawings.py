"""Sharp-edged pictures for the accuracy set: diagrams and text screenshots, as JPEG.

    make_drawings.py OUTDIR

Writes OUTDIR/diagram-*.jpg and OUTDIR/text-*.jpg: thin coloured lines, boxes and arrows on
white, and pages of small black and coloured text, at screenshot and scan sizes, saved as a
screenshot tool or a scanner saves them (quality 90 or 95, 4:2:0 or 4:4:4). Deterministic.
Run with Debian's python3 (python3-pil).
"""
import os
import random
import sys

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
MONO = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
COLOURS = [(0, 0, 0), (220, 20, 20), (20, 120, 220), (0, 160, 60), (240, 160, 0), (140, 40, 180)]


def diagram(width, height, seed):
    rnd = random.Random(seed)
    im = Image.new("RGB", (width, height), "white")
    d = ImageDraw.Draw(im)
    font = ImageFont.truetype(FONT, max(10, width // 90))
    step = max(24, width // 40)
    for x in range(0, width, step):  # a light grid, one pixel wide
        d.line([(x, 0), (x, height)], fill=(200, 200, 200), width=1)
    for y in range(0, height, step):
        d.line([(0, y), (width, y)], fill=(200, 200, 200), width=1)
    for _ in range(width * height // 40000 + 10):
        x0, y0 = rnd.randrange(width - 60), rnd.randrange(height - 40)
        x1, y1 = x0 + rnd.randrange(40, max(41, width // 5)), y0 + rnd.randrange(25, max(26, height // 8))
        c = rnd.choice(COLOURS)
        d.rectangle([x0, y0, x1, y1], outline=c, width=rnd.choice([1, 2, 3]))
        d.text((x0 + 4, y0 + 4), "node %d" % rnd.randrange(1000), fill=c, font=font)
    for _ in range(width * height // 20000 + 20):
        pts = [(rnd.randrange(width), rnd.randrange(height)) for _ in range(2)]
        d.line(pts, fill=rnd.choice(COLOURS), width=rnd.choice([1, 1, 2, 4]))
    # A filled chart: saturated bars side by side.
    bx, by = width // 10, height * 2 // 3
    for i in range(12):
        h = rnd.randrange(height // 10, height // 4)
        d.rectangle([bx + i * width // 20, by - h, bx + i * width // 20 + width // 30, by], fill=rnd.choice(COLOURS[1:]))
    return im


def text_page(width, height, seed, size):
    rnd = random.Random(seed)
    im = Image.new("RGB", (width, height), (250, 250, 250))
    d = ImageDraw.Draw(im)
    font = ImageFont.truetype(rnd.choice([FONT, MONO]), size)
    words = "the quick brown fox jumps over lazy dog picture resize batch folder 1024 768 JPEG".split()
    y = 4
    while y < height - size:
        line = " ".join(rnd.choice(words) for _ in range(width // (size * 3) + 2))
        colour = (0, 0, 0) if rnd.random() < 0.7 else rnd.choice(COLOURS[1:])
        d.text((6, y), line, fill=colour, font=font)
        y += size + size // 3
    # A window-like title bar and buttons.
    d.rectangle([0, 0, width, size + 6], fill=(40, 90, 160))
    d.text((8, 2), "Settings", fill="white", font=font)
    return im


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    jobs = [
        ("diagram-2013x2241", diagram(2013, 2241, 1), 90, 2),
        ("diagram-1600x1200", diagram(1600, 1200, 2), 90, 2),
        ("diagram-4000x3000", diagram(4000, 3000, 3), 90, 2),
        ("diagram-800x600-444", diagram(800, 600, 4), 95, 0),
        ("text-1920x1080", text_page(1920, 1080, 5, 13), 90, 2),
        ("text-1366x768-444", text_page(1366, 768, 6, 12), 95, 0),
        ("text-2560x1440", text_page(2560, 1440, 7, 16), 90, 2),
        ("text-3024x4032", text_page(3024, 4032, 8, 28), 90, 2),
    ]
    for name, im, quality, subsampling in jobs:
        path = os.path.join(out, name + ".jpg")
        if not os.path.exists(path):
            im.save(path, quality=quality, subsampling=subsampling)


if __name__ == "__main__":
    main()
