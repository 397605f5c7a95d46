#!/bin/sh
# Draws the background of the satellites page's sky plot with ImageMagick: a pale
# compass rose (eight points, the north one darker) on white.
set -e
cd "$(dirname "$0")"
convert -size 96x96 xc:white +antialias \
  -fill '#e8eef8' -stroke '#c8d4e8' -draw 'circle 48,48 48,2' \
  -stroke none -fill '#d8e0f0' \
  -draw 'polygon 48,14 54,42 82,48 54,54 48,82 42,54 14,48 42,42' \
  -fill '#eef2fa' -draw 'polygon 48,30 51,45 66,48 51,51 48,66 45,51 30,48 45,45' \
  -fill '#b0bcd8' -draw 'polygon 48,14 54,42 48,48 42,42' \
  -type TrueColor BMP3:satelites.bmp
