# The map view's tests load the datum and projection lists and compare with
# PROJ's command-line tools through the geodesy tests' helpers.
target_sources(test_graphics PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/geodesy/referencia.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geodesy/proyecciones_util.cpp)
