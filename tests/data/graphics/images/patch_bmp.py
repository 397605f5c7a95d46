#!/usr/bin/env python3
"""Derives BMP fixtures from ImageMagick's files: a top-down copy (rows reversed,
height negated) and damaged copies that a reader must refuse cleanly."""
import struct


def to_info_header(name, out):
    """A file with a 108- or 124-byte header becomes one with the 40-byte header
    and its three channel masks (which sit right after the first 40 bytes)."""
    with open(name, "rb") as f:
        v5 = f.read()
    size = struct.unpack_from("<I", v5, 14)[0]
    offset = struct.unpack_from("<I", v5, 10)[0]
    blob = bytearray(v5[:14 + 40 + 12]) + v5[14 + size:]
    struct.pack_into("<I", blob, 14, 40)
    struct.pack_into("<I", blob, 10, offset - (size - 52))
    struct.pack_into("<I", blob, 2, len(blob))
    with open(out, "wb") as f:
        f.write(blob)


to_info_header("v5_16_565.tmp", "bmp_16_565.bmp")
to_info_header("v5_16_555.tmp", "bmp_16_555.bmp")

with open("bmp_24.bmp", "rb") as f:
    data = f.read()
offset = struct.unpack_from("<I", data, 10)[0]
width, height = struct.unpack_from("<ii", data, 18)
stride = (width * 24 + 31) // 32 * 4
rows = [data[offset + y * stride: offset + (y + 1) * stride] for y in range(height)]
top_down = bytearray(data[:offset]) + b"".join(reversed(rows))
struct.pack_into("<i", top_down, 22, -height)
with open("bmp_24_topdown.bmp", "wb") as f:
    f.write(top_down)

with open("bmp_8.bmp", "rb") as f:
    pal = f.read()


def write(name, blob):
    with open(name, "wb") as f:
        f.write(blob)


def patched(blob, fmt, pos, value):
    b = bytearray(blob)
    struct.pack_into(fmt, b, pos, value)
    return bytes(b)


# 16 bits without bit fields: 5-5-5 pixels (the stored masks are skipped by the
# pixel offset).
with open("bmp_16_555.bmp", "rb") as f:
    write("bmp_16_plain.bmp", patched(f.read(), "<I", 30, 0))

write("bmp_bad_magic.bmp", b"MB" + data[2:])
write("bmp_bad_header108.bmp", patched(data, "<I", 14, 108))
write("bmp_bad_short_header.bmp", data[:30])
write("bmp_bad_planes.bmp", patched(data, "<H", 26, 2))
write("bmp_bad_short_table.bmp", pal[:54 + 20])
write("bmp_bad_short_pixels.bmp", data[:len(data) - 5])
# Sizes that would take gigabytes or overflow 32-bit arithmetic.
write("bmp_bad_huge.bmp", patched(patched(data, "<i", 18, 30000), "<i", 22, 30000))
write("bmp_bad_width.bmp", patched(data, "<i", 18, -13))
write("bmp_bad_height_min.bmp", patched(data, "<i", 22, -2**31))
write("bmp_bad_colours.bmp", patched(pal, "<I", 46, 0xFFFFFFFF))
write("bmp_bad_bits.bmp", patched(data, "<H", 28, 7))
write("bmp_bad_bitfields24.bmp", patched(data, "<I", 30, 3))
