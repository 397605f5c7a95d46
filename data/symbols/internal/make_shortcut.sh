#!/bin/sh
# Draws the shortcut symbol with ImageMagick: a white tile with a black frame
# and a curved arrow, on magenta (the colour key: the bottom-right pixel).
set -e
cd "$(dirname "$0")"
convert -size 16x16 xc:'#ff00ff' +antialias -fill white -stroke black -draw 'rectangle 0,0 12,12' \
  -fill none -stroke black -draw 'path "M 3,10 C 3,5 5,4 9,4"' \
  -fill black -stroke none -draw 'polygon 8,1 11,4 8,7' -type TrueColor BMP3:shortcut.bmp
