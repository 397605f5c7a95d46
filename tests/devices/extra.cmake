# The datum list and language loading of the geodesy tests (shared helper).
target_sources(test_devices PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/geodesy/referencia.cpp)
