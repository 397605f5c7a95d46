#!/usr/bin/env python3
"""Independent writer of map index files and of an elevation container for the
map index tests.

Written from the index file's table alone: int32 version 7, int32 total (maps +
models), int32 M and M records (path, the map binary record of
tests/data/imp_fixtures.py, a time), int32 D and D records (path, the
elevation header record, a time), int32 O and O records (path, int32 kind,
west, south, east, north as doubles, a time). Texts are a 16-bit length, the
bytes and a NUL. A time is 28 bytes: 4 spare bytes (zero), day, month, year,
hour, minute as int32, seconds as float32; all zero is "no time".

The elevation header record: int32 1, int32 rows, int32 columns, doubles XDIM,
YDIM, then the grid corners x, y south-west and x, y north-east, the projection
text and the datum name.

Usage: indice_fixtures.py OUTDIR
Writes v7.dat (two maps, one model, one other file, in path order, no times),
v6.dat (the same bytes under version 6), count.dat (a map count far beyond the
file), timed.dat (v7.dat with a time on the first map), grid.qdem (a 12 x 10
elevation container in UTM zone 31 with its header as the extra text),
subs.dat (a map with two sub-maps, then v7.dat's two maps), and index files
whose second map record is damaged: rec_datum.dat (an unknown datum),
rec_projection.dat (an unknown projection), rec_border.dat (border flag 2),
rec_deep.dat (sub-maps nested 12 deep), rec_points.dat (1001 calibration
points) and rec_many.dat (a sub-map count far beyond the file).
"""
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import imp_fixtures  # noqa: E402
import rmap_fixtures  # noqa: E402

NO_TIME = bytes(28)


def text(s):
    return imp_fixtures.text(s)


def time(day, month, year, hour, minute, seconds):
    return bytes(4) + struct.pack("<iiiiif", day, month, year, hour, minute, seconds)


def dem_header(rows, cols, xdim, ydim, corners, projection="0,UTM,31,N,", datum="WGS 84"):
    b = struct.pack("<iii", 1, rows, cols) + struct.pack("<dd", xdim, ydim)
    b += struct.pack("<dddd", *corners)
    return b + text(projection) + text(datum)


def index(version, maps, dems, others):
    b = struct.pack("<ii", version, len(maps) + len(dems))
    b += struct.pack("<i", len(maps))
    for path, record, t in maps:
        b += text(path) + record + t
    b += struct.pack("<i", len(dems))
    for path, record, t in dems:
        b += text(path) + record + t
    b += struct.pack("<i", len(others))
    for path, kind, box, t in others:
        b += text(path) + struct.pack("<i", kind) + struct.pack("<dddd", *box) + t
    return b


def main(out):
    os.makedirs(out, exist_ok=True)

    def put(name, data):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)

    geo = imp_fixtures.record(8, imp_fixtures.GEO, border_points=imp_fixtures.BORDER)
    utm = imp_fixtures.record(8, imp_fixtures.UTM, geographic=False, remote=1, kind=0x02 | 0x08 | 0x40)
    dem = dem_header(10, 12, 100.0, 100.0, (500000.0, 4600000.0, 501100.0, 4600900.0))
    maps = [("/maps/a.imp", geo, NO_TIME), ("/maps/b.imp", utm, NO_TIME)]
    dems = [("/dem/x.qdem", dem, NO_TIME)]
    others = [("/tracks/t.plt", 0, (-1.0, 40.0, 2.0, 42.0), NO_TIME)]
    put("v7.dat", index(7, maps, dems, others))
    put("v6.dat", index(6, maps, dems, others))
    put("count.dat", struct.pack("<iii", 7, 1, 0x7FFFFFF0) + text("/maps/a.imp") + geo + NO_TIME)
    timed = [("/maps/a.imp", geo, time(14, 12, 2026, 19, 30, 15.0))] + maps[1:]
    put("timed.dat", index(7, timed, dems, others))

    subs = (imp_fixtures.record(8, imp_fixtures.GEO[:2], image="s1.jpg"),
            imp_fixtures.record(8, imp_fixtures.UTM, geographic=False, image="s2.jpg"))
    with_subs = imp_fixtures.record(8, imp_fixtures.GEO, subs=subs, image="", kind=0x02)
    put("subs.dat", index(7, [("/maps/0.imp", with_subs, NO_TIME)] + maps, dems, others))
    border2 = imp_fixtures.record(8, imp_fixtures.GEO)
    # The border flag follows the version, width, height, two texts, the
    # coordinate type and the flag byte.
    at = 12 + len(text("WGS 84")) + len(text("1,Lat/Long,")) + 5
    border2 = border2[:at] + struct.pack("<i", 2) + border2[at + 4:]
    deep = imp_fixtures.record(8, imp_fixtures.GEO[:2])
    for _ in range(12):
        deep = imp_fixtures.record(8, imp_fixtures.GEO[:2], subs=(deep,))
    many = imp_fixtures.record(7, [], image="x")
    many = many[:-8] + struct.pack("<ii", 0x7FFFFFF0, 0)
    damaged = {
        "datum": imp_fixtures.record(8, imp_fixtures.GEO, datum="Nowhere"),
        "projection": imp_fixtures.record(8, imp_fixtures.GEO, projection="No such projection"),
        "border": border2,
        "deep": deep,
        "points": imp_fixtures.record(8, imp_fixtures.grid(1001)),
        "many": many,
    }
    for name, record in damaged.items():
        put("rec_%s.dat" % name, index(7, [maps[0], ("/maps/c.imp", record, NO_TIME)], [], []))

    cols, rows = 12, 10
    extra = ("BYTEORDER I\nNROWS %d\nNCOLS %d\nNBITS 16\nULXMAP 500050.0\nULYMAP 4600950.0\nXDIM 100.0\n"
             "YDIM 100.0\nNODATA -9999\n|Projection UTM\nZone 31\nDatum WGS 84\nUnits METERS\n") % (rows, cols)
    img = rmap_fixtures.Image("grid.qdem", 8, cols, -rows, 16, extra=extra)
    data, _ = rmap_fixtures.build(img)
    put("grid.qdem", data)


if __name__ == "__main__":
    main(sys.argv[1])
