#!/usr/bin/env python3
"""Recreates the two sample pictures byte for byte (standard library only).

  badge-16.bmp   32 x 32, 4 bits per pixel: a green badge on a magenta background
  rosette-256.bmp  48 x 48, 8 bits per pixel: a colour-wheel rosette on teal

Run it from anywhere; it writes next to itself.
"""

import colorsys
import math
import os
import struct


def bmp_bytes(width, height, bit_count, palette, pixel):
    """A BMP with the 40-byte information header and the full colour table, rows bottom
    first, each padded to four bytes."""
    per_byte = 8 // bit_count
    row_bytes = (width * bit_count + 31) // 32 * 4
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray(row_bytes)
        for x in range(width):
            shift = 8 - bit_count * (x % per_byte + 1)
            row[x // per_byte] |= pixel(x, y) << shift
        rows.append(bytes(row))
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in palette)
    off_bits = 14 + 40 + len(table)
    image = b"".join(rows)
    file_header = struct.pack("<2sIHHI", b"BM", off_bits + len(image), 0, 0, off_bits)
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bit_count, 0, len(image),
                              2835, 2835, 0, 0)
    return file_header + info_header + table + image


# --- 16 colours ---------------------------------------------------------------------------
BADGE_PALETTE = [
    (0, 0, 0),        # 0 outline
    (255, 255, 255),  # 1 shine
    (255, 0, 255),    # 2 background, the colour to pick as transparent
    (0, 140, 60),     # 3 badge
    (120, 220, 120),  # 4 badge highlight
    (200, 30, 40),    # 5 centre
    (250, 210, 40),   # 6 ring
    (30, 60, 160),    # 7 ribbon
] + [(16 * i, 16 * i, 16 * i) for i in range(8, 16)]  # unused greys


def badge_pixel(x, y):
    cx = cy = 15.5
    d = math.hypot(x - cx, y - cy)
    if y >= 24 and (x in range(9, 13) or x in range(19, 23)) and d >= 10:
        return 7  # ribbon tails below the badge
    if d > 12.5:
        return 2
    if d > 11.5:
        return 0
    if 5.5 < d <= 7.0:
        return 6
    if d <= 3.5:
        return 5
    if math.hypot(x - 11, y - 10) <= 2.0:
        return 1
    return 4 if x + y < 26 else 3


# --- 256 colours --------------------------------------------------------------------------
def rosette_palette():
    palette = []
    for i in range(200):  # a colour wheel at two brightnesses
        r, g, b = colorsys.hsv_to_rgb((i % 100) / 100.0, 0.85, 1.0 if i < 100 else 0.6)
        palette.append((round(r * 255), round(g * 255), round(b * 255)))
    palette += [(4 * i, 4 * i, 4 * i) for i in range(55)]  # greys, the last near white
    palette.append((0, 128, 128))  # 255 background
    return palette


def rosette_pixel(x, y):
    cx = cy = 23.5
    dx, dy = x - cx, y - cy
    d = math.hypot(dx, dy)
    if d > 22.5:
        return 255
    if d > 21.0:
        return 200  # black rim
    angle = (math.atan2(dy, dx) + math.pi) / (2 * math.pi)
    petal = int(angle * 100) % 100
    return petal if (int(d) // 4) % 2 == 0 else 100 + petal


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    samples = {
        "badge-16.bmp": bmp_bytes(32, 32, 4, BADGE_PALETTE, badge_pixel),
        "rosette-256.bmp": bmp_bytes(48, 48, 8, rosette_palette(), rosette_pixel),
    }
    for name, data in samples.items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
