#!/bin/sh
# Draws the mobile's internal pictures with ImageMagick, on magenta (the colour
# key: the bottom-right pixel): the error overlay (a red ring with a bar, drawn
# over the icon of a mobile without a fix) and the course-ahead collision mark
# (a red and yellow warning triangle with an exclamation mark).
set -e
cd "$(dirname "$0")"
convert -size 21x21 xc:'#ff00ff' +antialias -fill none -stroke '#e00000' -strokewidth 3 \
  -draw 'circle 10,10 10,2' -draw 'line 5,15 15,5' -type TrueColor BMP3:error.bmp
convert -size 27x26 xc:'#ff00ff' +antialias -fill '#ffd800' -stroke '#d00000' -strokewidth 3 \
  -draw 'polygon 13,3 24,22 2,22' -stroke none -fill black \
  -draw 'rectangle 12,9 14,16' -draw 'rectangle 12,18 14,20' -type TrueColor BMP3:colision.bmp
