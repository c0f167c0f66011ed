#!/usr/bin/env python3
"""Draws devtools/console-logo.png: the console's 100 x 100 mark (a prompt,
">_", in a rounded frame), written as a plain RGBA PNG with zlib only."""
import struct
import sys
import zlib

SIZE = 100
FRAME = (94, 170, 248, 255)
FILL = (20, 24, 32, 255)
INK = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def draw():
    pixels = [[CLEAR] * SIZE for _ in range(SIZE)]
    radius = 14
    for y in range(SIZE):
        for x in range(SIZE):
            cx = min(max(x, radius), SIZE - 1 - radius)
            cy = min(max(y, radius), SIZE - 1 - radius)
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if d <= radius:
                inside = d <= radius - 5 and 5 <= x <= SIZE - 6 and 5 <= y <= SIZE - 6
                pixels[y][x] = FILL if inside else FRAME
    for t in range(22):
        for w in range(-4, 5):
            pixels[30 + t + w][24 + t] = INK
            pixels[74 - t + w][24 + t] = INK
    for y in range(68, 76):
        for x in range(54, 80):
            pixels[y][x] = INK
    return pixels


def png(pixels):
    raw = b"".join(b"\x00" + b"".join(bytes(c) for c in row) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "devtools/console-logo.png"
    with open(out, "wb") as f:
        f.write(png(draw()))
