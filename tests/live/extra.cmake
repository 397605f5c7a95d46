# The element tests' helpers: outside tools, scratch files, the test language file.
target_sources(test_live PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/elements/elements_util.cpp
                                 ${CMAKE_CURRENT_SOURCE_DIR}/elements/idioma_prueba.cpp)
