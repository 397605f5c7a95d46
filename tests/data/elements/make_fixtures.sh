#!/bin/sh
# Writes the waypoint fixtures of the element tests with gpsbabel, an independent
# writer: waypoints_source.gpx (hand-written: entities, accents, ';' in comments,
# GPX symbol names, a waypoint without altitude) converted to
#   gpsbabel_wpt.gpx          gpsbabel's GPX
#   gpsbabel_wpt_nodecl.gpx   the same without its declaration line
#   gpsbabel_wpt_doctype.gpx  the same with a comment and a DOCTYPE before the root
#   gpsbabel_wpt.wpt          gpsbabel's OziExplorer waypoint file (altitudes in feet,
#                             names in Windows-1252)
# and waypoints_cyrillic.gpx and waypoints_world.gpx (hand-written) to
#   gpsbabel_wpt_1251.wpt     OziExplorer waypoints in Windows-1251
#   gpsbabel_wpt_utf8.wpt     OziExplorer waypoints in UTF-8
# Run from anywhere; needs gpsbabel (Debian 12: 1.8.0).
set -eu
cd "$(dirname "$0")"
export GPSBABEL_FREEZE_TIME=y
gpsbabel -i gpx -f waypoints_source.gpx -o gpx -F gpsbabel_wpt.gpx
gpsbabel -i gpx -f waypoints_source.gpx -o ozi -F gpsbabel_wpt.wpt
# OziExplorer waypoint files in other encodings: Cyrillic names in Windows-1251, and
# names in several scripts in UTF-8.
gpsbabel -i gpx -f waypoints_cyrillic.gpx -o ozi,codec=windows-1251 -F gpsbabel_wpt_1251.wpt
gpsbabel -i gpx -f waypoints_world.gpx -o ozi,codec=UTF-8 -F gpsbabel_wpt_utf8.wpt
sed 1d gpsbabel_wpt.gpx > gpsbabel_wpt_nodecl.gpx
{
  head -n 1 gpsbabel_wpt.gpx
  printf '%s\n' '<!-- written by gpsbabel; see make_fixtures.sh -->' \
    '<!DOCTYPE gpx [ <!ENTITY note "x > y"> ]>'
  sed 1d gpsbabel_wpt.gpx
} > gpsbabel_wpt_doctype.gpx
# Routes: route_source.gpx (hand-written GPX 1.0, two routes whose waypoints are
# not in name order) written by gpsbabel as GPX 1.1 rte elements.
gpsbabel -r -i gpx -f route_source.gpx -o gpx,gpxver=1.1 -F gpsbabel_rte.gpx
