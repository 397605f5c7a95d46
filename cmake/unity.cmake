# Unity (jumbo) builds: the C++ sources of a library or test program compiled a
# batch at a time, each batch one generated file that includes its sources. The
# sanitizer build spends most of its time on what every file repeats (headers,
# the same template instances compiled and instrumented again); a batch pays it
# once. ./test.sh turns it on (scripts/test_build.sh); the other builds compile
# file by file, which also checks that every file includes what it uses.
#
# By hand rather than CMake's UNITY_BUILD, whose generated files name the sources
# by absolute path and so keep a fresh clone from the compiler cache: here the
# batches name them relative to the source tree (found through its include
# directory), so a batch's text is the same in every clone.
set(TARVOLIN_UNITY_BATCH 0 CACHE STRING "Sources per unity batch (0: each file compiled alone)")
# GCC takes the sources a batch includes for headers and warns of every class
# a test derives from a fixture in an anonymous namespace.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND TARVOLIN_UNITY_BATCH GREATER 1)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-subobject-linkage>)
endif()

# Sources that compile alone: each has definitions of its own, a header that
# cannot share a file with the rest, or names local to it that another file of
# its folder also defines (fold or rename them to let it join a batch).
set(TARVOLIN_UNITY_ALONE
  platform/folders.cpp  # the build tree's paths
  platform/session_end.cpp  # X11's Display against ours
  tests/platform/x_close.cpp  # X11's Display and KeyCode against ours
  tests/platform/x_keymap.cpp  # the same
  # Names local to the file that another file of its folder defines too:
  tests/core/test_temps.cpp
  devices/garmin_protocolo.cpp
  devices/graviter.cpp
  devices/lectores_nmea.cpp
  devices/magellan.cpp
  devices/mlr.cpp
  devices/mlr_paquetes.cpp
  devices/protocolo_graviter.cpp
  devices/sentencia_nmea.cpp
  devices/sentencias_dispositivo.cpp
  devices/sirf.cpp
  devices/thread_comm.cpp
  elements/balizas_xml.cpp
  elements/elemento_gps.cpp
  elements/polilinea_coords.cpp
  elements/ruta_campos.cpp
  elements/ruta_ficheros.cpp
  elements/tipos_fichero.cpp
  geodesy/datum.cpp
  geodesy/lambert.cpp
  geodesy/proyeccion_tm.cpp
  geodesy/proyecciones_simples.cpp
  geodesy/puntos.cpp
  geodesy/rect_proy.cpp
  geodesy/tm_serie.cpp
  graphics/icon_ig.cpp
  graphics/map_view_window.cpp
  platform/serial.cpp
  platform/shared_library.cpp
  platform/socket.cpp
  raster/mapa_ozi.cpp
  services/rc5.cpp
  services/tcp.cpp
  tests/devices/test_sentencias_dispositivo.cpp
  tests/devices/test_thread_comm.cpp
  tests/devices/test_vista_satelites.cpp
  tests/raster/test_geoide.cpp
  tests/raster/test_relieve.cpp
  tracks/vol_gps.cpp
  live/movil_navegacion.cpp
  tests/live/test_movil_fijas.cpp
  tests/live/test_movil_navegacion.cpp
  tests/ui/test_file_list.cpp
  tests/ui/test_folder_tree.cpp
  ui/dialogo_color.cpp
  ui/dialogo_limites.cpp
  ui/dialogo_proyeccion.cpp
  ui/dialogo_tramo.cpp
  ui/visor_imagen.cpp
  vector/cjto_polilineas.cpp
  vector/dib_vect_dibujo.cpp
  vector/mapa_vectorial_fast.cpp
  vector/polilinea_campos.cpp
  vector/polilinea_dibujo.cpp
  vector/polilinea_geometria.cpp
  vector/zona_fichero.cpp
)

# tarvolin_unity(OUT NAME SOURCES...): OUT gets what NAME compiles in place of
# SOURCES: the batches and the sources that stay alone.
function(tarvolin_unity out name)
  set(srcs ${ARGN})
  if(TARVOLIN_UNITY_BATCH LESS 2)
    set(${out} ${srcs} PARENT_SCOPE)
    return()
  endif()
  set(alone "")
  set(batched "")
  foreach(src IN LISTS srcs)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
    if(NOT src MATCHES "\\.cpp$" OR rel IN_LIST TARVOLIN_UNITY_ALONE OR rel MATCHES "^\\.\\.")
      list(APPEND alone ${src})
    else()
      list(APPEND batched ${rel})
    endif()
  endforeach()
  list(SORT batched)
  list(LENGTH batched n)
  set(result ${alone})
  set(i 0)
  set(batch 0)
  set(text "")
  foreach(rel IN LISTS batched)
    string(APPEND text "#include \"${rel}\"\n")
    math(EXPR i "${i} + 1")
    math(EXPR full "${i} % ${TARVOLIN_UNITY_BATCH}")
    if(full EQUAL 0 OR i EQUAL n)
      set(file ${CMAKE_CURRENT_BINARY_DIR}/unity/${name}_${batch}.cpp)
      # Written only when its text changes, so a new configure rebuilds nothing.
      file(CONFIGURE OUTPUT ${file} CONTENT "// Generated: one unity batch of ${name}.\n${text}")
      list(APPEND result ${file})
      math(EXPR batch "${batch} + 1")
      set(text "")
    endif()
  endforeach()
  # The batched sources themselves are not the target's: marked as headers they
  # would be so in every target of the folder, and a helper source that another
  # test program compiles (tests/<layer>/extra.cmake) would go unbuilt there.
  set(${out} ${result} PARENT_SCOPE)
endfunction()
