# The geodesy tests' helpers: the datum list and PROJ's tools as references.
# The element tests' helpers: outside tools, scratch files, the test language file.
# The map view's set-up (projection list) for drawing tracks on the real view.
target_link_libraries(test_tracks PRIVATE tarvolin_testenv_elements tarvolin_testenv_geodesy)
