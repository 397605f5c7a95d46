# PROJ's geodesic routines are the reference of the live-fix benchmark.
bench_reference(PROJ PROJ::proj CONFIG)
