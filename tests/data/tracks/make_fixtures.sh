#!/bin/sh
# Writes the track fixtures with gpsbabel, an independent writer, from the
# hand-written two_segments.gpx (two segments, one point without altitude):
#   gpsbabel_two_segments.plt   gpsbabel's OziExplorer track (feet, day numbers)
#   gpsbabel_two_segments.gpx   gpsbabel's GPX of the same track
# Run from anywhere; needs gpsbabel (Debian 12: 1.8.0).
set -eu
cd "$(dirname "$0")"
export GPSBABEL_FREEZE_TIME=y
gpsbabel -t -i gpx -f two_segments.gpx -o ozi -F gpsbabel_two_segments.plt
gpsbabel -t -i gpx -f two_segments.gpx -o gpx -F gpsbabel_two_segments.gpx
# The kilometre-point symbol of the drawing test: a yellow disc with a black
# ring on magenta (the colour key is the bottom-right pixel).
convert -size 11x11 xc:'#ff00ff' +antialias -fill '#ffd700' -stroke black -draw 'circle 5,5 5,1' \
  -type TrueColor BMP3:pk.bmp
