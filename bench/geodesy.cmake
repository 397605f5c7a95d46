# PROJ's C API (transverse Mercator, +approx) is the reference of the geodesy benchmark.
find_package(PROJ REQUIRED CONFIG)
target_link_libraries(bench_geodesy PRIVATE PROJ::proj)
