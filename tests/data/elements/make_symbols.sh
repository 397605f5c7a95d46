#!/bin/sh
# Writes the symbol pictures of the waypoint drawing tests with ImageMagick; the
# key colour of a BMP symbol is its bottom-right pixel (magenta here):
#   symbols/Flag.bmp         16 x 16 red flag on a black pole
#   symbols/Big.bmp          24 x 24 blue diamond (drawn at 16 x 16 unless the
#                            waypoint's symbol number is 0)
#   beside/Beside.bmp        12 x 12 green square, found only beside a waypoint file
#   icons/iconGarmin8.ico    32 x 32 orange disc with a transparent surround
set -e
cd "$(dirname "$0")"
mkdir -p symbols beside icons
convert +antialias -size 16x16 xc:'#ff00ff' -fill black -draw 'rectangle 2,1 3,15' \
  -fill '#e02020' -draw 'polygon 4,1 14,4 4,8' BMP3:symbols/Flag.bmp
convert +antialias -size 24x24 xc:'#ff00ff' -fill '#2040d0' -draw 'polygon 12,1 22,12 12,22 1,12' \
  -fill white -draw 'rectangle 10,10 13,13' BMP3:symbols/Big.bmp
convert +antialias -size 12x12 xc:'#ff00ff' -fill '#20a040' -draw 'rectangle 1,1 9,9' BMP3:beside/Beside.bmp
tmp=$(mktemp --suffix=.png)
trap 'rm -f "$tmp"' EXIT
convert -size 32x32 xc:none -fill '#f08020' -stroke black -draw 'circle 16,16 16,5' "$tmp"
convert "$tmp" icons/iconGarmin8.ico
