#!/usr/bin/env python3
"""Independent writer of the tiled raster container files (rmap, qdem) the tests read.

Written from the format's tables alone. Header: the 19 characters
"TarvolinRasterImage", int32 version, one reserved int32 from version 6 and a
second from version 7, int32 width, height (negative: top-down), bits per pixel,
a reserved int32, tile width, tile height, int64 extra data offset, int32
palette count and that many blue/green/red/reserved quads, int32 level count and
one int64 level header offset per level (0 = absent). Level header: int32
width, height, columns, rows, then columns x rows int64 tile offsets, row-major.
Tile: int32 kind; kinds 2 and 4 then int32 width, height, length and a zlib
stream of the rows (each padded to 4 bytes, bits packed from the high end);
kind 4 has byte i exchanged with byte s-1-i for odd i < s/2 over the s bytes
before compression; kind 7 an int32 length and JPEG bytes; kind 8 nothing.
Extra data: int32 kind 1, int32 length, the text. All little-endian.

Usage: rmap_fixtures.py OUTDIR
For every good file NAME it writes NAME.expect: one block per tile,
  tile LEVEL COLUMN ROW loaded|empty WIDTH HEIGHT
followed (for loaded tiles) by WIDTH x |HEIGHT| hex values in memory row order:
the colour as RRGGBB (palette depths through the palette, else the bytes), or
the raw word at 16 bits. LEVEL counts present levels. NAME.extra holds the
expected extra text when there is one; NAME.ppm the finest level as a picture
(not for 16 bits).
Damaged files are bad_*.rmap. picture.rmap is a larger map-like picture whose
levels are 2 x 2 means of the one below, with its full picture as picture.ppm;
deep.rmap has forty levels.
"""
import os
import struct
import sys
import zlib

MAGIC = b"TarvolinRasterImage"


def row_bytes(w, bits):
    return ((w * bits + 31) // 32) * 4


def pack_row(values, bits):
    out = bytearray(row_bytes(len(values), bits))
    if bits < 8:
        per = 8 // bits
        for x, v in enumerate(values):
            out[x // per] |= (v & ((1 << bits) - 1)) << (8 - bits * (x % per + 1))
    else:
        n = bits // 8
        for x, v in enumerate(values):
            out[x * n:x * n + n] = v.to_bytes(n, "little")
    return bytes(out)


def swap_order(b):
    b = bytearray(b)
    s = len(b)
    for i in range(1, s, 2):
        if i < s / 2:
            b[i], b[s - 1 - i] = b[s - 1 - i], b[i]
    return bytes(b)


def value(level, x, y, bits):
    """Pixel value at level pixel x, memory row y."""
    v = (x * 7 + y * 13 + level * 29 + (x * y) % 11) & 0xFFFFFFFF
    if bits <= 8:
        return v % (1 << bits)
    if bits == 16:
        return (v * 2654435761) & 0xFFFF
    if bits == 24:
        return (v * 40503 + 0x123456) & 0xFFFFFF
    return ((v * 40503 + 0x654321) & 0xFFFFFF) | 0xFF000000


def colour(v, bits, palette):
    if bits <= 8:
        if palette:
            b, g, r, _ = palette[v]
        else:
            b = g = r = v  # a grey ramp of the raw index
        return (r << 16) | (g << 8) | b
    if bits == 16:
        return v
    return v & 0xFFFFFF  # blue, green, red bytes


class Image:
    def __init__(self, name, version, width, height, bits, tw=16, th=16, palette=None, levels=(0, 1),
                 kinds=None, extra=None, extra_kind=1, pixel=None):
        self.name, self.version, self.width, self.height, self.bits = name, version, width, height, bits
        self.tw, self.th, self.palette, self.levels = tw, th, palette or [], levels
        self.kinds = kinds or (lambda lv, c, r: 2)
        self.extra, self.extra_kind = extra, extra_kind
        self.pixel = pixel or (lambda lv, x, y: value(lv, x, y, bits))


def build(img, flip_heights=False):
    """Returns the file bytes and the expect text."""
    top = img.height < 0
    head = bytearray(MAGIC)
    head += struct.pack("<i", img.version)
    if img.version >= 6:
        head += struct.pack("<i", 0)
    if img.version >= 7:
        head += struct.pack("<i", 0)
    head += struct.pack("<iiiiii", img.width, img.height, img.bits, 0, img.tw, img.th)
    extra_pos = len(head)
    head += struct.pack("<q", 0)
    head += struct.pack("<i", len(img.palette))
    for q in img.palette:
        head += bytes(q)
    nlev = max(img.levels) + 1
    head += struct.pack("<i", nlev)
    table_pos = len(head)
    head += b"\0" * (8 * nlev)
    data = head
    expect = []
    present = 0
    for e in range(nlev):
        if e not in img.levels:
            continue
        lw = (img.width + (1 << e) - 1) >> e
        lh_abs = (abs(img.height) + (1 << e) - 1) >> e
        lh = -lh_abs if top else lh_abs
        cols = (lw + img.tw - 1) // img.tw
        rows = (lh_abs + img.th - 1) // img.th
        struct.pack_into("<q", data, table_pos + 8 * e, len(data))
        data += struct.pack("<iiii", lw, lh, cols, rows)
        tiles_at = len(data)
        data += b"\0" * (8 * cols * rows)
        for r in range(rows):
            for c in range(cols):
                struct.pack_into("<q", data, tiles_at + 8 * (c + r * cols), len(data))
                kind = img.kinds(e, c, r)
                w = min(img.tw, lw - c * img.tw)
                h = min(img.th, lh_abs - r * img.th)
                if kind == 8:
                    data += struct.pack("<i", 8)
                    expect.append("tile %d %d %d empty 0 0" % (present, c, r))
                    continue
                pix = [[img.pixel(e, c * img.tw + x, r * img.th + y) for x in range(w)] for y in range(h)]
                raw = b"".join(pack_row(row, img.bits) for row in pix)
                if kind == 4:
                    raw = swap_order(raw)
                z = zlib.compress(raw)
                th = -h if top else h
                data += struct.pack("<iiii", kind, w, th, len(z)) + z
                shown_h = -h if (top or flip_heights) else h
                expect.append("tile %d %d %d loaded %d %d" % (present, c, r, w, shown_h))
                for row in pix:
                    expect.append(" ".join("%06x" % colour(v, img.bits, img.palette) for v in row))
        present += 1
    if img.extra is not None:
        struct.pack_into("<q", data, extra_pos, len(data))
        t = img.extra.encode("latin-1")
        data += struct.pack("<ii", img.extra_kind, len(t)) + t
    return bytes(data), "\n".join(expect) + "\n"


def grey_palette(n):
    return [(i * 255 // (n - 1), (i * 97) % 256, 255 - i * 255 // (n - 1), 0) for i in range(n)]


CALIBRATION = ("Tarvolin MAP File\r\n<Header>\r\nProjection=1,Lat/Long,\r\nDatum=WGS 84\r\n</Header>\r\n"
               "<Calibration>\r\nP0=0,0,A,2,42\r\nP1=40,30,A,3,41\r\n</Calibration>\r\n")


def good_images():
    checker = lambda lv, c, r: 4 if (c + r) % 2 else 2
    return [
        Image("v4_pal8.rmap", 4, 40, 30, 8, palette=grey_palette(256), extra=CALIBRATION),
        Image("v5_top24.rmap", 5, 40, -30, 24, levels=(0, 2)),
        Image("v6_pal4.rmap", 6, 37, 21, 4, tw=8, th=8, palette=grey_palette(16), kinds=lambda lv, c, r: 4),
        Image("v7_rgb16.rmap", 7, 33, 18, 16, kinds=lambda lv, c, r: 8 if (lv, c, r) == (0, 1, 0) else checker(lv, c, r)),
        Image("v8_rgb32.rmap", 8, 20, 20, 32, tw=8, th=16, levels=(0, 1, 2), kinds=checker, extra="elevation header"),
        Image("v8_pal1.rmap", 8, 45, 17, 1, tw=32, th=8, palette=[(0, 0, 0, 0), (255, 200, 100, 0)], levels=(0,)),
        Image("v8_pal2.rmap", 8, 19, 9, 2, tw=16, th=4, palette=grey_palette(4), kinds=checker, levels=(0,)),
        Image("v8_grey8.rmap", 8, 24, 12, 8, levels=(0,)),
        Image("top.rmap", 8, 64, -48, 24, tw=32, th=32, levels=(0,), kinds=checker),
    ]


def jpeg_file():
    """A version 8 file whose only tile is kind 7 with the given bytes."""
    data, _ = build(Image("jpeg.rmap", 8, 16, 16, 24, levels=(0,), kinds=lambda *a: 8))
    data = bytearray(data)
    payload = b"\xff\xd8 not really a JPEG \xff\xd9"
    # The single tile is the last record: replace its kind-8 record.
    data = data[:-4] + struct.pack("<ii", 7, len(payload)) + payload
    return bytes(data)


def six_byte_swap():
    """One 8-bit tile 6 pixels wide whose stream holds only 6 bytes, kind 4."""
    head = bytearray(MAGIC) + struct.pack("<i", 8) + struct.pack("<ii", 0, 0)
    head += struct.pack("<iiiiii", 6, 1, 8, 0, 8, 8) + struct.pack("<qi", 0, 0) + struct.pack("<i", 1)
    level_at = len(head) + 8
    head += struct.pack("<q", level_at)
    head += struct.pack("<iiii", 6, 1, 1, 1)
    tile_at = len(head) + 8
    head += struct.pack("<q", tile_at)
    z = zlib.compress(bytes([10, 11, 12, 13, 14, 15]))
    head += struct.pack("<iiii", 4, 6, 1, len(z)) + z
    return bytes(head)


def bad_files(out):
    """Damaged copies of one small file, each failing in its own place."""
    base = Image("base", 8, 16, 16, 2, palette=grey_palette(4), levels=(0,), extra="x")
    good, _ = build(base)
    magic_end = 19
    width_at = magic_end + 4 + 8
    pal_count_at = width_at + 24 + 8
    level_count_at = pal_count_at + 4 + 16
    level_at = struct.unpack_from("<q", good, level_count_at + 4)[0]
    table_at = level_at + 16
    tile_at = struct.unpack_from("<q", good, table_at)[0]
    extra_at = struct.unpack_from("<q", good, width_at + 24)[0]

    def patch(fmt, at, *v):
        return multi_patch((fmt, at) + v)

    def multi_patch(*changes):
        b = bytearray(good)
        for fmt, at, *v in changes:
            struct.pack_into(fmt, b, at, *v)
        return bytes(b)

    cases = {
        "bad_magic": b"TarvolinRasterImagX" + good[19:],
        "bad_short": good[:10],
        "bad_v3": patch("<i", magic_end, 3),
        "bad_v9": patch("<i", magic_end, 9),
        "bad_bits": patch("<i", width_at + 8, 12),
        "bad_tilesize": patch("<i", width_at + 16, 0),
        "bad_palette": patch("<i", pal_count_at, 300),
        "bad_palette_end": patch("<i", pal_count_at, 200),
        "bad_levels": patch("<i", level_count_at, 1 << 28),
        "bad_negative_levels": patch("<i", level_count_at, -1),
        "bad_level_offset": patch("<q", level_count_at + 4, 1 << 40),
        "bad_level_table": patch("<i", level_at + 8, 1 << 20),
        "bad_tile_offset": patch("<q", table_at, len(good) + 5),
        "bad_kind": patch("<i", tile_at, 5),
        "bad_tile_wide": patch("<i", tile_at + 4, 17),
        "bad_tile_tall": patch("<i", tile_at + 8, -17),
        "bad_tile_zero": patch("<i", tile_at + 8, 0),
        "bad_tile_negative_length": patch("<i", tile_at + 12, -5),
        "bad_tile_length_end": patch("<i", tile_at + 12, 0x7FFFFFF0),
        # 1 x 1 pixels cannot need more than 300 bytes; the data is never read.
        "bad_tile_ratio": patch("<iii", tile_at + 4, 1, 1, 301),
        "bad_tile_stream": patch("<i", tile_at + 16, 0x12345678),
        # A 4000 x 4000 image in one tile of that size, but a few bytes cannot fill it.
        "bad_tile_huge": multi_patch(("<ii", width_at, 4000, 4000), ("<ii", width_at + 16, 4000, 4000),
                                     ("<iiii", level_at, 4000, 4000, 1, 1), ("<ii", tile_at + 4, 4000, 4000)),
        # Sides of 2^31 - 1 in one-pixel tiles, which a 16 x 16 level does not
        # hold, nor a table of 2^62 tiles the file would need.
        "bad_sides": multi_patch(("<ii", width_at, 2**31 - 1, 2**31 - 1), ("<ii", width_at + 16, 1, 1)),
        "bad_sides_table": multi_patch(("<ii", width_at, 2**31 - 1, 2**31 - 1), ("<ii", width_at + 16, 1, 1),
                                       ("<iiii", level_at, 2**31 - 1, 2**31 - 1, 2**31 - 1, 2**31 - 1)),
        # The level is not the image halved, or not cut into the image's tiles.
        "bad_level_side": patch("<i", level_at, 9),
        "bad_level_columns": patch("<i", level_at + 8, 2),
        # Level 0 absent: nothing holds the image at full size.
        "bad_no_level0": patch("<q", level_count_at + 4, 0),
        # One 16000 x 16000 tile (1 GB at 32 bits), its level matching.
        "bad_tile_side": multi_patch(("<ii", width_at, 16000, 16000), ("<ii", width_at + 16, 16000, 16000),
                                     ("<iiii", level_at, 16000, 16000, 1, 1)),
        "bad_extra_kind": patch("<i", extra_at, 2),
        "bad_extra_length": patch("<i", extra_at + 4, 1 << 30),
        "bad_extra_offset": patch("<q", width_at + 24, len(good) + 100),
    }
    for name, data in cases.items():
        with open(os.path.join(out, name + ".rmap"), "wb") as f:
            f.write(data)
    with open(os.path.join(out, "base.rmap"), "wb") as f:
        f.write(good)
    # Tiles of 30000 x 30000 pixels for the 16 x 16 image: they hold the image.
    with open(os.path.join(out, "tall_tiles.rmap"), "wb") as f:
        f.write(multi_patch(("<ii", width_at + 16, 30000, 30000)))


def picture_levels(w, h, count):
    """A map-like picture (colour fields, a grid every 64 pixels, rings) as
    0xRRGGBB rows, and each coarser level the rounded mean of 2 x 2 pixels."""
    cx, cy = w * 2 // 3, h // 2
    base = []
    for y in range(h):
        row = []
        for x in range(w):
            if x % 64 == 0 or y % 64 == 0:
                r = g = b = 250
            elif (((x - cx) ** 2 + (y - cy) ** 2) // 1600) % 3 == 0:
                r, g, b = 40, 60 + x * 120 // w, 120
            else:
                r, g, b = x * 255 // (w - 1), y * 255 // (h - 1), (x * y // 97) % 256
            row.append((r << 16) | (g << 8) | b)
        base.append(row)
    levels = [base]
    for _ in range(1, count):
        prev = levels[-1]
        lw, lh = len(prev[0]) // 2, len(prev) // 2
        nxt = []
        for y in range(lh):
            a, b2 = prev[2 * y], prev[2 * y + 1]
            row = []
            for x in range(lw):
                q = (a[2 * x], a[2 * x + 1], b2[2 * x], b2[2 * x + 1])
                v = 0
                for shift in (16, 8, 0):
                    v |= ((sum((p >> shift) & 255 for p in q) + 2) // 4) << shift
                row.append(v)
            nxt.append(row)
        levels.append(nxt)
    return levels


def picture(out):
    """picture.rmap: 1152 x 320 top-down, 24 bits, tiles of 64, four levels
    made by 2 x 2 means; picture.ppm: the full picture."""
    w, h = 1152, 320
    levels = picture_levels(w, h, 4)
    img = Image("picture.rmap", 8, w, -h, 24, tw=64, th=64, levels=(0, 1, 2, 3),
                pixel=lambda lv, x, y: levels[lv][y][x])
    data, _ = build(img)
    with open(os.path.join(out, img.name), "wb") as f:
        f.write(data)
    ppm = bytearray(b"P6\n%d %d\n255\n" % (w, h))
    for row in levels[0]:
        for v in row:
            ppm += bytes([(v >> 16) & 255, (v >> 8) & 255, v & 255])
    with open(os.path.join(out, "picture.ppm"), "wb") as f:
        f.write(ppm)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for img in good_images():
        data, expect = build(img)
        with open(os.path.join(out, img.name), "wb") as f:
            f.write(data)
        with open(os.path.join(out, img.name + ".expect"), "w") as f:
            f.write(expect)
        if img.extra is not None:
            with open(os.path.join(out, img.name + ".extra"), "w", newline="") as f:
                f.write(img.extra)
    # An old elevation file: positive heights, rows top-down, read with every height negative.
    flip = Image("v4_flip.qdem", 4, 30, 20, 16, levels=(0, 1))
    data, expect = build(flip, flip_heights=True)
    with open(os.path.join(out, flip.name), "wb") as f:
        f.write(data)
    with open(os.path.join(out, flip.name + ".expect"), "w") as f:
        f.write(expect)
    # The same bytes under a map name keep their positive heights.
    with open(os.path.join(out, "v4_noflip.rmap"), "wb") as f:
        f.write(data)
    # The finest level of every file of palette, 24 or 32 bits as a PPM, rows
    # in memory order (tile row by tile row, each tile's rows as stored).
    for img in good_images():
        if img.bits == 16:
            continue
        rows = abs(img.height)
        ppm = bytearray(b"P6\n%d %d\n255\n" % (img.width, rows))
        for y in range(rows):
            for x in range(img.width):
                c = colour(value(0, x, y, img.bits), img.bits, img.palette)
                ppm += bytes([(c >> 16) & 255, (c >> 8) & 255, c & 255])
        with open(os.path.join(out, img.name + ".ppm"), "wb") as f:
            f.write(ppm)
    with open(os.path.join(out, "jpeg.rmap"), "wb") as f:
        f.write(jpeg_file())
    with open(os.path.join(out, "swap6.rmap"), "wb") as f:
        f.write(six_byte_swap())
    bad_files(out)
    picture(out)
    # Forty levels of one tile each, the finest empty: a stand-in is searched
    # for through all of them.
    deep, _ = build(Image("deep.rmap", 8, 20, 20, 8, levels=tuple(range(40)),
                          kinds=lambda lv, c, r: 8 if lv == 0 else 2))
    with open(os.path.join(out, "deep.rmap"), "wb") as f:
        f.write(deep)


if __name__ == "__main__":
    main()
