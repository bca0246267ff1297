"""Writes the benchmark's 4000 x 3000 JPEG photo, the same bytes every time:
smooth colour fields, shapes and seeded grain, saved at quality 90.

    /usr/bin/python3 make_photo.py OUT.jpg
"""
import random
import sys

from PIL import Image, ImageDraw, ImageFilter

WIDTH, HEIGHT = 4000, 3000


def main():
    random.seed(20261218)
    red = Image.linear_gradient("L").resize((WIDTH, HEIGHT))
    green = Image.radial_gradient("L").resize((WIDTH, HEIGHT))
    blue = red.transpose(Image.Transpose.ROTATE_180)
    photo = Image.merge("RGB", (red, green, blue))
    draw = ImageDraw.Draw(photo)
    for _ in range(400):
        x, y = random.randrange(WIDTH), random.randrange(HEIGHT)
        r = random.randrange(20, 300)
        colour = tuple(random.randrange(256) for _ in range(3))
        draw.ellipse((x - r, y - r, x + r, y + r), fill=colour)
    photo = photo.filter(ImageFilter.GaussianBlur(3))
    grain = Image.frombytes("L", (WIDTH, HEIGHT), random.randbytes(WIDTH * HEIGHT))
    photo = Image.blend(photo, Image.merge("RGB", (grain, grain, grain)), 0.12)
    photo.save(sys.argv[1], "JPEG", quality=90)


main()
