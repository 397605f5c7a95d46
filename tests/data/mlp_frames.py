#!/usr/bin/env python3
"""An encoder of MLP frames written from the format's tables alone, apart from
the program's builder: the reader's tests decode these frames and compare the
records, and the builder's tests compare its bytes with these.

Prints one frame a line, tab-separated: the frame in hex, the identifier, the
frame type, then one field per record "type,time,lat,lon,alt,status,i0,i1,i2,texthex".
With --seeds DIR it writes each frame as a file there instead (fuzzing seeds).

Frame: 0x01, L (u16 big-endian) = 5 + record bytes, type (u8), identifier
(u32), records, XOR of bytes 1 .. L+2, 0x0F. Record: time u32, latitude i32,
longitude i32, altitude i16; type 3 adds a status byte, 8 three input bytes,
9 a zero-filled 256-byte text; a mixed frame (12) puts each record's type
byte before it, and record types 2, 4, 5, 10 carry the 14 bytes only.
"""
import os
import random
import struct
import sys

EXTRA = {2: 0, 3: 1, 4: 0, 5: 0, 8: 3, 9: 256, 10: 0}


def record_bytes(r, rtype):
    out = struct.pack(">IiiH", r["time"], r["lat"], r["lon"], r["alt"] & 0xFFFF)
    if rtype == 3:
        out += bytes([r["status"]])
    elif rtype == 8:
        out += bytes(r["inputs"])
    elif rtype == 9:
        out += r["text"].ljust(256, b"\0")
    return out


def frame(ftype, ident, records):
    body = b""
    for r in records:
        rtype = r["type"] if ftype == 12 else ftype
        if ftype == 12:
            body += bytes([rtype])
        body += record_bytes(r, rtype)
    length = 5 + len(body)
    head = bytes([0x01]) + struct.pack(">HBI", length, ftype, ident)
    data = head + body
    check = 0
    for b in data[1:]:
        check ^= b
    return data + bytes([check, 0x0F])


def random_record(rng, rtype):
    text = bytes(rng.randrange(1, 256) for _ in range(rng.choice([0, 1, 17, 255, 256])))
    return {
        "type": rtype,
        "time": rng.randrange(0, 2**32),
        "lat": rng.randrange(-9000000, 9000001),
        "lon": rng.randrange(-18000000, 18000001),
        "alt": rng.randrange(-32768, 32768),
        "status": rng.randrange(256) if rtype == 3 else 0,
        "inputs": [rng.randrange(256) for _ in range(3)] if rtype == 8 else [0, 0, 0],
        "text": text if rtype == 9 else b"",
    }


def line(ftype, ident, records):
    fields = [frame(ftype, ident, records).hex(), str(ident), str(ftype)]
    for r in records:
        rtype = r["type"] if ftype == 12 else ftype
        fields.append(",".join(str(v) for v in [rtype, r["time"], r["lat"], r["lon"], r["alt"],
                                                 r["status"], *r["inputs"], r["text"].hex()]))
    return "\t".join(fields)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--seeds":
        os.makedirs(sys.argv[2], exist_ok=True)
        for i, text in enumerate(lines()):
            with open(os.path.join(sys.argv[2], "frame%d" % i), "wb") as f:
                f.write(bytes.fromhex(text.split("\t")[0]))
    else:
        for text in lines():
            print(text)


def lines():
    rng = random.Random(20261215)
    # The largest frame of each fixed type, an empty one, and mixed frames.
    cases = [(2, 72), (2, 0), (2, 1), (3, 67), (8, 59), (9, 3), (9, 1)]
    for ftype, n in cases:
        records = [random_record(rng, ftype) for _ in range(n)]
        yield line(ftype, rng.randrange(2**32), records)
    for _ in range(6):
        records = []
        size = 5
        while True:
            rtype = rng.choice(sorted(EXTRA))
            step = 1 + 14 + EXTRA[rtype]
            if size + step + 5 > 1023:
                break
            size += step
            records.append(random_record(rng, rtype))
        yield line(12, rng.randrange(2**32), records)
    # Extremes of every field.
    edge = [dict(random_record(rng, 2), time=t, lat=la, lon=lo, alt=a)
            for t, la, lo, a in [(0, 0, 0, 0), (2**32 - 1, -2**31, 2**31 - 1, -32768),
                                 (1, 2**31 - 1, -2**31, 32767)]]
    yield line(2, 0xFFFFFFFF, edge)


if __name__ == "__main__":
    main()
