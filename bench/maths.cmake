# Eigen's fixed-size types are the reference of the maths benchmark.
bench_reference(Eigen3 Eigen3::Eigen NO_MODULE)
