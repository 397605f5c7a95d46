#!/usr/bin/env python3
"""Makes the command image strip, data/command_images.bmp.

164 images of 16 x 16 side by side (a 24-bit BMP, 2624 x 16) on magenta, the
transparent colour; image n is the one the command catalogue gives as a
command's icon. Only the images of the commands on the shipped command bars
are drawn; the others stay transparent, and their commands keep their captions.
Python's standard library only; the output is the same bytes at every run.
"""
import pathlib
import struct

COUNT, SIZE = 164, 16
KEY = (255, 0, 255)
INK, RED, GREEN, BLUE = (0, 0, 0), (200, 0, 0), (0, 140, 0), (0, 70, 200)
YELLOW, GREY, WHITE = (230, 180, 0), (128, 128, 128), (255, 255, 255)


class Icon:
    def __init__(self):
        self.px = [[KEY] * SIZE for _ in range(SIZE)]

    def dot(self, x, y, c):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c, fill=None):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                edge = x in (x0, x1) or y in (y0, y1)
                if edge or fill is not None:
                    self.dot(x, y, c if edge else fill)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.dot(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def disc(self, cx, cy, r, c, ring=None):
        for y in range(SIZE):
            for x in range(SIZE):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if d <= r * r:
                    self.dot(x, y, c)
                    if ring is not None and d > (r - 1.2) ** 2:
                        self.dot(x, y, ring)

    def triangle(self, x0, y0, x1, y1, c, right=True):
        # A triangle filling the box, its point right (or left).
        h = y1 - y0
        for y in range(y0, y1 + 1):
            span = round((x1 - x0) * (1 - abs(2 * (y - y0) - h) / h))
            for x in range(x0, x0 + span + 1):
                self.dot(x if right else x1 - (x - x0), y, c)


def magnifier(sign):
    i = Icon()
    i.disc(6, 6, 5, WHITE, INK)
    i.line(3, 6, 9, 6, INK)
    if sign == '+':
        i.line(6, 3, 6, 9, INK)
    for k in range(4):
        i.line(9 + k, 10 + k, 10 + k, 10 + k, INK)
        i.line(10 + k, 9 + k, 11 + k, 9 + k, INK)
    return i


def folder(mark):
    i = Icon()
    i.rect(1, 4, 14, 13, INK, YELLOW)
    i.rect(1, 2, 6, 4, INK, YELLOW)
    mark(i)
    return i


def sheet(mark):
    i = Icon()
    i.rect(2, 1, 13, 14, INK, WHITE)
    for y in (4, 7, 10):
        i.line(7, y, 11, y, GREY)
    mark(i)
    return i


def flag(i, x, y, c=RED):
    i.line(x, y, x, y + 6, INK)
    i.rect(x + 1, y, x + 3, y + 2, c, c)


def zigzag(i, c=RED):
    i.line(3, 12, 6, 8, c)
    i.line(6, 8, 9, 11, c)
    i.line(9, 11, 12, 6, c)


def nodes(i, c=BLUE):
    for (x0, y0), (x1, y1) in (((3, 12), (7, 7)), ((7, 7), (12, 9))):
        i.line(x0, y0, x1, y1, c)
    for x, y in ((3, 12), (7, 7), (12, 9)):
        i.rect(x - 1, y - 1, x + 1, y + 1, INK, INK)


def icons():
    out = {}
    gps = Icon()  # connect the GPS: a satellite
    gps.rect(6, 6, 9, 9, INK, GREY)
    gps.rect(1, 6, 4, 9, BLUE, BLUE)
    gps.rect(11, 6, 14, 9, BLUE, BLUE)
    gps.line(5, 7, 5, 8, INK)
    gps.line(10, 7, 10, 8, INK)
    gps.line(7, 10, 7, 13, INK)
    gps.line(5, 14, 10, 14, INK)
    out[14] = gps
    out[4], out[3] = magnifier('+'), magnifier('-')
    everything = Icon()  # show all: corners of a frame around a dot
    for x, y, dx, dy in ((1, 1, 1, 1), (14, 1, -1, 1), (1, 14, 1, -1), (14, 14, -1, -1)):
        everything.line(x, y, x + 4 * dx, y, INK)
        everything.line(x, y, x, y + 4 * dy, INK)
    everything.disc(7.5, 7.5, 2.5, GREEN)
    out[7] = everything
    up = Icon()  # track up: an arrow up in a ring
    up.disc(7.5, 7.5, 7, WHITE, INK)
    for y in range(3, 8):
        up.line(7 - (y - 3), y, 8 + (y - 3), y, BLUE)
    up.rect(6, 7, 9, 12, BLUE, BLUE)
    out[23] = up
    centre = Icon()  # centre on the position: cross hair
    centre.disc(7.5, 7.5, 6, KEY, INK)
    centre.line(7, 0, 7, 15, INK)
    centre.line(0, 7, 15, 7, INK)
    centre.disc(7.5, 7.5, 2, RED)
    out[27] = centre
    record = Icon()
    record.disc(7.5, 7.5, 6, RED, INK)
    out[19] = record
    here = Icon()  # waypoint at the GPS position
    flag(here, 5, 1)
    here.disc(5, 12, 2.5, BLUE)
    here.line(0, 14, 15, 14, INK)
    out[54] = here
    out[132] = folder(lambda i: (i.rect(5, 6, 12, 12, INK, GREEN), i.line(6, 11, 11, 7, BLUE)))
    out[62] = folder(lambda i: flag(i, 7, 6))
    out[1] = folder(zigzag)
    out[16] = folder(nodes)
    out[13] = sheet(lambda i: flag(i, 3, 3))
    out[12] = sheet(lambda i: (i.line(3, 5, 5, 3, RED), i.line(3, 9, 5, 7, RED), i.line(3, 13, 5, 11, RED)))
    out[66] = sheet(lambda i: [i.rect(3, y, 5, y + 2, BLUE, BLUE) for y in (3, 6, 9)])
    play = Icon()
    play.triangle(4, 2, 12, 13, GREEN)
    out[31] = play
    pause = Icon()
    pause.rect(3, 2, 6, 13, BLUE, BLUE)
    pause.rect(9, 2, 12, 13, BLUE, BLUE)
    out[33] = pause
    stop = Icon()
    stop.rect(3, 3, 12, 12, RED, RED)
    out[32] = stop
    forward, back = Icon(), Icon()
    for x in (1, 8):
        forward.triangle(x, 3, x + 6, 12, BLUE)
        back.triangle(x, 3, x + 6, 12, BLUE, right=False)
    out[125], out[126] = forward, back
    return out


def write_bmp(path, drawn):
    width = COUNT * SIZE
    row_bytes = (width * 3 + 3) & ~3
    rows = []
    for y in range(SIZE - 1, -1, -1):  # bottom-up
        row = bytearray()
        for n in range(COUNT):
            for x in range(SIZE):
                r, g, b = drawn[n].px[y][x] if n in drawn else KEY
                row += bytes((b, g, r))
        rows.append(bytes(row) + b"\0" * (row_bytes - len(row)))
    data = b"".join(rows)
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, width, SIZE, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    path.write_bytes(header + info + data)


if __name__ == "__main__":
    out = pathlib.Path(__file__).resolve().parent.parent / "data" / "command_images.bmp"
    write_bmp(out, icons())
