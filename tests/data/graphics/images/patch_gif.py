#!/usr/bin/env python3
"""Hand-made GIF files: damaged ones a reader must refuse or cut cleanly, and
small ones whose exact bytes a test relies on."""


def write(name, blob):
    with open(name, "wb") as f:
        f.write(blob)


with open("gif_16.gif", "rb") as f:
    good = f.read()

head = b"GIF89a" + bytes([4, 0, 2, 0, 0x80, 0, 0]) + bytes([0, 0, 0, 255, 255, 255])
# Only the trailer after the header and table.
write("gif_bad_trailer_only.gif", head + b"\x3b")
# Signature GIF9.
write("gif_bad_signature.gif", b"GIF9" + good[4:])
# The image data cut in the middle, and cut right after the descriptor.
write("gif_cut_data.gif", good[:len(good) * 2 // 3])
descriptor = good.index(b"\x2c")
write("gif_bad_cut_descriptor.gif", good[:descriptor + 5])
# A minimum code size of 12 (outside 2..9).
image = b"\x2c" + bytes([0, 0, 0, 0, 4, 0, 2, 0, 0])
write("gif_bad_code_size.gif", head + image + bytes([12, 2, 0xFF, 0xFF, 0, 0x3b]))
# Codes far beyond the table right after the first one: decoded like the next
# free code, never read out of bounds.
write("gif_bad_lzw.gif", head + image + bytes([2, 4, 0x44, 0xFF, 0xFF, 0xFF, 0, 0x3b]))
# A picture of 30000 x 30000 pixels claimed by a few bytes of data.
huge = b"\x2c" + bytes([0, 0, 0, 0, 0x30, 0x75, 0x30, 0x75, 0])
write("gif_bad_huge.gif", head + huge + bytes([2, 4, 0x44, 0x01, 0x02, 0x03, 0, 0x3b]))
