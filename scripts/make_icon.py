#!/usr/bin/env python3
"""Draws the application icon, app/res/Q73_Fit.ico: a blue disc with a white ring and a
sound wave, as 13 images: 16, 24, 32 and 48 pixels in 16 and in 256 colours, and 16, 24,
32, 48 and 256 pixels in 32-bit colour. Run it again after changing the picture."""
import math
import struct
import sys

BLUE = (0x1E, 0x64, 0xC8)
NAVY = (0x00, 0x00, 0x80)
WHITE = (0xFF, 0xFF, 0xFF)


def colour_at(x, y, size):
    """The picture at pixel (x, y): an RGB colour, or None where it is transparent."""
    cx = cy = (size - 1) / 2
    r = math.hypot(x - cx, y - cy) / (size / 2)
    if r > 0.96:
        return None
    if r > 0.86:
        return NAVY
    if 0.50 < r < 0.64:
        return WHITE
    # A small white dot in the middle: the receiver.
    if r < 0.18:
        return WHITE
    return BLUE


# The 16 standard VGA colours; 256-colour images extend them with a colour cube.
VGA = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
       (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
       (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
PALETTE_256 = VGA + [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6)
                     for b in range(6)] + [(0, 0, 0)] * (256 - 16 - 216)


def nearest(palette, colour):
    return min(range(len(palette)),
               key=lambda i: sum((a - b) ** 2 for a, b in zip(palette[i], colour)))


def row_bytes(bits, size):
    return ((bits * size + 31) // 32) * 4


def and_mask(size, pixels):
    out = bytearray()
    for y in reversed(range(size)):
        row = bytearray(row_bytes(1, size))
        for x in range(size):
            if pixels[y][x] is None:
                row[x // 8] |= 0x80 >> (x % 8)
        out += row
    return bytes(out)


def image(size, bits):
    pixels = [[colour_at(x, y, size) for x in range(size)] for y in range(size)]
    palette = {4: VGA, 8: PALETTE_256}.get(bits, [])
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, bits, 0, 0, 0, 0,
                         len(palette), 0)
    body = bytearray()
    for r, g, b in palette:
        body += bytes((b, g, r, 0))
    for y in reversed(range(size)):
        row = bytearray(row_bytes(bits, size))
        for x in range(size):
            c = pixels[y][x]
            if bits == 32:
                row[4 * x:4 * x + 4] = bytes((0, 0, 0, 0)) if c is None else bytes(
                    (c[2], c[1], c[0], 255))
            else:
                index = 0 if c is None else nearest(palette, c)
                if bits == 8:
                    row[x] = index
                else:
                    row[x // 2] |= index << (4 if x % 2 == 0 else 0)
        body += row
    return header + bytes(body) + and_mask(size, pixels), len(palette)


def main(path):
    specs = [(s, 4) for s in (16, 24, 32, 48)] + [(s, 8) for s in (16, 24, 32, 48)] + \
            [(s, 32) for s in (16, 24, 32, 48, 256)]
    images = [(size, bits) + image(size, bits) for size, bits in specs]
    out = bytearray(struct.pack('<HHH', 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, bits, data, colours in images:
        out += struct.pack('<BBBBHHII', size % 256, size % 256, colours % 256, 0, 1, bits,
                           len(data), offset)
        offset += len(data)
    for _, _, data, _ in images:
        out += data
    with open(path, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'app/res/Q73_Fit.ico')
