# The tests read the command files the program ships.
add_dependencies(test_app tarvolin_command_files)
# The data model's tests load the datum and projection lists and the test
# language file through the element and geodesy tests' helpers.
target_link_libraries(test_app PRIVATE tarvolin_testenv_elements tarvolin_testenv_geodesy)
# The data model's source switch and device commands talk to a receiver on a
# pseudo-terminal, as the device tests do (an NMEA receiver, a Magellan one, a
# Garmin one).
target_sources(test_app PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/devices/transferencia.cpp
                                ${CMAKE_CURRENT_SOURCE_DIR}/devices/instrumentos.cpp
                                ${CMAKE_CURRENT_SOURCE_DIR}/devices/garmin_fixture.cpp
                                ${CMAKE_CURRENT_SOURCE_DIR}/devices/capturas.cpp)
# The viewer's tests feed fixes through the live tests' helpers (fixes, scripted
# real-time sources).
target_sources(test_app PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/live/movil_util.cpp
                                ${CMAKE_CURRENT_SOURCE_DIR}/live/thread_tiempo_real_util.cpp)
# Another program of the user that sends requests over the program's queues.
add_executable(cliente_api ${CMAKE_CURRENT_SOURCE_DIR}/app/cliente_api.c)
add_dependencies(test_app cliente_api)
target_compile_definitions(test_app PRIVATE "TARVOLIN_TEST_CLIENTE_API=\"$<TARGET_FILE:cliente_api>\"")
