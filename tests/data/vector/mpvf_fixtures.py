#!/usr/bin/env python3
"""Independent writer of fast vector maps (mpvf) and their tiles, from the format tables.

Usage:
  mpvf_fixtures.py all DIR      writes into DIR:
    tV.tile        the sample cell as a plain tile of version V (1, 2, 4-10)
    names.tile     a version-10 tile of the name-code example
    damaged_NAME.tile   damaged tiles (see DAMAGED_TILES)
    mV.mpvf        the sample map in version V (4-17)
    damaged_NAME.mpvf   damaged maps (see DAMAGED_MAPS)

Geometry: the map box is a square of 14 km in UTM zone 31 (WGS 84) centred on
the position 1.5E 42.5N; level 0 has 8 x 8 cells (limit 30 m per pixel),
level 1 (at position 2 of the level table; position 1 is empty) 2 x 2 cells
without a limit. Every cell holds the same features in cell codes (0-4095,
code 2 at the left or bottom edge, 4093 at the right or top edge).
Packed lengths: stored = 1234567891 - 3 x length.
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(__file__))
import vector_fixtures as vf  # noqa: E402

OFFSET, FACTOR = 1234567891, -3
E0, N0 = 376749.547962, 4706383.170451   # 1.5E 42.5N in UTM 31 (cs2cs)
HALF = 7000.0
BOX = (E0 - HALF, N0 - HALF, E0 + HALF, N0 + HALF)   # left, bottom, right, top
LEVELS = [(8, 8, 30.0), None, (2, 2, 0.0)]
SW, NE = (1.4, 42.4, 0.0), (1.6, 42.6, 0.0)

# Features: kind (0 line, 3 area, 1 one point), layer, name, attribute, speed class, codes.
ROAD = dict(shape=0, layer=1, name="Main road", attr=12, speed=9,
            codes=[(2, 2048), (1000, 2100), (2000, 2048), (3000, 2000), (4093, 2048)])
RIVER = dict(shape=0, layer=2, name=None, attr=-1, speed=0, codes=[(2048, 2), (2100, 2000), (2048, 4093)])
LAKE = dict(shape=3, layer=3, name="Lake", attr=5, speed=0,
            codes=[(400, 400), (1500, 400), (1500, 1500), (400, 1500), (400, 400)])
TOWN = dict(shape=0, layer=4, name="Town", attr=0, speed=0, codes=[(3000, 3000)])
FEATURES = [LAKE, ROAD, RIVER, TOWN]
LABEL = ("Cell", (800, 3300), 4)

LAYERS = [
    dict(id=1, colour=0x303030, colour2=0x40E0F0, shown=1, maxmpp=0.0, name="Roads", opacity=-1.0, fill=0,
         minw=3, wm=40.0, pen=6, minmpp=0.0, symbol="", edit=0, v1116=0.0, gtype=-1, f1118=1, showsub=1),
    dict(id=2, colour=0xC08020, colour2=0xFFFFFF, shown=1, maxmpp=0.0, name="Rivers", opacity=-1.0, fill=0,
         minw=2, wm=0.0, pen=0, minmpp=0.0, symbol="", edit=0, v1116=0.0, gtype=-1, f1118=1, showsub=1),
    dict(id=3, colour=0xC08020, colour2=0xF0C090, shown=1, maxmpp=0.0, name="Lakes", opacity=-1.0, fill=0,
         minw=1, wm=0.0, pen=0, minmpp=0.0, symbol="", edit=0, v1116=0.0, gtype=-1, f1118=1, showsub=1),
    dict(id=4, colour=0x000000, colour2=0xFFFFFF, shown=1, maxmpp=0.0, name="Towns", opacity=-1.0, fill=0,
         minw=1, wm=0.0, pen=0, minmpp=0.0, symbol="", edit=0, v1116=0.0, gtype=-1, f1118=1, showsub=1),
]


def text(s):
    return vf.text(s)


def coord(code, a, b):
    return a + (code - 2) * (b - a) / 4091.0


def packed_point(x, y):
    return bytes([x & 0xFF, (x >> 8) | ((y & 0x0F) << 4), y >> 4])


def f32box(box):
    return tuple(struct.unpack("<f", struct.pack("<f", v))[0] for v in box)


def record(v, f, first, name_offset, name_code):
    n = len(f["codes"])
    attr = f["attr"] & 0xFFFFFF
    if v in (1, 2):
        r = bytearray(22 if v == 1 else 31)
        struct.pack_into("<ii", r, 0, first, n)
        r[7] = f["speed"]
        r[17] = f["shape"]
        return bytes(r)
    if v in (4, 5, 6, 7):
        r = bytearray({4: 33, 5: 34, 6: 35, 7: 35}[v])
        struct.pack_into("<ii", r, 0, first, n)
        r[7] = f["speed"]
        struct.pack_into("<Iii", r, 16, attr, name_offset, f["layer"])
        r[29] = f["shape"]
        if v >= 5:
            r[33] = 1  # the carried flag (bit 25)
        return bytes(r)
    if v == 8:
        return struct.pack("<IIiI", attr, f["layer"] | f["speed"] << 24, name_offset,
                           n | 1 << 16 | f["shape"] << 24)
    word = f["layer"] | n << 14 | f["shape"] << 26 | name_code << 28
    r = struct.pack("<I", word) + struct.pack("<I", attr)[:3]
    return r + (bytes([f["speed"]]) if v == 10 else b"")


def tile(v, box, features=FEATURES, label=LABEL, shift=0):
    """A plain tile; box = (left, bottom, right, top) in map coordinates."""
    if v > 8:
        box = f32box(box)
        b = bytearray(b"\x01" + struct.pack("<4f", *box))
    else:
        b = bytearray(struct.pack("<h4d", v, *box))
    pts = [c for f in features for c in f["codes"]]
    b += struct.pack("<i", len(pts))
    for x, y in pts:
        if v > 8:
            b += packed_point(x, y)
        else:
            b += struct.pack("<ff", coord(x, box[0], box[2]), coord(y, box[1], box[3]))
    # Names: explicit offsets (0 = none, so the area starts with a pad byte)
    # up to version 8; entries "text\0" and one further byte from version 9.
    area = bytearray(b"\0" if v <= 8 else b"")
    offsets, codes, seen = [], [], None
    for f in features:
        if v <= 3 or f["name"] is None:
            offsets.append(0)
            codes.append(0)
            continue
        if v <= 8:
            offsets.append(len(area))
            area += f["name"].encode() + b"\0"
            codes.append(0)
        else:
            offsets.append(0)
            if f["name"] == seen:
                codes.append(1)
            else:
                area += f["name"].encode() + b"\0" + b"\x07"
                codes.append(2)
                seen = f["name"]
    b += struct.pack("<i", len(features))
    first = 0
    for f, o, c in zip(features, offsets, codes):
        b += record(v, f, first + shift, o, c)
        first += len(f["codes"])
    if v > 3:
        b += struct.pack("<i", len(area)) + area
    labels = [label] if label else []
    b += struct.pack("<i", len(labels))
    for t, (x, y), layer in labels:
        b += struct.pack("<ff", coord(x, box[0], box[2]), coord(y, box[1], box[3])) + text(t)
        if v > 6:
            b += struct.pack("<i", layer)
    return bytes(b)


def packed(t):
    z = zlib.compress(t)
    return struct.pack("<ii", OFFSET + FACTOR * len(z), OFFSET + FACTOR * len(t)) + z


def names_tile():
    """Name codes 0, 2 (first named: the first entry), 1, 2, 3, 1, then 2 past the end, then 1."""
    def f(code):
        return dict(shape=0, layer=1, name=None, attr=0, speed=0, codes=[(2, 2), (4093, 4093)], code=code)
    feats = [f(c) for c in (0, 2, 1, 2, 3, 1, 2, 1)]
    b = bytearray(b"\x01" + struct.pack("<4f", 0, 0, 100, 100))
    pts = [c for x in feats for c in x["codes"]]
    b += struct.pack("<i", len(pts)) + b"".join(packed_point(x, y) for x, y in pts)
    b += struct.pack("<i", len(feats))
    for x in feats:
        b += record(10, x, 0, 0, x["code"])
    area = b"Alpha\0\x01Beta\0\x02"
    b += struct.pack("<i", len(area)) + area + struct.pack("<i", 0)
    return bytes(b)


def tile_version(map_version):
    return 0 if map_version <= 12 else 9 if map_version <= 14 else 10


# The tile version each map version carries (maps up to 12 name it in the tile).
OWN_TILE = {4: 1, 5: 2, 6: 4, 7: 5, 8: 6, 9: 7, 10: 8, 11: 8, 12: 7}


def storage_mode(v):
    return 1 if v in (8, 12, 16) else 0


def mpvf(v, levels=LEVELS, level_count=None, skip_length=None):
    b = bytearray(struct.pack("<i", v) + text("WGS 84"))
    b += struct.pack("<3d", *SW) + struct.pack("<3d", *NE)
    b += text("0,UTM,31,N,") + struct.pack("<4d", *BOX)
    if v > 10:
        b += struct.pack("<d", 25.0)
    if v >= 14:
        b += struct.pack("<i", 3)
    if v > 5:
        b += vf.block(14, [(l, None) for l in LAYERS], -1)
        n = 8 + 3 if skip_length is None else skip_length
        b += struct.pack("<Bq", 1, n) + b"abc"
    if v > 6:
        b += struct.pack("<i", storage_mode(v))
    if v > 8:
        b += struct.pack("<i", 77) + text("read past")
    if v > 9:
        b += struct.pack("<Bi", 1, 6) + b"xy"
    if v > 14:
        b += struct.pack("<iiid", 6, 15, 2024, 2.5) + text("base text")
    b += struct.pack("<i", len(levels) if level_count is None else level_count)
    table_at = len(b)
    b += b"\0" * (8 * len(levels))
    tv = tile_version(v)
    for i, level in enumerate(levels):
        if level is None:
            continue
        cols, rows, limit = level
        struct.pack_into("<q", b, table_at + 8 * i, len(b))
        b += struct.pack("<iid", cols, rows, limit)
        cells_at = len(b)
        b += b"\0" * (8 * cols * rows)
        w, h = (BOX[2] - BOX[0]) / cols, (BOX[3] - BOX[1]) / rows
        for r in range(rows):
            for c in range(cols):
                box = (BOX[0] + c * w, BOX[1] + r * h, BOX[0] + (c + 1) * w, BOX[1] + (r + 1) * h)
                t = tile(OWN_TILE.get(v, 8) if tv == 0 else tv, box)
                struct.pack_into("<q", b, cells_at + 8 * (c + r * cols), len(b))
                b += packed(t) if storage_mode(v) == 1 else t
    return bytes(b)


def one_point_tile(v):
    return tile(v, (0, 0, 100, 100), features=[TOWN], label=None)


DAMAGED_TILES = {
    "version3": lambda: struct.pack("<h", 3) + tile(4, (0, 0, 1, 1))[2:],
    "version11": lambda: struct.pack("<h", 11) + tile(4, (0, 0, 1, 1))[2:],
    "version0": lambda: struct.pack("<h", 0) + tile(4, (0, 0, 1, 1))[2:],
    "points": lambda: tile(10, (0, 0, 1, 1))[:17] + struct.pack("<i", 0x7FFFFFF),
    "beyond": lambda: tile(6, (0, 0, 1, 1), features=[ROAD], shift=2),
    "name": lambda: tile(6, (0, 0, 1, 1)).replace(struct.pack("<I", 1), struct.pack("<I", 500), 1),
    "truncated": lambda: tile(10, (0, 0, 1, 1))[:40],
}

DAMAGED_MAPS = {
    "version3": lambda: struct.pack("<i", 3) + mpvf(17)[4:],
    "version18": lambda: struct.pack("<i", 18) + mpvf(17)[4:],
    "levels": lambda: mpvf(17, level_count=101),
    "skip": lambda: mpvf(17, skip_length=4),
    "datum": lambda: mpvf(17).replace(text("WGS 84"), text("Nowhere"), 1),
}


def main():
    if sys.argv[1] != "all":
        sys.exit("unknown fixture " + sys.argv[1])
    d = sys.argv[2]
    out = {}
    for v in (1, 2, 4, 5, 6, 7, 8, 9, 10):
        out["t%d.tile" % v] = tile(v, (1000.0, 2000.0, 1400.0, 2600.0))
        out["p%d.tile" % v] = one_point_tile(v)
    out["names.tile"] = names_tile()
    for name, make in DAMAGED_TILES.items():
        out["damaged_%s.tile" % name] = make()
    for v in range(4, 18):
        out["m%d.mpvf" % v] = mpvf(v)
    for name, make in DAMAGED_MAPS.items():
        out["damaged_%s.mpvf" % name] = make()
    for name, data in out.items():
        with open(os.path.join(d, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
