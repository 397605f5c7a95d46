#!/bin/sh
# Writes the symbol fixtures with ImageMagick: a 24-bit BMP symbol whose
# bottom-right pixel (the colour key) is magenta, and two icons of a blue square
# with a yellow bar whose bottom-right 3 x 3 corner is transparent (one with
# 32-bit pixels, one with a 16-colour table).
set -e
cd "$(dirname "$0")"
convert -size 9x5 xc:'#208040' -fill '#ff00ff' -draw 'point 8,4' -fill white -draw 'point 0,0' \
  BMP3:symbol_magenta.bmp
tmp=$(mktemp --suffix=.png)
trap 'rm -f "$tmp"' EXIT
convert -size 16x16 xc:'#2040c0' -fill '#ffe000' -draw 'rectangle 2,2 9,6' \
  -alpha set -channel A -fx 'i>12&&j>12?0:1' +channel "$tmp"
convert "$tmp" icon_32.ico
convert "$tmp" -type PaletteAlpha -colors 8 icon_4.ico
