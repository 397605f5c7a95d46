#!/usr/bin/env python3
"""Writes a KMZ (zip) file with Python's own zipfile, an independent writer.

usage: make_kmz.py OUT.kmz KML_FILE MEMBER_NAME

A small picture member comes first, then the KML file stored deflated under
MEMBER_NAME, so readers must find the document by its name, not its place.
"""
import sys
import zipfile

out, kml, member = sys.argv[1:4]
with zipfile.ZipFile(out, "w", compression=zipfile.ZIP_DEFLATED) as z:
    z.writestr("images/icon.png", b"\x89PNG\r\n\x1a\n" + bytes(64))
    z.write(kml, member)
