#!/usr/bin/env python3
"""Writes the bitmap of the import dialog's tree items: 16x16 pixels, 16 colours.

Drawn in code so that the bitmap is generated at build time from this script alone:
a map sheet with a folded corner and a parcel outlined on it, on black, the colour
the image list takes as transparent. Two outputs: the .bmp file that the Windows
resource script compiles in, and the same device-independent bitmap (the file
without its 14-byte file header) as C array items for the plug-in to register.
"""
import struct
import sys

# The 16 colours of the palette, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255),
    (255, 255, 255),
]
BLACK, GREY, SILVER, WHITE, RED, GREEN = 0, 8, 7, 15, 9, 2

# One character per pixel, top row first: '.' black, '#' grey border, 'w' white
# paper, 's' the fold, 'r' the parcel outline, 'g' the parcel inside.
SHEET = [
    "................",
    ".##########.....",
    ".#wwwwwwww#s....",
    ".#wwwwwwww#ss...",
    ".#wwwwwwww####..",
    ".#wwrrrrrrrww#..",
    ".#wwrgggggrww#..",
    ".#wwrggggggrw#..",
    ".#wwrgggggggr#..",
    ".#wwrggggggrw#..",
    ".#wwrrrgggrww#..",
    ".#wwwwwrrrwww#..",
    ".#wwwwwwwwwww#..",
    ".#wwwwwwwwwww#..",
    ".#############..",
    "................",
]
COLOURS = {'.': BLACK, '#': GREY, 'w': WHITE, 's': SILVER, 'r': RED, 'g': GREEN}


def dib():
    width, height = len(SHEET[0]), len(SHEET)
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 4, 0, width * height // 2, 0, 0, 16, 0)
    palette = b''.join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    rows = bytearray()
    for line in reversed(SHEET):  # bottom-up
        for x in range(0, width, 2):
            rows.append(COLOURS[line[x]] << 4 | COLOURS[line[x + 1]])
    return header + palette + bytes(rows)


def main(bmp_path, items_path):
    data = dib()
    file_header = struct.pack('<2sIHHI', b'BM', 14 + len(data), 0, 0, 14 + 40 + 16 * 4)
    with open(bmp_path, 'wb') as f:
        f.write(file_header + data)
    with open(items_path, 'w') as f:
        for k in range(0, len(data), 16):
            f.write(', '.join(str(b) for b in data[k:k + 16]) + ',\n')


if __name__ == '__main__':
    main(sys.argv[1], sys.argv[2])
