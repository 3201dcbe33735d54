#!/usr/bin/env python3
"""Writes the saver's icon: one 32 x 32 image in the 16 standard colours.

Upper left, a wavefront disc in the map's blue-green-red false colour;
lower right, a bright focus spot with its first dark and bright rings.

Usage: make_icon.py OUTPUT.ico
"""

import math
import struct
import sys

SIZE = 32

# The 16 standard colours as (red, green, blue), in their usual order.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, GREY, SILVER, RED, LIME, YELLOW, BLUE, AQUA, WHITE = 0, 8, 7, 9, 10, 11, 12, 14, 15

# Wavefront value -1 .. +1 to colour, blue through green to red.
MAP_BANDS = [BLUE, AQUA, LIME, YELLOW, RED]


def pixel(x, y):
    # The disc: astigmatism-like wavefront rho^2 cos(2 psi).
    dx, dy = x - 10.5, y - 10.5
    r = math.hypot(dx, dy) / 9.0
    if r <= 1.0:
        value = r * r * math.cos(2.0 * math.atan2(dy, dx))
        band = int((value + 1.0) / 2.0 * len(MAP_BANDS))
        return MAP_BANDS[min(band, len(MAP_BANDS) - 1)]
    # The focus spot and its rings.
    d = math.hypot(x - 23.5, y - 23.5)
    if d < 1.8:
        return WHITE
    if d < 3.0:
        return YELLOW
    if 4.2 < d < 5.4:
        return SILVER
    if 6.6 < d < 7.6:
        return GREY
    return BLACK


def icon_bytes():
    rows = []
    for y in range(SIZE - 1, -1, -1):  # bitmaps are stored bottom-up
        row = bytearray()
        for x in range(0, SIZE, 2):
            row.append(pixel(x, y) << 4 | pixel(x + 1, y))
        rows.append(bytes(row))
    xor_bits = b"".join(rows)
    and_bits = bytes(SIZE * 4)  # every pixel opaque
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0,
                         len(xor_bits) + len(and_bits), 0, 0, 16, 0)
    image = header + palette + xor_bits + and_bits
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 6 + 16)
    return directory + entry + image


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__.strip().splitlines()[-1])
    with open(sys.argv[1], "wb") as out:
        out.write(icon_bytes())


if __name__ == "__main__":
    main()
