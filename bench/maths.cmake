# Eigen's fixed-size types are the reference of the maths benchmark.
find_package(Eigen3 REQUIRED NO_MODULE)
target_link_libraries(bench_maths PRIVATE Eigen3::Eigen)
