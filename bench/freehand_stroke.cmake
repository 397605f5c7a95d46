# GEOS's C API is the reference of the freehand stroke benchmark (libgeos-dev).
bench_reference(GEOS GEOS::geos_c CONFIG)
