# The element tests' helpers: outside tools, scratch files, the test language file;
# the drawing tests put mobiles on the element tests' map view, which needs the
# datum and projection lists of the geodesy tests' helpers.
target_link_libraries(test_live PRIVATE tarvolin_testenv_elements tarvolin_testenv_geodesy)
# The real-time thread's capture test replays the receiver captures of the device tests.
target_sources(test_live PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/devices/capturas.cpp)
