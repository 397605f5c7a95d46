# PROJ's C API (UTM) is the reference of the map view benchmark.
bench_reference(PROJ PROJ::proj CONFIG)
