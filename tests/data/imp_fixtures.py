#!/usr/bin/env python3
"""Independent writer of the map binary records (IMP) the map tests read.

Written from the record's table alone: little-endian int32, doubles, one-byte
flags, texts as a 16-bit length, the bytes and a NUL; fields added in a later
version present only from that version on (the kind bits, version 8, come before
the sub-maps, version 7). A border is the polyline record of version 1: colour,
second colour, fill style (int), kind, point count, then each point as
longitude, latitude and altitude doubles (geographic) or easting, northing
(doubles), altitude (float), zone and letter (chars).

Usage: imp_fixtures.py OUTDIR
Writes v1.imb .. v8.imb (one map per version, geographic points, a border from
version 2), utm.imb (UTM points), sub.imb (two sub-maps), p1000.imb and
p1001.imb (that many points), deep.imb (sub-maps nested 12 deep) and
many.imb (a sub-map count far beyond the bytes that follow).
"""
import os
import struct
import sys


def text(s):
    b = s.encode("latin-1")
    return struct.pack("<H", len(b)) + b + b"\0"


def border(points, geographic=True):
    b = struct.pack("<IIi", 0x0000FF, 0xFFFFFFFF, -1)
    b += struct.pack("<ii", 6, len(points))
    for lon, lat in points:
        b += struct.pack("<ddd", lon, lat, 0.0)
    return b


def record(version, points, geographic=True, border_points=None, subs=(), image="sheet.jpg", vector="",
           remote=0, kind=0x01 | 0x08, datum="WGS 84", projection=None):
    if projection is None:
        projection = "1,Lat/Long," if geographic else "0,UTM,31,N,"
    b = struct.pack("<iii", version, 4000, 3000)
    b += text(datum) + text(projection)
    b += struct.pack("<i", 1 if geographic else 0) + struct.pack("<B", 0x10)
    if version > 1:
        if border_points:
            b += struct.pack("<i", 1) + border(border_points, geographic)
        else:
            b += struct.pack("<i", 0)
    if version > 2:
        b += struct.pack("<i", 24)
    if version > 3:
        b += text(image)
    if version > 4:
        b += text(vector)
    if version > 5:
        b += struct.pack("<B", remote)
    if version > 7:
        b += struct.pack("<i", kind)
    if version > 6:
        b += struct.pack("<i", len(subs))
        for s in subs:
            b += s
    b += struct.pack("<i", len(points))
    for p in points:
        if geographic:
            b += struct.pack("<dddd", *p)
        else:
            px, py, e, n, zone = p
            b += struct.pack("<ddddi", px, py, e, n, zone)
    return b


GEO = [(0.0, 0.0, 2.0, 42.0), (4000.0, 0.0, 3.0, 42.0), (4000.0, 3000.0, 3.0, 41.0), (0.0, 3000.0, 2.0, 41.0)]
UTM = [(10.5, 20.25, 431000.0, 4651000.0, 31), (3990.0, 2980.0, 459000.0, 4630000.0, 31)]
BORDER = [(2.0, 42.0), (3.0, 42.0), (3.0, 41.0), (2.0, 41.0), (2.0, 42.0)]


def grid(n):
    return [(float(i), float(2 * i), 2.0 + i / 1000.0, 41.0 + i / 2000.0) for i in range(n)]


def main(out):
    os.makedirs(out, exist_ok=True)

    def put(name, data):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)

    for v in range(1, 9):
        put("v%d.imb" % v, record(v, GEO, border_points=BORDER if v > 1 else None))
    put("utm.imb", record(8, UTM, geographic=False, remote=1, kind=0x02 | 0x08 | 0x40))
    subs = (record(8, GEO[:2], image="a.jpg"), record(8, GEO[2:], image="", vector="b.mpv", kind=0x01 | 0x04))
    put("sub.imb", record(8, GEO, subs=subs, image="", kind=0x02))
    put("p1000.imb", record(8, grid(1000)))
    put("p1001.imb", record(8, grid(1001)))
    deep = record(8, GEO[:2])
    for _ in range(12):
        deep = record(8, GEO[:2], subs=(deep,))
    put("deep.imb", deep)
    # Sub-map count and point count are the last two int32 of a record without points.
    many = record(7, [], image="x")
    put("many.imb", many[:-8] + struct.pack("<ii", 0x7FFFFFF0, 0))

if __name__ == "__main__":
    main(sys.argv[1])
