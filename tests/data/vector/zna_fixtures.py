#!/usr/bin/env python3
"""Independent writer of zone vector map files (ZNA/MPV), from the format tables.

Usage:
  zna_fixtures.py zna V OUT [SECTION]   the sample map in version V (1-25);
                                        SECTION is the section byte (H, J or any
                                        other letter) for versions 4 and later
  zna_fixtures.py roundtrip OUT [P [L]] a version-25 file as this program's
                                        writer writes it (for byte comparison);
                                        P: its projection code (0, UTM; -1 none),
                                        L: its label scale as the inverse of
                                        metres per pixel (0.002)
  zna_fixtures.py damaged NAME OUT      one of the damaged files (see DAMAGED)
  zna_fixtures.py all DIR               every version as DIR/vV.zna and every
                                        damaged file as DIR/NAME.zna

The stored lengths of a compressed section go through the program's own
transform: stored = 1234567891 - 3 x length. The file marker (version 17 on)
is 0x315A4E41. The owner text is stored as it stands: the scrambler named for
it is the identity one.
"""
import struct
import sys
import zlib

sys.path.insert(0, __import__("os").path.dirname(__file__))
import vector_fixtures as vf  # noqa: E402

OFFSET, FACTOR = 1234567891, -3
MARKER = 0x315A4E41
OWNER = "Owner 7"
EXTRA = b"\x05\x06\x07"
LABEL_INVERSE = 0.002
PROJECTION_CODE = 0  # UTM

# The sample polylines: (kind, layer id, name, points (lon, lat, alt)).
ROAD = (4, 3000, "Main road", [(1.50, 42.50, 100.0), (1.51, 42.50, 110.0), (1.51, 42.51, 120.0)])
LAKE = (3, 4001, "Lake", [(1.52, 42.52, 50.0), (1.53, 42.52, 50.0), (1.53, 42.53, 50.0), (1.52, 42.52, 50.0)])
EMPTY = (4, 3000, "Nothing", [])
SUMMIT = ("Summit", (1.505, 42.505, 900.0))
# The road's points in UTM zone 31 (WGS 84), as cs2cs gives them, for version 1.
ROAD_UTM = [(376749.547962, 4706383.170451), (377571.234174, 4706368.682497), (377590.749424, 4707479.102501)]

COLOUR, COLOUR2, FILL, MIN_WIDTH, PEN = 0x0000FF, 0x00FF00, 0, 3, 2


def text(s):
    return vf.text(s)


def position(p, geographic, utm=None):
    if geographic:
        return struct.pack("<ddd", *p)
    e, n = utm
    return struct.pack("<ddfbb", e, n, p[2], 31, ord("T"))


def polyline(v, pl, geographic, utm=None, style=True, declared=None):
    """The polyline record of the given record version; `declared` replaces
    the point count written."""
    kind, layer, name, points = pl
    b = bytearray()
    if v >= 23:
        b += struct.pack("<b", 1 if style else 0)
        b += struct.pack("<i", layer) + text(name) + struct.pack("<?B", False, 255)
        if style:
            b += struct.pack("<IIbB", COLOUR, COLOUR2, FILL, MIN_WIDTH)
            b += struct.pack("<ffff", 0.0, -1.0, -9999.0, -9999.0) + struct.pack("<b", PEN)
    else:
        b += struct.pack("<IIi", COLOUR, COLOUR2, FILL)
        if v >= 11:
            b += struct.pack("<iid", MIN_WIDTH, layer, 0.0) + text(name)
        if v >= 15:
            b += struct.pack("<d?", -1.0, False)
        if v >= 16:
            b += struct.pack("<df", -9999.0, -9999.0)
        if v >= 18:
            b += struct.pack("<h", PEN)
    if v == 20:
        b += struct.pack("<d", 0.0)
    if v >= 21:
        b += struct.pack("<B", 0)
    if v >= 22:
        b += struct.pack("<B", 0)
    b += struct.pack("<ii", kind, len(points) if declared is None else declared)
    for i, p in enumerate(points):
        b += position(p, geographic, utm[i] if utm else None)
    return bytes(b)


def empty_border():
    """An empty border: a record of version 1 with every style value unset."""
    return struct.pack("<IIi", 0xFFFFFFFF, 0xFFFFFFFF, -1) + struct.pack("<ii", 0, 0)


def memory(polylines):
    return sum(132 + 28 * len(p[3]) for p in polylines if p[3])


def body(v, polylines, points, geographic, second_count, count=None, declared=None):
    b = bytearray()
    if v >= 5:
        b += empty_border()
    b += struct.pack("<i", len(polylines) if count is None else count)
    if v >= 10:
        b += struct.pack("<i", second_count)
    for pl in polylines:
        utm = ROAD_UTM if (not geographic and pl is ROAD) else None
        b += polyline(v, pl, geographic, utm, declared=declared)
    if v >= 8:
        b += struct.pack("<i", len(points))
        for name, p in points:
            b += position(p, True) + text(name)
    return bytes(b)


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def extent(polylines):
    """The box of the points, its corners at single precision (as the program
    keeps a box of degrees)."""
    pts = [p for pl in polylines for p in pl[3]]
    lon = [p[0] for p in pts]
    lat = [p[1] for p in pts]
    return (f32(min(lon)), f32(min(lat)), 0.0), (f32(max(lon)), f32(max(lat)), 0.0)


def zna(v, section=None, polylines=None, points=None, layer_block=None, second_count=7, marker=MARKER,
        coordinate_flag=None, extra_length=None, stored=None, count=None, projection=PROJECTION_CODE,
        label_inverse=LABEL_INVERSE, declared=None):
    if polylines is None:
        polylines = [ROAD, LAKE, EMPTY] if v != 1 else [ROAD, EMPTY]
    if points is None:
        points = [SUMMIT]
    geographic = v >= 2
    b = bytearray(struct.pack("<i", v) + text("WGS 84"))
    if v >= 2:
        b += struct.pack("<i", 1 if coordinate_flag is None else coordinate_flag)
        sw, ne = extent(polylines)
        b += position(sw, True) + position(ne, True)
        b += struct.pack("<id", projection, label_inverse)
    if v >= 3:
        b += struct.pack("<B", 1) + text(OWNER)
    if v >= 6:
        b += empty_border()
    if v >= 9:
        b += struct.pack("<I", memory(polylines))
    if v >= 12:
        b += layer_block if layer_block is not None else vf.layers(14 if v >= 23 else 11)
    if v >= 23:
        b += struct.pack("<iii", 14, 0, -1)  # an empty level set
    if v >= 24:
        b += struct.pack("<B", 1)
    if v >= 13:
        n = len(EXTRA) if extra_length is None else extra_length
        b += struct.pack("<Bi", 0, n) + EXTRA
    if v >= 17:
        b += struct.pack("<iB", marker, 45)
    if v >= 19:
        b += struct.pack("<B", 1)
    payload = body(v, polylines, points, geographic, second_count, count, declared)
    if v >= 4:
        s = section or ("H" if v % 2 == 0 else "J")
        b += s.encode()
        if s == "H":
            packed = zlib.compress(text(OWNER) + payload)
            c, d = stored if stored else (len(packed), len(text(OWNER) + payload))
            b += struct.pack("<ii", OFFSET + FACTOR * c, OFFSET + FACTOR * d) + packed
        else:
            b += payload
    else:
        b += payload
    if v >= 7:
        b += b"\0"
    if v >= 25:
        b += b"\0"
    return bytes(b)


def roundtrip(projection=PROJECTION_CODE, label_inverse=LABEL_INVERSE):
    """What the writer writes back for the sample map: version 25, compressed,
    no point records, second count 0, the polylines of existing layers."""
    return zna(25, "H", polylines=[ROAD, LAKE], points=[], second_count=0, projection=projection,
               label_inverse=label_inverse)


DAMAGED = {
    "version26": lambda: struct.pack("<i", 26) + zna(25)[4:],
    "version0": lambda: struct.pack("<i", 0) + zna(25)[4:],
    "flag2": lambda: zna(25, coordinate_flag=2),
    "datum": lambda: zna(25).replace(text("WGS 84"), text("Nowhere"), 1),
    "marker": lambda: zna(25, marker=0x12345678),
    "extra": lambda: zna(25, extra_length=0x7FFFFFF0),
    "lengths": lambda: zna(25, "H", stored=(5000000, 100)),
    "inflated": lambda: zna(25, "H", stored=(100, 400000000)),
    "count": lambda: zna(24, "J", count=0x10000000),
    # One polyline promising 40,000,000 points, more than one polyline holds.
    "points": lambda: zna(25, "H", polylines=[ROAD], points=[], declared=40000000),
    "truncated": lambda: zna(25)[:200],
}


def main():
    what = sys.argv[1]
    if what == "zna":
        data, out = zna(int(sys.argv[2]), sys.argv[4] if len(sys.argv) > 4 else None), sys.argv[3]
    elif what == "roundtrip":
        projection = int(sys.argv[3]) if len(sys.argv) > 3 else PROJECTION_CODE
        label_inverse = float(sys.argv[4]) if len(sys.argv) > 4 else LABEL_INVERSE
        data, out = roundtrip(projection, label_inverse), sys.argv[2]
    elif what == "all":
        for v in range(1, 26):
            with open("%s/v%d.zna" % (sys.argv[2], v), "wb") as f:
                f.write(zna(v))
        for name, make in DAMAGED.items():
            with open("%s/%s.zna" % (sys.argv[2], name), "wb") as f:
                f.write(make())
        return
    elif what == "damaged":
        data, out = DAMAGED[sys.argv[2]](), sys.argv[3]
    else:
        sys.exit("unknown fixture " + what)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
