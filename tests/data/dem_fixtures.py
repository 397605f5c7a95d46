#!/usr/bin/env python3
"""Elevation grids for the elevation-model tests, made with GDAL's tools, and the
values GDAL reads from them.

Usage: dem_fixtures.py OUTDIR [SRTM_HGT]

Grids (each NAME.hdr with its data, projection header NAME.prj in the program's
key format, and NAME.centres: "column row value" lines from
`gdallocationinfo -valonly` on the grid itself or on the file it was made from):
  i16      a 40 x 30 Int16 grid in UTM zone 31 (90 m), from an ASCII grid by
           `gdal_translate -of EHdr -ot Int16`; little-endian; holds no-data cells
  f32      the same as Float32, every height + 0.25
  be       i16's samples with their bytes swapped, BYTEORDER M (written here)
  blw      i16's data with a wrong header corrected by a world file NAME.blw
  ext      i16's data with an offset file (offset_grid_x 2, offset_grid_y 1);
           its centres file gives GDAL's sample at the shifted place
  W020N40  i16's data under the name of the tile rule (one column to the left)
  srtm     the SRTM tile converted by `gdal_translate -of EHdr` (when given)
  be_srtm  the SRTM tile's own bytes as a big-endian BIL; centres from GDAL's
           SRTM driver reading the .hgt
NAME.bilinear: "x y value" for positions between centres (projected x and y),
the value bilinear between GDAL's four samples, computed here.
srtm.profile: the elevation profile from A to B at the finest level (a point a
sample spacing, B left out): a first line "lonA latA lonB latB", then
"lon lat value" per point.
qdem.qdem: the i16 grid in a tiled container (tests/data/rmap_fixtures.py's
writer) with the header and projection texts as its extra text.
feet: i16's samples as heights in feet on the same ground, its header in feet
("Units FEET", "Zunits FEET"); feet.wgs84: "lon lat metres" at sample centres,
the position from GDAL's reading of the projection header (gdaltransform), the
sample from GDAL's at that position (gdallocationinfo -wgs84) in US survey feet
turned into metres.
"""
import os
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rmap_fixtures  # noqa: E402

COLS, ROWS, CELL = 40, 30, 90.0
ULX, ULY = 500045.0, 4600045.0  # centre of the first sample
NODATA = -9999
PRJ_UTM = "Projection UTM\nZone 31\nDatum WGS 84\nUnits METERS\n"
PRJ_GEO = "Projection Lat/Long\nDatum WGS 84\n"


def height(i, j):
    if (i, j) in ((7, 5), (8, 5), (20, 20)):
        return NODATA
    v = 1800 - 3 * ((i - 25) ** 2 + (j - 12) ** 2) + 7 * ((i * j) % 5)
    return max(v, -40 + i)


def run(args, stdin=None):
    return subprocess.run(args, input=stdin, capture_output=True, text=True, check=True).stdout


def values(path, pixels):
    out = run(["gdallocationinfo", "-valonly", path], "".join("%d %d\n" % p for p in pixels))
    return [float(v) for v in out.split()]


def write(path, text, mode="w"):
    with open(path, mode) as f:
        f.write(text)


def hdr(nrows, ncols, nbits, order, ulx, uly, xdim, ydim, nodata=None):
    t = "BYTEORDER      %s\nLAYOUT         BIL\nNROWS          %d\nNCOLS          %d\nNBANDS         1\n" \
        "NBITS          %d\nULXMAP         %.10f\nULYMAP         %.10f\nXDIM           %.12f\nYDIM           %.12f\n" \
        % (order, nrows, ncols, nbits, ulx, uly, xdim, ydim)
    if nodata is not None:
        t += "NODATA         %d\n" % nodata
    return t


def centres(out, name, reference, shift=(0, 0)):
    pix = [(i, j) for j in range(ROWS) for i in range(COLS)]
    ref = [(min(max(i + shift[0], 0), COLS - 1), min(max(j + shift[1], 0), ROWS - 1)) for i, j in pix]
    vals = values(reference, ref)
    write(os.path.join(out, name + ".centres"), "".join("%d %d %r\n" % (p[0], p[1], v) for p, v in zip(pix, vals)))


def bilinear(vals, fx, fy):
    ix, iy = int(fx), int(fy)
    tx, ty = fx - ix, fy - iy
    top = vals[0] * (1 - tx) + vals[1] * tx
    bottom = vals[2] * (1 - tx) + vals[3] * tx
    return top * (1 - ty) + bottom * ty


def bilinears(path, positions):
    """Bilinear values at fractional grid positions from GDAL's samples, in one run."""
    pix = []
    for fx, fy in positions:
        ix, iy = int(fx), int(fy)
        pix += [(ix, iy), (ix + 1, iy), (ix, iy + 1), (ix + 1, iy + 1)]
    vals = values(path, pix)
    return [bilinear(vals[4 * k:4 * k + 4], fx, fy) for k, (fx, fy) in enumerate(positions)]


def ascii_grid(path, fraction):
    lines = ["ncols %d" % COLS, "nrows %d" % ROWS, "xllcorner %.1f" % (ULX - CELL / 2),
             "yllcorner %.1f" % (ULY + CELL / 2 - ROWS * CELL), "cellsize %.1f" % CELL, "NODATA_value %d" % NODATA]
    for j in range(ROWS):
        lines.append(" ".join(str(h if h == NODATA else h + fraction) for h in (height(i, j) for i in range(COLS))))
    write(path, "\n".join(lines) + "\n")


def synthetic(out):
    asc, asc_f = os.path.join(out, "src.asc"), os.path.join(out, "src_f.asc")
    ascii_grid(asc, 0)
    ascii_grid(asc_f, 0.25)
    i16 = os.path.join(out, "i16.bil")
    run(["gdal_translate", "-q", "-of", "EHdr", "-ot", "Int16", asc, i16])
    f32 = os.path.join(out, "f32.bil")
    run(["gdal_translate", "-q", "-of", "EHdr", "-ot", "Float32", asc_f, f32])
    for name in ("i16", "f32"):
        write(os.path.join(out, name + ".prj"), PRJ_UTM)
        centres(out, name, os.path.join(out, name + ".bil"))
    data = open(i16, "rb").read()
    swapped = b"".join(data[k + 1:k + 2] + data[k:k + 1] for k in range(0, len(data), 2))
    write(os.path.join(out, "be.bil"), swapped, "wb")
    write(os.path.join(out, "be.hdr"), hdr(ROWS, COLS, 16, "M", ULX, ULY, CELL, CELL, NODATA))
    shutil.copy(os.path.join(out, "i16.prj"), os.path.join(out, "be.prj"))
    centres(out, "be", i16)
    # A header with the wrong place and spacing, put right by the world file.
    shutil.copy(i16, os.path.join(out, "blw.bil"))
    write(os.path.join(out, "blw.hdr"), hdr(ROWS, COLS, 16, "I", 1.0, 2.0, 3.0, 4.0, NODATA))
    write(os.path.join(out, "blw.blw"), "%r\n0\n0\n%r\n%r\n%r\n" % (CELL, -CELL, ULX, ULY))
    write(os.path.join(out, "blw.prj"), PRJ_UTM)
    centres(out, "blw", i16)
    for name, shift in (("ext", (2, 1)), ("W020N40", (-1, 0))):
        shutil.copy(i16, os.path.join(out, name + ".bil"))
        write(os.path.join(out, name + ".hdr"), hdr(ROWS, COLS, 16, "I", ULX, ULY, CELL, CELL, NODATA))
        write(os.path.join(out, name + ".prj"), PRJ_UTM)
        centres(out, name, i16, shift)
    write(os.path.join(out, "ext.ext"), "offset_grid_x = 2\noffset_grid_y = 1\n")
    # Mid-cell positions away from the no-data cells.
    rows = []
    mid = ((3.5, 4.25), (30.1, 2.9), (25.75, 12.5), (0.3, 28.6), (38.99, 0.01), (12.5, 21.5))
    for (fx, fy), v in zip(mid, bilinears(i16, mid)):
        rows.append("%r %r %r\n" % (ULX + fx * CELL, ULY - fy * CELL, v))
    write(os.path.join(out, "i16.bilinear"), "".join(rows))
    # The QDEM file: the same samples in 16 x 16 tiles, top-down.
    extra = "BYTEORDER I\nNROWS %d\nNCOLS %d\nNBITS 16\nULXMAP %r\nULYMAP %r\nXDIM %r\nYDIM %r\nNODATA %d\n|%s" % (
        ROWS, COLS, ULX, ULY, CELL, CELL, NODATA, PRJ_UTM)
    grid = [[struct.unpack_from("<h", data, 2 * (i + j * COLS))[0] & 0xFFFF for i in range(COLS)] for j in range(ROWS)]
    saved = rmap_fixtures.value
    rmap_fixtures.value = lambda level, x, y, bits: grid[min(y << level, ROWS - 1)][min(x << level, COLS - 1)]
    img = rmap_fixtures.Image("qdem.qdem", 8, COLS, -ROWS, 16, extra=extra, kinds=lambda lv, c, r: 4 if (c + r) % 2 else 2)
    qdem, _ = rmap_fixtures.build(img)
    rmap_fixtures.value = saved
    write(os.path.join(out, "qdem.qdem"), qdem, "wb")
    centres(out, "qdem", i16)
    feet(out, i16)


def feet(out, i16):
    """A grid in feet: header, world and heights in the US survey foot the header format means."""
    foot = 1200.0 / 3937.0
    shutil.copy(i16, os.path.join(out, "feet.bil"))
    write(os.path.join(out, "feet.hdr"), hdr(ROWS, COLS, 16, "I", ULX / foot, ULY / foot, CELL / foot, CELL / foot,
                                             NODATA))
    prj = os.path.join(out, "feet.prj")
    write(prj, "Projection UTM\nZone 31\nDatum WGS84\nZunits FEET\nUnits FEET\nXshift 0.0\nYshift 0.0\n")
    srs = run(["gdalsrsinfo", "-o", "proj4", prj]).strip()
    if "+units=us-ft" not in srs:
        raise SystemExit("GDAL does not read the header's feet as US survey feet: " + srs)
    pix = [(i, j) for j in range(0, ROWS, 3) for i in range(0, COLS, 2)] + [(COLS - 1, ROWS - 1)]
    grid = "".join("%r %r\n" % ((ULX + i * CELL) / foot, (ULY - j * CELL) / foot) for i, j in pix)
    lonlat = run(["gdaltransform", "-s_srs", srs, "-t_srs", "EPSG:4326", "-output_xy"], grid).split()
    points = [(float(lonlat[2 * k]), float(lonlat[2 * k + 1])) for k in range(len(pix))]
    out_vals = run(["gdallocationinfo", "-valonly", "-wgs84", os.path.join(out, "feet.bil")],
                   "".join("%r %r\n" % p for p in points)).split()
    rows = ["%r %r %r\n" % (lon, lat, float(v) * foot) for (lon, lat), v in zip(points, out_vals)
            if float(v) != NODATA]
    write(os.path.join(out, "feet.wgs84"), "".join(rows))


def srtm(out, hgt):
    bil = os.path.join(out, "srtm.bil")
    run(["gdal_translate", "-q", "-of", "EHdr", hgt, bil])
    write(os.path.join(out, "srtm.prj"), PRJ_GEO)
    shutil.copy(hgt, os.path.join(out, "be_srtm.bil"))
    d = 1.0 / 1200
    write(os.path.join(out, "be_srtm.hdr"), hdr(1201, 1201, 16, "M", 11.0, 58.0, d, d, -32768))
    write(os.path.join(out, "be_srtm.prj"), PRJ_GEO)
    pix = [(i, j) for j in range(0, 1201, 37) for i in range(0, 1201, 41)] + [(1200, 1200), (0, 1200), (1200, 0)]
    for name, ref in (("srtm", bil), ("be_srtm", hgt)):
        write(os.path.join(out, name + ".centres"),
              "".join("%d %d %r\n" % (p[0], p[1], v) for p, v in zip(pix, values(ref, pix))))
    mid = ((100.5, 200.25), (700.9, 300.1), (1199.5, 1199.25), (600.33, 842.71), (17.2, 1000.8))
    rows = ["%r %r %r\n" % (11.0 + fx * d, 58.0 - fy * d, v) for (fx, fy), v in zip(mid, bilinears(bil, mid))]
    write(os.path.join(out, "srtm.bilinear"), "".join(rows))
    # A profile at the finest level: n = trunc(distance / spacing) points from A
    # on, B left out, each bilinear between its four samples.
    a, b = (11.85, 57.62), (11.95, 57.70)
    n = int(((b[0] - a[0]) ** 2 + (b[1] - a[1]) ** 2) ** 0.5 / d)
    rows = ["%r %r %r %r\n" % (a[0], a[1], b[0], b[1])]
    points = [(a[0] + (b[0] - a[0]) / n * k, a[1] + (b[1] - a[1]) / n * k) for k in range(n)]
    grid = [((lon - 11.0) / d, (58.0 - lat) / d) for lon, lat in points]
    for (lon, lat), v in zip(points, bilinears(bil, grid)):
        if v > -0.5:
            rows.append("%r %r %r\n" % (lon, lat, v))
    write(os.path.join(out, "srtm.profile"), "".join(rows))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    synthetic(out)
    if len(sys.argv) > 2:
        srtm(out, sys.argv[2])


if __name__ == "__main__":
    main()
