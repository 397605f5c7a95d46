# Eigen is the independent reference of the matrix tests.
find_package(Eigen3 REQUIRED NO_MODULE)
target_link_libraries(test_core PRIVATE Eigen3::Eigen)
