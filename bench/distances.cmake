# PROJ's geodesic routines are the reference of the distance benchmark.
find_package(PROJ REQUIRED CONFIG)
target_link_libraries(bench_distances PRIVATE PROJ::proj)
