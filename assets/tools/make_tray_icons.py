#!/usr/bin/env python3
"""Writes the seven tray icons tray1.ico ... tray7.ico beside this folder.

Each is an icon file of 766 bytes with one 32 x 32 image at 4 bits per pixel:
a turning disc whose bright wedge moves on by a seventh of a turn per frame.
The bytes are written directly, since common tools do not write 4-bit icons.

    python3 assets/tools/make_tray_icons.py
"""
import math
import os
import struct

SIZE = 32
FRAMES = 7

# 16 colours as (red, green, blue); index 0 is what transparent pixels hold.
PALETTE = [
    (0, 0, 0), (48, 48, 64), (192, 192, 200), (232, 232, 240),
    (40, 80, 176), (120, 156, 224), (240, 128, 32), (248, 208, 64),
    (255, 255, 255), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (128, 128, 128),
]
TRANSPARENT = None


def pixel(x, y, frame):
    """The palette index of a pixel, or TRANSPARENT."""
    dx, dy = x + 0.5 - SIZE / 2, y + 0.5 - SIZE / 2
    r = math.hypot(dx, dy)
    if r > 14.5 or r < 2.5:
        return TRANSPARENT
    if r > 13.5 or r < 3.5:
        return 1  # rim and the hole's edge
    if r < 6:
        return 3  # hub
    wedge = 2 * math.pi * frame / FRAMES
    off = math.atan2(dy, dx) - wedge
    off = math.atan2(math.sin(off), math.cos(off))
    if abs(off) < math.radians(24):
        return 7 if r < 10 else 6
    return 5 if int(r) % 3 == 0 else 4  # grooves


def icon(frame):
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(SIZE)):  # bitmaps run bottom-up
        row = [pixel(x, y, frame) for x in range(SIZE)]
        for x in range(0, SIZE, 2):
            a, b = (row[x] or 0), (row[x + 1] or 0)
            xor.append(a << 4 | b)
        bits = 0
        for x in range(SIZE):
            bits = bits << 1 | (row[x] is TRANSPARENT)
        mask += struct.pack(">I", bits)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 4, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + palette + bytes(xor) + bytes(mask)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 16, 0, 1, 4, len(image), 22)
    data = directory + image
    assert len(data) == 766, len(data)
    return data


def main():
    out = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    for k in range(1, FRAMES + 1):
        with open(os.path.join(out, "tray%d.ico" % k), "wb") as f:
            f.write(icon(k - 1))


if __name__ == "__main__":
    main()
