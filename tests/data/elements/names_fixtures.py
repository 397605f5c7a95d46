#!/usr/bin/env python3
"""GPX and KML files with names in several scripts, written by Python's own XML
writer (xml.etree.ElementTree), an independent writer.

usage: names_fixtures.py OUT_DIR
         names_utf8.gpx    waypoints, a route and two tracks named in Cyrillic,
                           Greek, Chinese, accented Latin, an emoji, markup
                           characters (UTF-8)
         names_refs.gpx    the same declared US-ASCII: every other character
                           is a numeric character reference
         names_cp1251.gpx  Cyrillic names, declared windows-1251
         names_latin1.gpx  accented Latin names, declared ISO-8859-1
         names.kml         placemarks (points and a line) in a folder, UTF-8
"""
import sys
import xml.etree.ElementTree as ET

GPX = "http://www.topografix.com/GPX/1/1"
KML = "http://www.opengis.net/kml/2.2"

CYRILLIC = ["\u0416\u0451\u043b\u0442\u044b\u0439 \u043c\u043e\u0441\u0442",   # yellow bridge
            "\u041c\u043e\u0441\u043a\u0432\u0430 \u2116 7",                   # numero sign: 0xB9 in 1251
            "\u0429\u0443\u043a\u0438\u043d\u043e"]
GREEK = ["\u0395\u03bb\u03bb\u03ac\u03b4\u03b1", "\u0398\u03b5\u03c3\u03c3\u03b1\u03bb\u03bf\u03bd\u03af\u03ba\u03b7"]
CHINESE = ["\u5317\u4eac", "\u9752\u85cf\u9ad8\u539f"]
LATIN = ["Caf\u00e9 N\u00f6el", "\u00d1and\u00fa \u00bfd\u00f3nde?", "\u00c5lesund \u00e6\u00f8", "M\u00fcnchen \u00df"]
EMOJI = ["Cima \U0001F3D4", "\U0001F600"]
MARKUP = ["A & B <C> \"q\" 'p'"]


def gpx(wpts, rte, rtepts, trks):
    ET.register_namespace("", GPX)
    root = ET.Element("{%s}gpx" % GPX, {"version": "1.1", "creator": "ElementTree"})
    lat = 41.0
    for n in wpts:
        lat += 0.01
        w = ET.SubElement(root, "{%s}wpt" % GPX, {"lat": "%.6f" % lat, "lon": "2.150000"})
        ET.SubElement(w, "{%s}name" % GPX).text = n
    r = ET.SubElement(root, "{%s}rte" % GPX)
    ET.SubElement(r, "{%s}name" % GPX).text = rte
    for n in rtepts:
        lat += 0.01
        w = ET.SubElement(r, "{%s}rtept" % GPX, {"lat": "%.6f" % lat, "lon": "2.250000"})
        ET.SubElement(w, "{%s}name" % GPX).text = n
    for name in trks:
        t = ET.SubElement(root, "{%s}trk" % GPX)
        ET.SubElement(t, "{%s}name" % GPX).text = name
        seg = ET.SubElement(t, "{%s}trkseg" % GPX)
        for i in range(3):
            lat += 0.01
            ET.SubElement(seg, "{%s}trkpt" % GPX, {"lat": "%.6f" % lat, "lon": "2.350000"})
    return ET.ElementTree(root)


def kml(points, line):
    ET.register_namespace("", KML)
    root = ET.Element("{%s}kml" % KML)
    doc = ET.SubElement(root, "{%s}Document" % KML)
    ET.SubElement(doc, "{%s}name" % KML).text = GREEK[1]
    folder = ET.SubElement(doc, "{%s}Folder" % KML)
    ET.SubElement(folder, "{%s}name" % KML).text = CYRILLIC[2]
    lon = 2.0
    for n in points:
        lon += 0.01
        p = ET.SubElement(folder, "{%s}Placemark" % KML)
        ET.SubElement(p, "{%s}name" % KML).text = n
        pt = ET.SubElement(p, "{%s}Point" % KML)
        ET.SubElement(pt, "{%s}coordinates" % KML).text = "%.6f,41.500000,100" % lon
    p = ET.SubElement(folder, "{%s}Placemark" % KML)
    ET.SubElement(p, "{%s}name" % KML).text = line
    ls = ET.SubElement(p, "{%s}LineString" % KML)
    ET.SubElement(ls, "{%s}coordinates" % KML).text = "2.0,41.0,10 2.1,41.1,20 2.2,41.2,30"
    return ET.ElementTree(root)


def write(out):
    every = CYRILLIC + GREEK + CHINESE + LATIN + EMOJI + MARKUP
    # Track names become file names when a track is saved: no '/'.
    tracks = [CHINESE[0], GREEK[0] + " " + EMOJI[0]]
    whole = gpx(every, LATIN[0] + " " + CYRILLIC[0], GREEK + CHINESE + EMOJI, tracks)
    whole.write(out + "/names_utf8.gpx", encoding="UTF-8", xml_declaration=True)
    whole.write(out + "/names_refs.gpx", encoding="US-ASCII", xml_declaration=True)
    gpx(CYRILLIC, CYRILLIC[1], CYRILLIC[::-1], [CYRILLIC[0]]).write(
        out + "/names_cp1251.gpx", encoding="windows-1251", xml_declaration=True)
    gpx(LATIN, LATIN[1], LATIN[::-1], [LATIN[2]]).write(
        out + "/names_latin1.gpx", encoding="ISO-8859-1", xml_declaration=True)
    kml(CYRILLIC + GREEK + CHINESE + LATIN + EMOJI + MARKUP, GREEK[0]).write(
        out + "/names.kml", encoding="UTF-8", xml_declaration=True)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    write(sys.argv[1])
