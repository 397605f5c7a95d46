# The geodesy tests' helpers: the datum list and PROJ's tools as references.
target_sources(test_tracks PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/geodesy/referencia.cpp)
