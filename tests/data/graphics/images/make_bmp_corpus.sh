#!/bin/sh
# Writes the BMP fixtures of the image tests with ImageMagick (convert) and the
# reference pixels of each as ImageMagick decodes it (binary PPM). The top-down
# and damaged copies are derived from ImageMagick's files by patch_bmp.py.
set -e
cd "$(dirname "$0")"
src=$(mktemp --suffix=.png)
trap 'rm -f "$src"' EXIT
# 13 x 7: an odd width, so every depth has row padding; red grows to the right,
# green downwards and blue in a pattern, so no two pixels are alike and rows and
# columns cannot be confused.
convert -size 13x7 xc: -channel R -fx 'i/w' -channel G -fx 'j/h' \
  -channel B -fx '(i*3+j*5)%7/7' +channel "$src"
convert "$src" BMP2:bmp_os2_24.bmp
convert "$src" -type Palette -colors 40 BMP2:bmp_os2_8.bmp
convert "$src" -monochrome BMP3:bmp_1.bmp
convert "$src" -type Palette -colors 16 BMP3:bmp_4.bmp
convert "$src" -type Palette -colors 60 -compress None BMP3:bmp_8.bmp
# ImageMagick writes 16-bit bit fields only with its newer headers (its BMP3
# writer forgets the masks); patch_bmp.py turns them into 40-byte headers.
convert "$src" -define bmp:subtype=RGB565 BMP:v5_16_565.tmp
convert "$src" -define bmp:subtype=RGB555 BMP:v5_16_555.tmp
convert "$src" BMP3:bmp_24.bmp
convert "$src" -alpha set -channel A -fx 0.5 -define bmp3:alpha=true BMP3:bmp_32.bmp
convert "$src" -type Palette -colors 60 -compress RLE BMP3:bmp_rle8.bmp
python3 patch_bmp.py
rm -f v5_*.tmp
for f in bmp_*.bmp; do
  case $f in bmp_rle8.bmp|bmp_bad_*) continue ;; esac
  convert "$f" -depth 8 "ppm:${f%.bmp}.ppm"
done
