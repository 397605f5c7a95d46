# The geodesy tests' helpers: the datum list and PROJ's tools as references.
target_sources(test_tracks PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/geodesy/referencia.cpp)
# Outside tools, scratch files and the language file of the element tests.
target_sources(test_tracks PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/elements/elements_util.cpp
                                   ${CMAKE_CURRENT_SOURCE_DIR}/elements/idioma_prueba.cpp)
