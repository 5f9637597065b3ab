#!/usr/bin/env python3
"""Writes the picture fixtures of the image tests into a folder: small files of each kind taken
in and of kinds refused, made here with PIL so that no binary lives in the repository.

usage: make_images.py FOLDER

Still pictures are noise from a fixed seed: a file cut short then lacks pixels, not only its
last bytes. Animations start with a red frame on a transparent canvas, so what is kept of them
can be told from a later frame. The names say what each file is; the tests know them."""

import gzip
import io
import random
import sys
from pathlib import Path

from PIL import Image

RED = (255, 0, 0, 255)
BLUE = (0, 0, 255, 255)


def noise(width, height, seed=7):
    return Image.frombytes("RGB", (width, height), random.Random(seed).randbytes(width * height * 3))


def encoded(image, kind, **options):
    out = io.BytesIO()
    image.save(out, kind, **options)
    return out.getvalue()


def animation(kind, **options):
    """Two frames of 40 × 30: red with a clear border, then blue."""
    first = Image.new("RGBA", (40, 30), (0, 0, 0, 0))
    first.paste(Image.new("RGBA", (36, 26), RED), (2, 2))
    second = Image.new("RGBA", (40, 30), BLUE)
    return encoded(first, kind, save_all=True, append_images=[second], duration=100, loop=0, **options)


def rotated_jpeg():
    """40 × 30 as stored, with EXIF orientation 6: shown turned a quarter, 30 × 40."""
    exif = Image.Exif()
    exif[0x0112] = 6
    return encoded(noise(40, 30), "JPEG", exif=exif.tobytes())


SVG = (b'<?xml version="1.0" encoding="UTF-8"?>\n'
       b'<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30">'
       b'<rect width="40" height="30" fill="red"/></svg>\n')


def fixtures():
    still = noise(40, 30)
    return {
        "still.png": encoded(still, "PNG"),
        "still.jpg": encoded(still, "JPEG", quality=90),
        "progressive.jpg": encoded(still, "JPEG", quality=90, progressive=True),
        "cmyk.jpg": encoded(still.convert("CMYK"), "JPEG"),
        "rotated.jpg": rotated_jpeg(),
        "still.webp": encoded(still, "WEBP", quality=90),
        "lossless.webp": encoded(still, "WEBP", lossless=True),
        "still.gif": encoded(still, "GIF"),
        "animated.gif": animation("GIF", disposal=2),
        "animated.webp": animation("WEBP", lossless=True),
        "animated.png": animation("PNG"),
        # The largest sides taken in, and one pixel more.
        "widest.png": encoded(Image.new("RGB", (8192, 2), "white"), "PNG"),
        "tallest.jpg": encoded(Image.new("RGB", (8, 8192), "white"), "JPEG"),
        "too-wide.png": encoded(Image.new("RGB", (8193, 2), "white"), "PNG"),
        "too-tall.jpg": encoded(Image.new("RGB", (8, 8193), "white"), "JPEG"),
        "far-too-wide.png": encoded(Image.new("1", (1_000_001, 1)), "PNG"),
        "too-wide.webp": encoded(Image.new("RGB", (8193, 2), "white"), "WEBP", lossless=True),
        "too-tall.gif": encoded(Image.new("P", (2, 8193)), "GIF"),
        # Kinds refused.
        "drawing.svg": SVG,
        "drawing.svgz": gzip.compress(SVG, mtime=0),
        "still.bmp": encoded(still, "BMP"),
        "still.tiff": encoded(still, "TIFF"),
        "notes.txt": "Je suis en excellente santé\n".encode(),
        "empty": b"",
    }


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for name, content in fixtures().items():
        (folder / name).write_bytes(content)


if __name__ == "__main__":
    main()
