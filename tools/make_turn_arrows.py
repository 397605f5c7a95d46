#!/usr/bin/env python3
"""Makes the thermal panel's turn arrows, data/left.bmp and data/right.bmp.

Each is a 32 x 32 24-bit BMP: a dark blue three-quarter circle with an arrow
head, turning counter-clockwise (left.bmp, circling left) or clockwise
(right.bmp, its mirror image), on magenta, the transparent colour the panel
takes from the pixel at (0, 0). Python's standard library only; the output is
the same bytes at every run.
"""
import math
import pathlib
import struct

SIZE = 32
KEY = (255, 0, 255)
INK = (0, 0, 160)
CENTRE = 15.5
RADIUS = 10.0
HALF_WIDTH = 1.7
START, END = math.radians(-60), math.radians(200)  # counter-clockwise, y up


def inside_triangle(p, a, b, c):
    def side(p1, p2, p3):
        return (p1[0] - p3[0]) * (p2[1] - p3[1]) - (p2[0] - p3[0]) * (p1[1] - p3[1])
    d1, d2, d3 = side(p, a, b), side(p, b, c), side(p, c, a)
    negative = d1 < 0 or d2 < 0 or d3 < 0
    positive = d1 > 0 or d2 > 0 or d3 > 0
    return not (negative and positive)


def left_arrow():
    """Rows top to bottom of RGB tuples."""
    end = (CENTRE + RADIUS * math.cos(END), CENTRE - RADIUS * math.sin(END))
    tangent = (-math.sin(END), -math.cos(END))  # direction of travel, screen axes
    radial = (math.cos(END), -math.sin(END))
    tip = (end[0] + 7 * tangent[0], end[1] + 7 * tangent[1])
    base_out = (end[0] + 5 * radial[0], end[1] + 5 * radial[1])
    base_in = (end[0] - 5 * radial[0], end[1] - 5 * radial[1])
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            px, py = x + 0.5, y + 0.5
            dx, dy = px - CENTRE, CENTRE - py
            angle = math.atan2(dy, dx)
            if angle < START:
                angle += 2 * math.pi
            on_arc = abs(math.hypot(dx, dy) - RADIUS) <= HALF_WIDTH and START <= angle <= END
            head = inside_triangle((px, py), tip, base_out, base_in)
            row.append(INK if on_arc or head else KEY)
        rows.append(row)
    return rows


def write_bmp(path, rows):
    stride = (SIZE * 3 + 3) // 4 * 4
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        pixels += line + bytes(stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    path.write_bytes(header + info + pixels)


def main():
    data = pathlib.Path(__file__).resolve().parent.parent / "data"
    left = left_arrow()
    write_bmp(data / "left.bmp", left)
    write_bmp(data / "right.bmp", [list(reversed(row)) for row in left])


if __name__ == "__main__":
    main()
