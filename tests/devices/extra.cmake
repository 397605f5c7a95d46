# The datum list and language loading of the geodesy tests (shared helper).
target_link_libraries(test_devices PRIVATE tarvolin_testenv_geodesy)
