# The waypoint drawing tests put their waypoints on the map view, which needs the
# datum and projection lists of the geodesy tests' helpers.
target_link_libraries(test_elements PRIVATE tarvolin_testenv_geodesy)
