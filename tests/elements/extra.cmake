# The waypoint drawing tests put their waypoints on the map view, which needs the
# datum and projection lists of the geodesy tests' helpers.
target_sources(test_elements PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/geodesy/referencia.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geodesy/proyecciones_util.cpp)
