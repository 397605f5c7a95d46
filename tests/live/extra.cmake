# The drawing tests put mobiles on the map view of the element tests, which needs
# the datum and projection lists of the geodesy tests' helpers and the element
# tests' environment (datums, English texts).
target_sources(test_live PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/geodesy/referencia.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geodesy/proyecciones_util.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/elements/elements_util.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/elements/idioma_prueba.cpp)
