#!/usr/bin/env python3
"""Independent writer of the vector-map binary fixtures, from the record tables.

Usage:
  vector_fixtures.py polyline V OUT      the sample polyline's record, version V
  vector_fixtures.py layers V OUT        the sample layer block, version V (1-14)
  vector_fixtures.py nested DEPTH OUT    a version-14 block of layers nested DEPTH deep
  vector_fixtures.py qlay OUT            the sample layer definition text

Little-endian; a text is a 16-bit length, the bytes and a zero byte.
"""
import struct
import sys


def text(s):
    b = s.encode("cp1252")
    return struct.pack("<H", len(b)) + b + b"\0"


# The sample polyline: an area of two rings A B C A / D E F D.
NAME = "Ring road"
LAYER = 3010
ONE_WAY = True
LEVEL = 3
COLOUR = 0x0000FF
COLOUR2 = 0x00FF00
FILL = 1
MIN_WIDTH = 200          # a narrow field keeps the low byte: read back as -56
VIS_LIMIT = 250.0
OPACITY = 0.5
ELEVATION = 812.5
EXTRA_ELEVATION = 3.25
PEN = 7
LABEL = (12, 14)
AUX = 2
KIND = 3
A, B, C = (1.50, 42.50, 100.0), (1.51, 42.50, 101.0), (1.51, 42.51, 102.0)
D, E, F = (1.60, 42.60, 200.0), (1.61, 42.60, 201.0), (1.61, 42.61, 202.0)
POINTS = [A, B, C, A, D, E, F, D]
KM = [0.0, 1.0, 2.5, 3.0, -1.0, 4.0, 5.0, 6.0]


def polyline(v):
    b = bytearray()
    if v >= 23:
        b += struct.pack("<b", 1 | 2)                      # presence bits: style, label
        b += struct.pack("<i", LAYER) + text(NAME)
        b += struct.pack("<?B", ONE_WAY, LEVEL)
        b += struct.pack("<IIb", COLOUR, COLOUR2, FILL)
        b += struct.pack("<B", MIN_WIDTH & 0xFF)
        b += struct.pack("<ffff", VIS_LIMIT, OPACITY, ELEVATION, EXTRA_ELEVATION)
        b += struct.pack("<b", PEN)
        b += struct.pack("<hh", *LABEL)
    else:
        b += struct.pack("<IIi", COLOUR, COLOUR2, FILL)
        if v >= 11:
            b += struct.pack("<iid", MIN_WIDTH, LAYER, VIS_LIMIT) + text(NAME)
        if v >= 15:
            b += struct.pack("<d?", OPACITY, ONE_WAY)
        if v >= 16:
            b += struct.pack("<df", ELEVATION, EXTRA_ELEVATION)
        if v >= 18:
            b += struct.pack("<h", PEN)
    if v == 20:
        b += struct.pack("<d", 0.0)
    if v >= 21:
        b += struct.pack("<B", AUX)
    if v >= 22:
        b += struct.pack("<B", 0)                          # no symbol
    b += struct.pack("<ii", KIND, len(POINTS))
    for p, km in zip(POINTS, KM):
        b += struct.pack("<ddd", *p)
        if v >= 21:                                        # aux kind 2 from version 21
            b += struct.pack("<f", km)
    return bytes(b)


# The sample layers: "Roads" (id 3000) and "Rivers, big" (id 4000), the
# second with one sub-layer (id 4001) from version 12 on, which is marked.
LAYERS = [
    dict(id=3000, colour=0x102030, colour2=0xFFFFFFFF, shown=1, maxmpp=50.0, name="Roads",
         opacity=0.25, fill=-1, minw=3, wm=12.0, pen=6, minmpp=0.5, symbol="", edit=1,
         v1116=1.5, gtype=7, f1118=0, showsub=1),
    dict(id=4000, colour=0xFF0000, colour2=0x00FF00, shown=0, maxmpp=0.0, name="Rivers, big",
         opacity=-1.0, fill=0, minw=1, wm=0.0, pen=0, minmpp=0.0, symbol="", edit=0,
         v1116=0.0, gtype=-1, f1118=1, showsub=0),
]
SUB = dict(id=4001, colour=0x0000FF, colour2=0xFFFFFFFF, shown=1, maxmpp=20.0, name="Streams",
           opacity=0.75, fill=1, minw=2, wm=4.0, pen=2, minmpp=0.0, symbol="", edit=0,
           v1116=2.0, gtype=3, f1118=1, showsub=1)


def layer_record(v, l, subs):
    b = bytearray(struct.pack("<iIIBd", l["id"], l["colour"] & 0xFFFFFFFF, l["colour2"] & 0xFFFFFFFF,
                              l["shown"], l["maxmpp"]))
    if v > 1:
        b += text(l["name"])
    if v > 2:
        b += struct.pack("<d", l["opacity"])
    if v > 3:
        b += struct.pack("<b", l["fill"])
    if v > 4:
        b += struct.pack("<Bd", l["minw"] & 0xFF, l["wm"])
    if v > 5:
        b += struct.pack("<h", l["pen"])
    if v > 6:
        b += struct.pack("<d", l["minmpp"]) + text(l["symbol"])
    if v > 7:
        b += struct.pack("<B", l["edit"])
    if v > 8:
        b += struct.pack("<f", l["v1116"])
    if v > 10:
        b += struct.pack("<i", l["gtype"])
    if v > 11:
        if subs is None:
            b += b"\0"
        else:
            b += b"\1" + subs
    if v > 12:
        b += struct.pack("<B", l["f1118"])
    if v > 13:
        b += struct.pack("<B", l["showsub"])
    return bytes(b)


def block(v, layers, marked):
    b = bytearray(struct.pack("<ii", v, len(layers)))
    for l, subs in layers:
        b += layer_record(v, l, subs)
    if v > 9:
        b += struct.pack("<i", marked)
    return bytes(b)


def layers(v):
    sub = block(v, [(SUB, None)], 4001)  # the marked layer is in this set too
    return block(v, [(LAYERS[0], None), (LAYERS[1], sub)], 4001 if v > 11 else 3000)


def nested(depth):
    inner = block(14, [(SUB, None)], -1)
    for _ in range(depth):
        inner = block(14, [(LAYERS[0], inner)], -1)
    return inner


def qlay_line(indent, i, l):
    fields = [str(l["id"]), l["name"].replace(",", "\xac"), str(l["colour"] & 0xFFFFFFFF),
              str(l["colour2"] & 0xFFFFFFFF), str(l["shown"]), "%.4f" % l["maxmpp"], "%.4f" % l["opacity"],
              str(l["fill"]), str(l["minw"]), "%.4f" % l["wm"], "%.4f" % l["minmpp"], l["symbol"],
              str(l["pen"]), str(l["edit"]), "%.4f" % l["v1116"], str(l["gtype"]), str(l["f1118"]), "0",
              str(l["showsub"])]
    return " " * (2 * indent + 2) + "Layer%d=" % i + ",".join(fields) + "\r\n"


def qlay():
    t = "<Layers>\r\n"
    t += qlay_line(0, 0, LAYERS[0])
    t += qlay_line(0, 1, LAYERS[1])
    t += " " * 4 + "<Layers>\r\n" + qlay_line(2, 0, SUB) + " " * 4 + "</Layers>\r\n"
    t += "</Layers>\r\n"
    return t.encode("cp1252")


def main():
    what, arg, out = sys.argv[1], sys.argv[2], sys.argv[3] if len(sys.argv) > 3 else sys.argv[2]
    if what == "polyline":
        data = polyline(int(arg))
    elif what == "layers":
        data = layers(int(arg))
    elif what == "nested":
        data = nested(int(arg))
    elif what == "qlay":
        data, out = qlay(), arg
    else:
        sys.exit("unknown fixture " + what)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
