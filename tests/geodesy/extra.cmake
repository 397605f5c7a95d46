# Eigen is the independent reference of the fitted transforms.
find_package(Eigen3 REQUIRED NO_MODULE)
target_link_libraries(test_geodesy PRIVATE Eigen3::Eigen)
