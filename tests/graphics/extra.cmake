# The map view's tests load the datum and projection lists and compare with
# PROJ's command-line tools through the geodesy tests' helpers.
target_link_libraries(test_graphics PRIVATE tarvolin_testenv_geodesy)
