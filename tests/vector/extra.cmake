# The drawing tests put polylines on the map view, which needs the datum and
# projection lists of the geodesy tests' helpers.
target_sources(test_vector PRIVATE
  ${CMAKE_CURRENT_SOURCE_DIR}/geodesy/referencia.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/geodesy/proyecciones_util.cpp)
# The element tests' language file ("<section> <n>" texts) for the data fields.
target_sources(test_vector PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/elements/idioma_prueba.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/elements/elements_util.cpp)
