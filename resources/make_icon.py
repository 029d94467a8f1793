#!/usr/bin/env python3
"""Draws the application icon: one 48 x 48 RGBA PNG image in an .ico file.

The PNG is padded with a text chunk to the image size the resource table
records (2843 bytes), so the art can change without changing the resource.
Run: python3 resources/make_icon.py resources/app_icon.ico
"""
import math
import struct
import sys
import zlib

SIZE = 48
IMAGE_BYTES = 2843


def coverage(distance):
    """Anti-aliased coverage of a pixel whose centre is |distance| inside."""
    return max(0.0, min(1.0, distance + 0.5))


def rounded_square(x, y, inset, radius):
    """Signed distance to the inside of a rounded square (positive inside)."""
    half = SIZE / 2 - inset
    dx = abs(x - SIZE / 2) - (half - radius)
    dy = abs(y - SIZE / 2) - (half - radius)
    outside = math.hypot(max(dx, 0), max(dy, 0)) + min(max(dx, dy), 0)
    return radius - outside


def segment(x, y, ax, ay, bx, by, width):
    """Signed distance to the inside of a thick line segment."""
    px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
    t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
    return width / 2 - math.hypot(px - vx * t, py - vy * t)


def pixel(x, y):
    cx, cy = x + 0.5, y + 0.5
    base = coverage(rounded_square(cx, cy, 2, 11))
    # A diagonal gradient from deep teal to violet.
    t = (cx + cy) / (2 * SIZE)
    r = int(22 + (110 - 22) * t)
    g = int(140 + (70 - 140) * t)
    b = int(160 + (220 - 160) * t)
    # The letter N, drawn as three strokes.
    n = max(segment(cx, cy, 15, 34, 15, 14, 5.5),
            segment(cx, cy, 15, 14, 33, 34, 5.5),
            segment(cx, cy, 33, 34, 33, 14, 5.5))
    ink = coverage(n)
    r = int(r + (255 - r) * ink)
    g = int(g + (255 - g) * ink)
    b = int(b + (255 - b) * ink)
    return r, g, b, int(round(255 * base))


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(
        ">I", zlib.crc32(body) & 0xFFFFFFFF)


def png():
    rows = b"".join(
        b"\0" + b"".join(bytes(pixel(x, y)) for x in range(SIZE))
        for y in range(SIZE))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    parts = [b"\x89PNG\r\n\x1a\n", chunk(b"IHDR", header),
             chunk(b"IDAT", zlib.compress(rows, 9))]
    end = chunk(b"IEND", b"")
    used = sum(map(len, parts)) + len(end)
    # tEXt needs 12 bytes of framing plus a keyword and its NUL.
    pad = IMAGE_BYTES - used - 12 - len(b"Comment\0")
    if pad < 0:
        sys.exit(f"the art needs {-pad} bytes more than the image may hold")
    parts.append(chunk(b"tEXt", b"Comment\0" + b" " * pad))
    data = b"".join(parts) + end
    assert len(data) == IMAGE_BYTES
    return data


def ico(image):
    directory = struct.pack("<HHH", 0, 1, 1)
    # Width and height 48, no palette, 1 plane, 32 bits, size, offset.
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image),
                        6 + 16)
    return directory + entry + image


if __name__ == "__main__":
    with open(sys.argv[1], "wb") as out:
        out.write(ico(png()))
