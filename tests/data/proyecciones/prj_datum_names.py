#!/usr/bin/env python3
"""Writes prj_datum_names.tsv beside this script with PROJ's projinfo.

Usage: prj_datum_names.py [DATUMS_CSV]   (default: the source tree's data/datums.csv)

For every row of the datum list whose source names an EPSG transformation
("EPSG:1195"), the geographic system that transformation starts from, and
that system's projection file text as ESRI writes it (WKT1_ESRI) and as
GDAL writes it (WKT1_GDAL): one line of row name, EPSG code of the system,
ESRI text and OGC text, separated by tabs.
"""
import csv
import json
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def projinfo(obj, form):
    return subprocess.run(["projinfo", "-q", "--single-line", "-o", form, obj], check=True, capture_output=True,
                          text=True).stdout.strip()


def main():
    source = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "..", "data", "datums.csv")
    with open(source) as f:
        rows = list(csv.reader(line for line in f if not line.startswith("#")))
    with open(os.path.join(HERE, "prj_datum_names.tsv"), "w") as out:
        for row in rows:
            code = re.search(r"EPSG:(\d+)", row[-1])
            if not code:
                continue
            operation = json.loads(projinfo("urn:ogc:def:coordinateOperation:EPSG::" + code.group(1), "PROJJSON"))
            crs = operation.get("source_crs", {}).get("id", {}).get("code")
            if crs is None:
                continue
            system = "EPSG:%d" % crs
            out.write("\t".join([row[0], str(crs), projinfo(system, "WKT1_ESRI"), projinfo(system, "WKT1_GDAL")]) + "\n")


if __name__ == "__main__":
    main()
