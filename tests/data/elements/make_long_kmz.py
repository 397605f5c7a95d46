#!/usr/bin/env python3
"""Writes a KMZ whose KML document is one long element, with Python's own
zipfile (an independent writer), streamed so that the document is never held.

usage: make_long_kmz.py OUT.kmz KIND COUNT [TAIL]

KIND is one of:
  comment  a comment of COUNT MiB before a document of one waypoint
  line     one Placemark whose LineString holds COUNT coordinates (a multiple
           of 10,000)
  zeros    the same with every coordinate "0,0"
and TAIL, for line and zeros, is the MiB of a comment after the Placemark.
"""
import sys
import zipfile

out, kind, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
tail = int(sys.argv[4]) if len(sys.argv) > 4 else 0
head = b'<?xml version="1.0" encoding="UTF-8"?>\n'
placemark = (b"<Placemark><name>A</name><Point><coordinates>11.5,57.7,10</coordinates></Point></Placemark>")
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
    with z.open("doc.kml", "w", force_zip64=True) as f:
        f.write(head)
        if kind == "comment":
            f.write(b"<!--")
            block = b"x" * (1 << 20)
            for _ in range(count):
                f.write(block)
            f.write(b'-->\n<kml xmlns="http://www.opengis.net/kml/2.2"><Document>' + placemark +
                    b"</Document></kml>\n")
        elif kind in ("line", "zeros"):
            f.write(b'<kml xmlns="http://www.opengis.net/kml/2.2"><Document><Placemark><name>Long</name>'
                    b"<LineString><coordinates>")
            # A walk of 10,000 points over and over, or the shortest coordinates there are.
            block = (b"".join(b"%.6f,%.6f,%d " % (11.0 + i * 1e-5, 57.0 + i * 1e-5, i % 1000) for i in range(10000))
                     if kind == "line" else b"0,0 " * 10000)
            for _ in range(count // 10000):
                f.write(block)
            f.write(b"</coordinates></LineString></Placemark>")
            if tail:
                f.write(b"<!--")
                for _ in range(tail):
                    f.write(b"x" * (1 << 20))
                f.write(b"-->")
            f.write(b"</Document></kml>\n")
        else:
            sys.exit("unknown kind " + kind)
