#!/usr/bin/env python3
"""Writes the editor's application icon (16x16 and 32x32, 32-bit colour) as a .ico file.

Drawn in code so that the icon is generated at build time from this script alone:
a sheet of paper with a folded corner and a few lines of blue text.
"""
import struct
import sys


def draw(size):
    s = size / 32.0
    border = (40, 40, 48, 255)
    paper = (255, 255, 255, 255)
    fold = (200, 205, 215, 255)
    ink = (30, 80, 190, 255)
    accent = (220, 120, 20, 255)
    clear = (0, 0, 0, 0)
    left, right, top, bottom = round(5 * s), round(26 * s), round(2 * s), round(29 * s)
    corner = round(7 * s)
    px = [[clear] * size for _ in range(size)]
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            # the folded corner cuts the top right of the sheet
            dx, dy = x - (right - corner), y - top
            if dx > dy:
                continue
            edge = x in (left, right) or y in (top, bottom) or dx == dy
            if edge:
                px[y][x] = border
            elif dx > 0 and dy < corner:
                px[y][x] = fold
            else:
                px[y][x] = paper
    step = max(2, round(4 * s))
    y = top + corner + step // 2
    n = 0
    while y < bottom - 1:
        end = right - round(3 * s) - (round(6 * s) if n % 3 == 2 else 0)
        for x in range(left + round(3 * s), end):
            px[y][x] = accent if n == 0 else ink
        y += step
        n += 1
    return px


def bitmap(px):
    size = len(px)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = bytearray()
    for y in range(size - 1, -1, -1):  # bottom-up
        for r, g, b, a in px[y]:
            rows += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for y in range(size - 1, -1, -1):
        row = bytearray(mask_stride)
        for x in range(size):
            if px[y][x][3] == 0:
                row[x // 8] |= 0x80 >> (x % 8)
        mask += row
    return header + bytes(rows) + bytes(mask)


def main(path):
    images = [(n, bitmap(draw(n))) for n in (16, 32)]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for n, data in images:
        out += struct.pack('<BBBBHHII', n, n, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    with open(path, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main(sys.argv[1])
