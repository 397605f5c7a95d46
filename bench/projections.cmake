# PROJ's C API (Lambert conformal conic) is the reference of the projection benchmark.
bench_reference(PROJ PROJ::proj CONFIG)
