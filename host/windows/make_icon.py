#!/usr/bin/env python3
"""Draws the program icon (a receipt on a teal tile) into kirralo.ico beside this script.

Seven 32-bit images, 16 to 256 pixels square, each stored as PNG. Only the standard library is
used, so the icon can be redrawn on any machine: python3 host/windows/make_icon.py
"""
import os
import struct
import zlib

SIZES = (16, 24, 32, 48, 64, 128, 256)
TILE = (15, 118, 110)
PAPER = (255, 255, 255)
INK = (15, 118, 110)
SAMPLES = 4  # per axis, for smooth edges


def inside_rounded(x, y, left, top, right, bottom, radius):
    if not (left <= x <= right and top <= y <= bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def colour_at(x, y):
    """The colour at (x, y) in a unit square, or None outside the tile."""
    if not inside_rounded(x, y, 0.02, 0.02, 0.98, 0.98, 0.2):
        return None
    # The receipt: a strip with a zigzag tear at the bottom.
    left, right, top, bottom = 0.28, 0.72, 0.16, 0.80
    teeth = 5
    if left <= x <= right and y >= top:
        phase = ((x - left) / (right - left) * teeth) % 1.0
        tear = bottom + 0.05 * (1 - abs(2 * phase - 1))
        if y <= tear:
            for row in (0.28, 0.40, 0.52):
                if row <= y <= row + 0.05 and 0.35 <= x <= (0.65 if row != 0.52 else 0.55):
                    return INK
            if 0.63 <= y <= 0.70 and 0.50 <= x <= 0.65:
                return INK
            return PAPER
    return TILE


def render(size):
    rows = []
    for py in range(size):
        row = bytearray([0])  # PNG filter: none
        for px in range(size):
            r = g = b = a = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at((px + (sx + 0.5) / SAMPLES) / size, (py + (sy + 0.5) / SAMPLES) / size)
                    if c:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            if a:
                row += bytes((r // a, g // a, b // a, 255 * a // (SAMPLES * SAMPLES)))
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return png(size, b"".join(rows))


def png(size, raw):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def ico(images):
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        side = size % 256  # 0 stands for 256
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


if __name__ == "__main__":
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "kirralo.ico")
    with open(target, "wb") as f:
        f.write(ico([(s, render(s)) for s in SIZES]))
