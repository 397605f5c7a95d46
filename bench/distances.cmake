# PROJ's geodesic routines are the reference of the distance benchmark.
bench_reference(PROJ PROJ::proj CONFIG)
