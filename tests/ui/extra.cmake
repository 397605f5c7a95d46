# Stand-ins for the external waypoint dialog library, each named as the program
# looks for it, in a folder of its own: one with both entries, one with neither.
set(test_dlldlg_dir ${CMAKE_CURRENT_BINARY_DIR}/test-dlldlg)
foreach(variant completa vacia)
  add_library(dlldlg_${variant} MODULE ${CMAKE_CURRENT_SOURCE_DIR}/ui/dlldlg/dlldlg_prueba.cpp)
  set_target_properties(dlldlg_${variant} PROPERTIES PREFIX "" OUTPUT_NAME dlldlg
                        LIBRARY_OUTPUT_DIRECTORY ${test_dlldlg_dir}/${variant} CXX_VISIBILITY_PRESET hidden)
  add_dependencies(test_ui dlldlg_${variant})
endforeach()
target_compile_definitions(dlldlg_vacia PRIVATE SIN_ENTRADAS)
target_compile_definitions(test_ui PRIVATE "TARVOLIN_TEST_DLLDLG_DIR=\"${test_dlldlg_dir}\"")
# The start-up tests load the program's own plug-ins from the build tree.
add_dependencies(test_ui TarvoPlugIn_Raster TarvoPlugIn_Shapefile)
target_compile_definitions(test_ui PRIVATE "TARVOLIN_PLUGIN_DIR=\"${PROJECT_BINARY_DIR}/plugins\"")
# PROJ's cs2cs, the reference of the coordinate entry, is run as the geodesy tests run it.
target_link_libraries(test_ui PRIVATE tarvolin_testenv_geodesy)
# The main window's tests build their bars from the shipped command files.
add_dependencies(test_ui tarvolin_command_files)
# The built program run in a private Xvfb (test_programa_xvfb.cpp), and another
# program of the user sending it requests.
add_dependencies(test_ui tarvolin cliente_api)
target_compile_definitions(test_ui PRIVATE "TARVOLIN_TEST_PROGRAMA=\"$<TARGET_FILE:tarvolin>\""
                                           "TARVOLIN_TEST_CLIENTE_API_PROGRAMA=\"$<TARGET_FILE:cliente_api>\"")
# The flight written into a pseudo-terminal that the program reads as its GPS
# (test_programa_xvfb.cpp): the pty pair and gpsbabel's NMEA of a real flight.
target_sources(test_ui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/live/thread_tiempo_real_util.cpp)
# The close a window manager sends, for the exit command with its questions.
target_sources(test_ui PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/platform/x_close.cpp)
