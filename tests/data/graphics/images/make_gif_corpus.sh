#!/bin/sh
# Writes the GIF fixtures of the image tests with ImageMagick (convert), the
# reference pixels of each file's first image as ImageMagick decodes it (binary
# PPM), and damaged copies made by patch_gif.py.
set -e
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# 32 x 16 with 512 different colours: red to the right, green downwards, blue in
# a pattern.
convert -size 32x16 xc: -channel R -fx 'i/w' -channel G -fx 'j/h' \
  -channel B -fx '(i*3+j*5)%7/7' +channel "$tmp/src.png"
convert "$tmp/src.png" -colors 2 gif_2.gif
convert "$tmp/src.png" -colors 16 gif_16.gif
convert "$tmp/src.png" +dither -colors 256 gif_256.gif
# 10 rows, interlaced: rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
convert "$tmp/src.png" -crop 13x10+0+0 +repage -colors 64 -interlace GIF gif_interlaced.gif
# Transparency: a two-colour image and a 256-colour one without white.
convert gif_2.gif -transparent "$(convert gif_2.gif -format '%[pixel:p{0,0}]' info:)" gif_2_transparent.gif
convert gif_256.gif -transparent "$(convert gif_256.gif -format '%[pixel:p{3,3}]' info:)" gif_256_transparent.gif
# Two images of different sizes: only the first counts.
convert "$tmp/src.png" -colors 16 "$tmp/a.gif"
convert -size 20x25 xc:orange -colors 4 "$tmp/b.gif"
convert "$tmp/a.gif" "$tmp/b.gif" +repage gif_two_frames.gif
for f in gif_*.gif; do
  convert "$f[0]" -depth 8 "ppm:${f%.gif}.ppm"
done
python3 patch_gif.py
