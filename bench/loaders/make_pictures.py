#!/usr/bin/python3
"""The pictures of the loader benchmark, made with Pillow into DIR: a 12 MP picture with
smooth regions and fine detail (three Mandelbrot renderings as its channels) as PNG (RGB,
RGBA with a gradient of opacity, palette, interlaced), GIF, BMP (24-bit, 8-bit, RLE8)."""
import sys
from PIL import Image

out = sys.argv[1]
w, h = 4000, 3000
r = Image.effect_mandelbrot((w, h), (-2.2, -1.2, 0.8, 1.2), 60)
g = Image.effect_mandelbrot((w, h), (-1.0, -0.4, -0.2, 0.2), 90)
# A gradient with noise over it: photographs are not flat, and flat content inflates fast.
b = Image.blend(Image.linear_gradient("L").resize((w, h)), Image.effect_noise((w, h), 64), 0.35)
rgb = Image.merge("RGB", (r, g, b))
rgb.save(f"{out}/rgb.png", compress_level=6)
rgba = rgb.copy()
rgba.putalpha(Image.linear_gradient("L").rotate(90).resize((w, h)))
rgba.save(f"{out}/rgba.png", compress_level=6)
palette = rgb.convert("P", palette=Image.ADAPTIVE, colors=256)
palette.save(f"{out}/palette.png", compress_level=6)
# Pillow writes no interlaced PNG: ImageMagick does, from the RGB one (run.sh).
palette.save(f"{out}/picture.gif")
rgb.save(f"{out}/rgb24.bmp")
palette.save(f"{out}/palette8.bmp")
