# PROJ's C API (UTM) is the reference of the map calibration benchmark.
bench_reference(PROJ PROJ::proj CONFIG)
