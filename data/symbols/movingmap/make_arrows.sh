#!/bin/sh
# Draws the mobiles' icons with ImageMagick, pointing up (north), on magenta (the
# colour key: the bottom-right pixel): "arrow.bmp", the icon of an empty icon
# name, a dark arrowhead; "A1_red.bmp", the default of the own GPS, a red one.
set -e
cd "$(dirname "$0")"
arrow() {
  convert -size 24x24 xc:'#ff00ff' +antialias -fill "$1" -stroke "$2" -strokewidth 1 \
    -draw 'polygon 11,1 21,21 11,15 1,21' -type TrueColor BMP3:"$3"
}
arrow '#303030' black arrow.bmp
arrow '#e02020' '#600000' A1_red.bmp
