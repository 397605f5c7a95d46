# PROJ's command-line tools are the reference of the geoid grid (shared helper).
target_sources(test_raster PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/geodesy/referencia.cpp)
# The drawing tests place map views on projections given by their text form.
target_sources(test_raster PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/geodesy/proyecciones_util.cpp)
