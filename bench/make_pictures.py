#!/usr/bin/python3
# SPDX-License-Identifier: AGPL-3.0-or-later
"""Writes the benchmark's folder of pictures and prints their paths, oldest first.

The mix is what a reader's picture folder holds: photographs and camera
shots of pages as JPEG, screenshots and drawn pages as PNG (8-bit RGB, grey
or a 16-colour palette; no transparency, which img2pdf refuses).
Every picture is made from a fixed seed, so runs compare like with like.

usage: make_pictures.py FOLDER [JPEGS] [PNGS]
"""
import os
import random
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter


def photo(w, h, rng):
    """Smooth colour fields, shapes and sensor-like noise: a photograph."""
    base = Image.linear_gradient("L").resize((w, h)).rotate(rng.randrange(360), expand=False)
    radial = Image.radial_gradient("L").resize((w, h))
    noise = Image.effect_noise((w, h), rng.uniform(20, 40))
    img = Image.merge("RGB", (base, radial, noise))
    draw = ImageDraw.Draw(img)
    for _ in range(25):
        x0, y0 = rng.randrange(w), rng.randrange(h)
        x1, y1 = x0 + rng.randrange(40, w // 3), y0 + rng.randrange(40, h // 3)
        draw.ellipse((x0, y0, x1, y1), fill=tuple(rng.randrange(256) for _ in range(3)))
    img = img.filter(ImageFilter.GaussianBlur(1.5))
    grain = Image.merge("RGB", [Image.effect_noise((w, h), 60) for _ in range(3)])
    return Image.blend(img, grain, 0.12)


def page(w, h, rng, mode):
    """A page of text lines and a figure on white: a screenshot or a drawn page."""
    img = Image.new(mode, (w, h), "white")
    draw = ImageDraw.Draw(img)
    ink = "black" if mode == "L" else (20, 20, 60)
    y = 80
    while y < h - 80:
        x = 80
        while x < w - 120:
            word = "".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randrange(2, 10)))
            draw.text((x, y), word, fill=ink)
            x += 7 * len(word) + 8
        y += 18
        if rng.random() < 0.08:
            top = y
            y += rng.randrange(100, 300)
            colour = 128 if mode == "L" else tuple(rng.randrange(256) for _ in range(3))
            draw.rectangle((120, top, w - 120, y), outline=ink, fill=colour)
            y += 20
    return img


def main():
    folder = sys.argv[1]
    jpegs = int(sys.argv[2]) if len(sys.argv) > 2 else 12
    pngs = int(sys.argv[3]) if len(sys.argv) > 3 else 6
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        os.remove(os.path.join(folder, name))
    rng = random.Random(1234)
    paths = []
    for i in range(jpegs):
        path = os.path.join(folder, "photo-%02d.jpg" % i)
        photo(1600 + 16 * i, 1200, rng).save(path, quality=85)
        paths.append(path)
    for i in range(pngs):
        path = os.path.join(folder, "page-%02d.png" % i)
        img = page(1240, 1754, rng, "L" if i % 3 == 1 else "RGB")
        if i % 3 == 2:  # an optimised screenshot: 16 colours
            img = img.convert("P", palette=Image.ADAPTIVE, colors=16)
        img.save(path)
        paths.append(path)
    # Interleave the two kinds in time, one second apart.
    rng.shuffle(paths)
    start = 1700000000
    for i, path in enumerate(paths):
        os.utime(path, (start + i, start + i))
    for path in paths:
        print(path)


if __name__ == "__main__":
    main()
