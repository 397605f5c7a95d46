#!/usr/bin/env python3
"""Writes the small shapefiles of tests/data/vector/world/ with GDAL's ogr2ogr.

Usage: world_shapefiles.py [OUT_FOLDER]   (default: the folder "world" beside this script)

Each file is a handful of shapes written in degrees of WGS 84 below and
projected by ogr2ogr into the coordinate system of its row: points,
multipoints, lines and polygons west and east of Greenwich, north and south,
across the 180 degree meridian and around the world; with and without a
projection file; the projection file as GDAL's shapefile writer spells it
(ESRI's names: "GCS_ETRS_1989", "D_OSGB_1936") or rewritten in the OGC
spelling of "gdalsrsinfo -o wkt1" ("ETRS89", "Ordnance_Survey_of_Great_Britain_1936").
The places are made up for the tests (public domain); the tests read each
file against ogr2ogr's own reading of it.
"""
import csv
import os
import subprocess
import sys
import tempfile

# Antarctica's ring: along the coast from -180 to 180, down the 180 degree
# meridian to the pole, along the pole back to -180.
ANTARCTICA = ("POLYGON ((-180 -84.7, -150 -77, -120 -73.5, -90 -72.5, -60 -64, -30 -77, 0 -70, 30 -69, 60 -67, "
              "90 -66, 120 -66.5, 150 -69, 165 -76, 180 -84.7, 180 -90, -180 -90, -180 -84.7))")
COUNTRIES = [
    # Russia: the main part to 180, Chukotka's end from -180.
    "MULTIPOLYGON (((28 50, 60 50, 90 50, 130 43, 150 55, 180 65, 180 71, 140 73, 100 78, 60 70, 28 70, 28 50)), "
    "((-180 65, -172 64.5, -170 66, -180 69, -180 65)))",
    # Fiji: either side of 180.
    "MULTIPOLYGON (((177 -18.5, 180 -18.5, 180 -16, 177 -16, 177 -18.5)), ((-180 -17, -179.5 -17, -179.5 -16, -180 -16, "
    "-180 -17)))",
    "POLYGON ((-168 54, -141 60, -141 70, -156 71.5, -166 68, -168 54))",
    "POLYGON ((-141 60, -60 45, -55 52, -80 62, -95 72, -141 70, -141 60))",
    "POLYGON ((-125 48, -124 40, -117 32.5, -97 26, -81 25, -67 45, -95 49, -125 49, -125 48))",
    "POLYGON ((-73 -4, -50 0, -35 -7, -48 -28, -53 -34, -58 -20, -73 -10, -73 -4))",
    "POLYGON ((-17 15, -5 36, 10 37, 32 31, 43 12, 51 11, 40 -15, 20 -35, 12 -17, 9 4, -17 15))",
    "POLYGON ((-9 43, 3 43, 8 49, 2 51, -5 48, -9 43))",
    "POLYGON ((-73 78, -20 82, -20 70, -45 60, -55 68, -73 78))",
    "POLYGON ((74 37, 97 28, 90 22, 80 9, 72 20, 74 37))",
    "POLYGON ((75 40, 87 49, 120 53, 135 48, 122 31, 109 21, 98 24, 75 40))",
    "POLYGON ((114 -22, 129 -15, 142 -11, 153 -28, 145 -38, 130 -31, 115 -34, 114 -22))",
    "POLYGON ((172 -34.5, 178.5 -37.5, 174 -41.5, 167 -46, 172 -34.5))",
    "POLYGON ((130 31, 140 35, 142 45, 141 41, 130 33, 130 31))",
]

# name, EPSG code of the file's coordinates (None: degrees without .prj),
# spelling of the .prj ("esri" or "ogc"), geometries in WKT (degrees of WGS 84).
FILES = [
    # The smallest that failed: two points either side of 180 degrees.
    ("fiji_points", None, None, ["POINT (178.44 -18.14)", "POINT (-178.8 -18.9)"]),
    ("fiji_points_prj", 4326, "esri", ["POINT (178.44 -18.14)", "POINT (-178.8 -18.9)"]),
    ("world_cities", None, None, [
        "POINT (-157.86 21.31)", "POINT (-74.0 40.71)", "POINT (-0.13 51.51)", "POINT (139.69 35.69)",
        "POINT (151.21 -33.87)", "POINT (174.76 -36.85)", "POINT (-58.38 -34.6)", "POINT (28.05 -26.2)",
        "POINT (-171.77 -13.83)", "POINT (18.07 59.33)"]),
    ("bering_line", 4326, "esri", ["LINESTRING (170 50, 179 51, -179 52, -170 53)"]),
    ("aleutian_multipoint", None, None, ["MULTIPOINT (172 52, -176 51.8, 179 51.5)"]),
    # A line over 270 degrees of longitude, wider than a small view shows at its smallest scale.
    ("line_270_degrees", None, None, ["LINESTRING (-170 -10, -80 0, 10 10, 100 20)"]),
    # Two polygons, one either side of 180 degrees.
    ("polygons_either_side", 4326, "esri", [
        "POLYGON ((178.0 -17.5, 179.5 -17.5, 179.5 -16.5, 178.0 -16.5, 178.0 -17.5))",
        "POLYGON ((-179.5 -17.0, -178.5 -17.0, -178.5 -16.0, -179.5 -16.0, -179.5 -17.0))"]),
    # A ring whose sides jump from 179.8 to -179.9: on the plane of longitudes
    # and latitudes, as areas are read, a sliver round the world.
    ("taveuni_polygon_across", 4326, "ogc",
     ["POLYGON ((179.8 -16.9, -179.9 -16.9, -179.9 -16.7, 179.8 -16.7, 179.8 -16.9))"]),
    ("etrs89_points_esri", 4258, "esri", ["POINT (13.40 52.52)", "POINT (2.35 48.86)", "POINT (-3.70 40.42)"]),
    ("etrs89_points_ogc", 4258, "ogc", ["POINT (13.40 52.52)", "POINT (2.35 48.86)", "POINT (-3.70 40.42)"]),
    ("etrs89_utm30_esri", 25830, "esri", ["LINESTRING (-3.70 40.42, -3.60 40.50, -3.50 40.45)"]),
    ("etrs89_utm33_ogc", 25833, "ogc", ["MULTIPOINT (13.40 52.52, 14.0 52.0)"]),
    ("gda94_points_esri", 4283, "esri", ["POINT (151.21 -33.87)", "POINT (144.96 -37.81)"]),
    ("gda94_mga55_esri", 28355, "esri",
     ["POLYGON ((144.9 -37.9, 145.1 -37.9, 145.1 -37.7, 144.9 -37.7, 144.9 -37.9))"]),
    ("gda94_mga56_ogc", 28356, "ogc", ["LINESTRING (151.0 -33.9, 151.2 -33.8)"]),
    ("gda2020_points_esri", 7844, "esri", ["POINT (115.86 -31.95)", "POINT (153.03 -27.47)"]),
    ("gda2020_mga50_ogc", 7850, "ogc", ["POINT (115.86 -31.95)"]),
    ("nad83_points_esri", 4269, "esri", ["POINT (-77.04 38.91)", "POINT (-122.42 37.77)"]),
    ("nad83_points_ogc", 4269, "ogc", ["POINT (-77.04 38.91)", "POINT (-122.42 37.77)"]),
    ("nad83_utm17_esri", 26917, "esri", ["LINESTRING (-80.0 40.0, -79.5 40.3)"]),
    ("bng_lines_esri", 27700, "esri", ["LINESTRING (-0.13 51.51, -1.26 51.75, -2.59 51.45)"]),
    ("bng_polygon_ogc", 27700, "ogc",
     ["POLYGON ((-3.3 55.9, -3.1 55.9, -3.1 56.0, -3.3 56.0, -3.3 55.9))"]),
    ("ntf_lambert2e_esri", 27572, "esri", ["POINT (2.35 48.86)", "POINT (5.37 43.30)"]),
    ("ntf_lambert2e_ogc", 27572, "ogc", ["POINT (2.35 48.86)", "POINT (-1.55 47.22)"]),
    ("lambert93_esri", 2154, "esri", ["POINT (2.35 48.86)", "POINT (7.75 48.58)"]),
    ("lambert93_ogc", 2154, "ogc", ["LINESTRING (4.83 45.76, 5.72 45.19)"]),
    ("irish_grid_esri", 29902, "esri", ["POINT (-6.26 53.35)", "POINT (-8.47 51.90)"]),
    # The whole world: a coarse map of countries as world maps give them, the
    # shapes that reach the 180 degree meridian cut there (Russia and Fiji in
    # two parts), Antarctica from -180 to 180 down to the pole; and the same
    # map without Antarctica, whose places lie across 180 degrees.
    ("countries", 4326, "esri", [ANTARCTICA] + COUNTRIES),
    ("countries_without_antarctica", 4326, "esri", COUNTRIES),
    ("antarctica", 4326, "esri", [ANTARCTICA]),
    ("points_at_180_either_side", 4326, "esri", ["POINT (-180 0)", "POINT (180 5)"]),
    ("band_round_the_world", 4326, "esri", ["POLYGON ((-180 -10, 180 -10, 180 10, -180 10, -180 -10))"]),
    ("band_179_degrees_either_side", 4326, "esri", ["POLYGON ((-179 -10, 179 -10, 179 10, -179 10, -179 -10))"]),
    ("line_from_180_west_to_180_east", 4326, "esri", ["LINESTRING (-180 10, 0 15, 180 10)"]),
    # Round 340 degrees of longitude eastward, short of 180 at both ends.
    ("line_340_degrees", 4326, "esri", ["LINESTRING (-170 0, -60 5, 60 10, 170 15)"]),
    ("poles_and_origin", 4326, "esri", ["POINT (0 90)", "POINT (0 -90)", "POINT (0 0)"]),
    ("origin_and_10_degrees", 4326, "esri", ["POINT (0 0)", "POINT (10 10)"]),
    ("points_across_180_far_apart", 4326, "esri", ["POINT (-10 50)", "POINT (100 55)", "POINT (-170 60)"]),
    # 490 places over 24 degrees of longitude and 13 of latitude.
    ("places_24_degrees", None, None,
     ["POINT (%.4f %.4f)" % (-10 + 24 * (i % 35) / 34 + 0.01 * (i % 7), 36 + 13 * (i // 35) / 13) for i in range(490)]),
]


def run(*args):
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "world")
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for name, epsg, spelling, geometries in FILES:
            source = os.path.join(tmp, name + ".csv")
            with open(source, "w", newline="") as f:
                w = csv.writer(f)
                w.writerow(["WKT", "id"])
                for i, g in enumerate(geometries):
                    w.writerow([g, i])
            base = os.path.join(out, name)
            for ext in (".shp", ".shx", ".dbf", ".prj", ".cpg"):
                if os.path.exists(base + ext):
                    os.remove(base + ext)
            srs = ["-s_srs", "EPSG:4326", "-t_srs", "EPSG:%d" % epsg] if epsg else []
            # Across 180 degrees the shapes stay as written (no splitting).
            run("ogr2ogr", "-f", "ESRI Shapefile", "-lco", "ENCODING=", *srs, base + ".shp", source,
                "-oo", "GEOM_POSSIBLE_NAMES=WKT", "-oo", "KEEP_GEOM_COLUMNS=NO")
            if os.path.exists(base + ".cpg"):
                os.remove(base + ".cpg")
            if epsg is None:
                continue
            if spelling == "ogc":
                wkt = subprocess.run(["gdalsrsinfo", "--single-line", "-o", "wkt1", "EPSG:%d" % epsg], check=True,
                                     capture_output=True, text=True).stdout.strip()
                with open(base + ".prj", "w") as f:
                    f.write(wkt)


if __name__ == "__main__":
    main()
