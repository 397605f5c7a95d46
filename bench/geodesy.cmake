# PROJ's C API (transverse Mercator, +approx) is the reference of the geodesy benchmark.
bench_reference(PROJ PROJ::proj CONFIG)
