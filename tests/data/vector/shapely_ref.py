#!/usr/bin/env python3
"""Geometry reference of the polyline tests, computed with shapely.

Usage: shapely_ref.py IN.json OUT.txt

IN holds a list of cases; each gives one line of OUT:
  {"que": "contiene", "partes": [[[x, y], ...], ...], "puntos": [[x, y], ...]}
      -> the net area (outer rings minus holes), then 1 or 0 per point
  {"que": "cercano", "linea": [[x, y], ...], "puntos": [[x, y], ...], "tolerancia": t}
      -> per point "v<i>" (a vertex), "s<i>" (inside a segment) or "-" (none)
  {"que": "recorte", "sujeto": [[[x, y], ...], ...], "recorte": [[x, y], ...], "op": 1|2|3}
      -> area, polygons and holes of subject minus / times / plus clip
Rings are closed or open; a ring inside another one is its hole (even-odd).
"""
import json
import math
import sys

from shapely.geometry import LineString, MultiPolygon, Point, Polygon
from shapely.ops import unary_union


def region(rings):
    """Even-odd region of rings: the symmetric difference of their polygons."""
    result = None
    for r in rings:
        p = Polygon(r).buffer(0)
        result = p if result is None else result.symmetric_difference(p)
    return result


def contiene(case):
    g = region(case["partes"])
    return " ".join([repr(g.area)] + ["1" if g.contains(Point(p)) else "0" for p in case["puntos"]])


def cercano(case):
    line = case["linea"]
    tol = case["tolerancia"]
    vertices = [Point(v) for v in line]
    segments = [LineString([line[i], line[i + 1]]) for i in range(len(line) - 1)]
    out = []
    for q in case["puntos"]:
        pq = Point(q)
        dv, iv = math.inf, -1
        for i, v in enumerate(vertices):
            d = pq.distance(v)
            if d < dv:
                dv, iv = d, i
        ds, is_ = math.inf, -1
        for i, seg in enumerate(segments):
            if seg.length == 0.0:
                continue
            t = seg.project(pq, normalized=True)
            if 0.0 < t < 1.0:
                d = pq.distance(seg)
                if d < ds:
                    ds, is_ = d, i
        best = min(dv, ds)
        if best >= tol:
            out.append("-")
        elif ds < dv:
            out.append("s%d" % is_)
        else:
            out.append("v%d" % iv)
    return " ".join(out)


def recorte(case):
    s = region(case["sujeto"])
    c = region([case["recorte"]])
    op = case["op"]
    r = s.difference(c) if op == 1 else s.intersection(c) if op == 2 else unary_union([s, c])
    polys = [r] if isinstance(r, Polygon) else list(getattr(r, "geoms", []))
    polys = [p for p in polys if isinstance(p, Polygon) and not p.is_empty]
    return "%r %d %d" % (r.area, len(polys), sum(len(p.interiors) for p in polys))


def main():
    with open(sys.argv[1]) as f:
        cases = json.load(f)
    out = []
    for case in cases:
        out.append({"contiene": contiene, "cercano": cercano, "recorte": recorte}[case["que"]](case))
    with open(sys.argv[2], "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
