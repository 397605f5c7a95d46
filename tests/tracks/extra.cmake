# The geodesy tests' helpers: the datum list and PROJ's tools as references.
target_sources(test_tracks PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/geodesy/referencia.cpp)
# The element tests' helpers: outside tools, scratch files, the test language file.
target_sources(test_tracks PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/elements/elements_util.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/elements/idioma_prueba.cpp)
# The map view's set-up (projection list) for drawing tracks on the real view.
target_sources(test_tracks PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/geodesy/proyecciones_util.cpp)
