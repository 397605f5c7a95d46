#!/usr/bin/env python3
"""Independent writer of the binary fixtures the file-class tests compare with.

Usage:
  qjx_fixtures.py binary OUT            typed values, little-endian (struct)
  qjx_fixtures.py zmap OUT LAYOUT       a map package; LAYOUT is one of
                                        end, first, mismatch, truncated, dup,
                                        badmagic, badversion, badmark, sparse
  qjx_fixtures.py zcompress IN OUT      zlib.compress
  qjx_fixtures.py zdecompress IN OUT    zlib.decompress
"""
import struct
import sys
import zlib

MAGIC = b"Tarvolin File Packet file\0"
MARK = 0x5234AABB

MEMBERS = [
    (b"a.txt", b"first line\r\n2 3 4\r\nlast"),
    (b"b.bin", bytes(range(256)) * 4),
]


def binary(out):
    b = bytearray()
    b += struct.pack("<b", 65)                      # char 'A'
    b += struct.pack("<?", True)                    # bool
    b += struct.pack("<h", -12345)                  # short
    b += struct.pack("<i", -2000000000)             # int32
    b += struct.pack("<I", 4000000000)              # uint32
    b += struct.pack("<i", -7)                      # long (4 bytes)
    b += struct.pack("<q", -9000000000000000000)    # int64
    b += struct.pack("<f", 3.25)                    # float
    b += struct.pack("<d", -1.2345678e13)           # double
    for width, text in ((2, b""), (2, "hello \u00e9t\u00e9".encode("utf-8")), (1, b"abc"), (4, b"wide text")):
        fmt = {1: "<B", 2: "<H", 4: "<I"}[width]
        b += struct.pack(fmt, len(text)) + text + b"\0"
    # date-time record: a zero word, day, month, year, hour, minute, float seconds
    b += struct.pack("<i5if", 0, 25, 12, 2005, 13, 45, 7.5)
    with open(out, "wb") as f:
        f.write(b)


def block(name, content):
    return struct.pack("<qi", len(content), len(name)) + name + content


def index(entries, count=None):
    out = struct.pack("<Ii", MARK, len(entries) if count is None else count)
    for name, off, size in entries:
        out += struct.pack("<H", len(name)) + name + b"\0" + struct.pack("<qq", off, size)
    return out


def header(index_offset, magic=MAGIC, version=1):
    return magic + struct.pack("<iq", version, index_offset)


def zmap(out, layout):
    members = list(MEMBERS)
    if layout == "first":
        index_len = len(index([(n, 0, 0) for n, _ in members]))
        pos = 38 + index_len
        entries, blocks = [], b""
        for n, c in members:
            entries.append((n, pos, len(c)))
            blk = block(n, c)
            blocks += blk
            pos += len(blk)
        data = header(38) + index(entries) + blocks
        with open(out, "wb") as f:
            f.write(data)
        return
    if layout == "sparse":
        # a.txt at the start, b.bin beyond the first 5 GiB; the gap is a hole.
        far = 5 * 1024 ** 3
        a = block(*members[0])
        b = block(*members[1])
        index_off = far + len(b)
        with open(out, "wb") as f:
            f.write(header(index_off))
            f.write(a)
            f.seek(far)
            f.write(b)
            f.write(index([(members[0][0], 38, len(members[0][1])),
                           (members[1][0], far, len(members[1][1]))]))
        return
    pos = 38
    entries, blocks = [], b""
    for n, c in members:
        block_name = b"x.txt" if (layout == "mismatch" and n == b"a.txt") else n
        entries.append((n, pos, len(c)))
        blk = block(block_name, c)
        blocks += blk
        pos += len(blk)
    if layout == "dup":
        # a second "a.txt" whose content is the last one in the index
        extra = b"the later copy"
        entries.append((b"a.txt", pos, len(extra)))
        blocks += block(b"a.txt", extra)
        pos += len(block(b"a.txt", extra))
    magic = b"Tarvolin File Packet filX\0" if layout == "badmagic" else MAGIC
    version = 2 if layout == "badversion" else 1
    idx = index(entries, count=100000000 if layout == "truncated" else None)
    if layout == "badmark":
        idx = struct.pack("<I", 0x11111111) + idx[4:]
    data = header(pos, magic, version) + blocks + idx
    with open(out, "wb") as f:
        f.write(data)


def main(argv):
    cmd = argv[1]
    if cmd == "binary":
        binary(argv[2])
    elif cmd == "zmap":
        zmap(argv[2], argv[3])
    elif cmd == "zcompress":
        with open(argv[2], "rb") as f:
            data = f.read()
        with open(argv[3], "wb") as f:
            f.write(zlib.compress(data))
    elif cmd == "zdecompress":
        with open(argv[2], "rb") as f:
            data = f.read()
        with open(argv[3], "wb") as f:
            f.write(zlib.decompress(data))
    else:
        raise SystemExit("unknown command " + cmd)


if __name__ == "__main__":
    main(sys.argv)
