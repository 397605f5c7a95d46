#!/usr/bin/env python3
"""Independent writer of dBASE III tables in a chosen code page, from the table layout.

Usage:
  dbf_fixtures.py table OUT ENCODING LDID [CPG]
      The sample table (columns NAME C(10) and a Cyrillic-named note C(7)), its texts
      encoded with Python's codec ENCODING ("cp1251", "cp866", "utf-8"...), the
      language driver byte (header offset 29) LDID (decimal or 0x..); with CPG, a
      code page file OUT without ".dbf" + ".cpg" holding that text.

Layout: 32-byte header (version 3, date, 32-bit record count, 16-bit header length,
16-bit record length, zeros but byte 29), 32-byte column descriptors (name in 11
bytes padded with zeros, type letter, length at byte 16), 0x0D, the records (a
blank flag byte, each value left-aligned and padded with spaces), 0x1A. A value
longer than its column is cut at the column's width in bytes, as a byte-counting
writer cuts it, even inside a character.
"""
import os
import struct
import sys

NAME_WIDTH = 10
NOTE_WIDTH = 7
NOTE_NAME = "\u0417\u0410\u041c"  # a Cyrillic column name, three letters

# (name, note) of each record.
RECORDS = [
    ("\u041c\u043e\u0441\u043a\u0432\u0430", "\u2116 7"),  # a place name; the numero sign
    # The note is longer than its column: cut after its seventh byte (in UTF-8 inside
    # the fourth letter).
    ("\u0416\u0451\u043b\u0442\u044b\u0439", "\u0416\u0451\u043b\u0442\u044b\u0439 \u0434\u043e\u043c"),
    ("Lake 2", ""),
    ("\u042f\u0440\u043e\u0441\u043b\u0430\u0432\u043b\u044c", "x"),  # 9 letters, 18 bytes in UTF-8
]


def table(out, encoding, ldid, cpg=None):
    columns = [("NAME", NAME_WIDTH), (NOTE_NAME, NOTE_WIDTH)]
    record_length = 1 + sum(w for _, w in columns)
    header_length = 32 + 32 * len(columns) + 1
    head = bytearray(32)
    head[0] = 3
    head[1:4] = bytes([124, 5, 17])
    head[4:8] = struct.pack("<I", len(RECORDS))
    head[8:10] = struct.pack("<H", header_length)
    head[10:12] = struct.pack("<H", record_length)
    head[29] = ldid
    body = bytearray(head)
    for name, width in columns:
        d = bytearray(32)
        n = name.encode(encoding)[:11]
        d[0:len(n)] = n
        d[11] = ord("C")
        d[16] = width
        body += d
    body += b"\x0d"
    for record in RECORDS:
        body += b" "
        for (_, width), value in zip(columns, record):
            v = value.encode(encoding)[:width]
            body += v + b" " * (width - len(v))
    body += b"\x1a"
    with open(out, "wb") as f:
        f.write(body)
    if cpg is not None:
        with open(os.path.splitext(out)[0] + ".cpg", "w", newline="") as f:
            f.write(cpg)


def main():
    if sys.argv[1:2] != ["table"] or len(sys.argv) not in (5, 6):
        sys.exit(__doc__)
    table(sys.argv[2], sys.argv[3], int(sys.argv[4], 0), sys.argv[5] if len(sys.argv) == 6 else None)


if __name__ == "__main__":
    main()
