# The drawing tests put polylines on the map view, which needs the datum and
# projection lists of the geodesy tests' helpers.
target_link_libraries(test_vector PRIVATE tarvolin_testenv_geodesy)
# The element tests' language file ("<section> <n>" texts) for the data fields.
target_link_libraries(test_vector PRIVATE tarvolin_testenv_elements)
# The scripted test plug-ins, one shared object per variant, in one folder the
# tests copy them from. NOMBRE_PRUEBA is the version text of each; TIPOS_PRUEBA
# its default type list.
set(test_plugin_dir ${CMAKE_CURRENT_BINARY_DIR}/test-plugins)
set(test_plugin_types "1001|Test raster|tst|2|Test calibration|tcal|3|Test DEM|tdem|6|Test vector|tvec|7|Other thing|oth|8|Test track|ttrk|9|Test waypoints|twpt")
foreach(variant Bueno Segundo SinVersion SinInit SinTipos SinCierre Vectorial PuntoAPunto)
  add_library(TarvoPlugIn_${variant} MODULE ${CMAKE_CURRENT_SOURCE_DIR}/vector/plugins/scripted_plugin.cpp)
  set_target_properties(TarvoPlugIn_${variant} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${test_plugin_dir}
                        CXX_VISIBILITY_PRESET hidden)
  target_include_directories(TarvoPlugIn_${variant} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(TarvoPlugIn_${variant} PRIVATE "NOMBRE_PRUEBA=\"${variant}\"" "TIPOS_PRUEBA=\"${test_plugin_types}\"")
  add_dependencies(test_vector TarvoPlugIn_${variant})
endforeach()
target_compile_definitions(TarvoPlugIn_SinVersion PRIVATE SIN_VERSION)
target_compile_definitions(TarvoPlugIn_SinInit PRIVATE SIN_INIT)
target_compile_definitions(TarvoPlugIn_SinTipos PRIVATE SIN_TIPOS)
target_compile_definitions(TarvoPlugIn_SinCierre PRIVATE SIN_CIERRE)
# Takes layers when it writes a vector map.
target_compile_definitions(TarvoPlugIn_Vectorial PRIVATE CON_CAPAS)
# Delivers tracks point by point.
target_compile_definitions(TarvoPlugIn_PuntoAPunto PRIVATE CON_TRACK2)
# The program's own raster plug-in is tested from the build tree's plugins folder.
add_dependencies(test_vector TarvoPlugIn_Raster TarvoPlugIn_Shapefile)
target_compile_definitions(test_vector PRIVATE "TARVOLIN_TEST_PLUGIN_DIR=\"${test_plugin_dir}\""
                           "TARVOLIN_PLUGIN_DIR=\"${PROJECT_BINARY_DIR}/plugins\"")
# The map tests' helpers, for maps whose images a plug-in reads.
target_sources(test_vector PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/raster/mapas_util.cpp)
# Maps drawn through the map view against GDAL's warp.
target_sources(test_vector PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/raster/dibujo_util.cpp)
