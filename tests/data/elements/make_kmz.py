#!/usr/bin/env python3
"""Writes a KMZ (zip) file with Python's own zipfile, an independent writer.

usage: make_kmz.py OUT.kmz KML_FILE MEMBER_NAME [LAYOUT]

A small picture member comes first, then the KML file under MEMBER_NAME, so
readers must find the document by its name, not its place. LAYOUT (default
"deflated") is one of:
  deflated  the KML deflated
  stored    the KML stored as it is
  stream    written to a pipe: sizes and CRC-32 follow each member in a data
            descriptor, the local headers hold zeros
  comment   an archive comment after the end record
  bzip2     the KML compressed with bzip2
"""
import io
import sys
import zipfile

out, kml, member = sys.argv[1:4]
layout = sys.argv[4] if len(sys.argv) > 4 else "deflated"
methods = {"stored": zipfile.ZIP_STORED, "bzip2": zipfile.ZIP_BZIP2}
method = methods.get(layout, zipfile.ZIP_DEFLATED)
data = open(kml, "rb").read()


class Pipe(io.RawIOBase):
    """A file that cannot seek, as a pipe: zipfile then writes data descriptors."""

    def __init__(self, target):
        self.target = target

    def writable(self):
        return True

    def write(self, b):
        return self.target.write(b)


with open(out, "wb") as f:
    target = Pipe(f) if layout == "stream" else f
    with zipfile.ZipFile(target, "w", compression=method) as z:
        z.writestr("images/icon.png", b"\x89PNG\r\n\x1a\n" + bytes(64))
        z.writestr(zipfile.ZipInfo(member), data, compress_type=method)
        if layout == "comment":
            z.comment = b"made for a test"
