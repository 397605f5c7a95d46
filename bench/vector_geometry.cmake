# GEOS's C API (prepared geometry, STR tree) is the reference of the polyline
# geometry benchmark (libgeos-dev).
bench_reference(GEOS GEOS::geos_c CONFIG)
