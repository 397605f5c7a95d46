#!/bin/sh
# Draws the picture of the About box and the splash with ImageMagick: a dusk sky
# over two mountain ridges and a road running to the horizon. The version is
# written over its upper middle in white, so that part stays dark.
set -e
cd "$(dirname "$0")"
convert -size 240x120 gradient:'#10284a'-'#3a6d8c' +antialias \
  -fill '#2c4a3a' -draw 'polygon 0,86 30,62 58,74 96,44 128,70 160,52 200,76 240,58 240,120 0,120' \
  -fill '#1e3528' -draw 'polygon 0,100 44,80 84,94 126,78 170,96 214,84 240,92 240,120 0,120' \
  -fill '#505860' -draw 'polygon 104,120 136,120 122,90 118,90' \
  -fill '#e8d070' -draw 'rectangle 119,112 121,118' -draw 'rectangle 119,101 121,106' -draw 'rectangle 119,94 120,97' \
  -type TrueColor BMP3:pro.bmp
