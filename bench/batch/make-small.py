#!/usr/bin/python3
# make-small.py FOLDER COUNT WIDTH HEIGHT: COUNT JPEGs of WIDTH x HEIGHT (quality 90) named
# p00001.jpg ... in FOLDER. 64 distinct pictures (a Mandelbrot view, gradients and noise, so
# that the decoder has real detail) are made once and copied under the unique names: the
# cost of a picture does not depend on which of them it is.
import os
import random
import shutil
import sys

from PIL import Image, ImageChops, ImageFilter

folder, count, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
os.makedirs(folder, exist_ok=True)
rng = random.Random(16)
bases = []
for k in range(64):
    x0, y0 = rng.uniform(-2.0, 0.3), rng.uniform(-1.1, 0.6)
    span = rng.uniform(0.05, 1.5)
    grey = Image.effect_mandelbrot((width, height), (x0, y0, x0 + span, y0 + span * height / width), 64)
    noise = Image.effect_noise((width, height), rng.uniform(10, 40)).filter(ImageFilter.GaussianBlur(1))
    r = ImageChops.add(grey, noise, 2)
    g = Image.linear_gradient("L").resize((width, height)).rotate(rng.uniform(0, 360))
    b = ImageChops.multiply(grey, g)
    path = os.path.join(folder, ".base%02d.jpg" % k)
    Image.merge("RGB", (r, g, b)).save(path, quality=90)
    bases.append(path)
digits = max(5, len(str(count)))
for i in range(1, count + 1):
    shutil.copyfile(bases[i % len(bases)], os.path.join(folder, "p%0*d.jpg" % (digits, i)))
for path in bases:
    os.remove(path)
