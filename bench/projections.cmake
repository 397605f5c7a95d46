# PROJ's C API (Lambert conformal conic) is the reference of the projection benchmark.
find_package(PROJ REQUIRED CONFIG)
target_link_libraries(bench_projections PRIVATE PROJ::proj)
