# PROJ's command-line tools are the reference of the geoid grid (shared helper).
# The drawing tests place map views on projections given by their text form.
target_link_libraries(test_raster PRIVATE tarvolin_testenv_geodesy)
# The tile cache's reports are checked against the element tests' language file.
target_link_libraries(test_raster PRIVATE tarvolin_testenv_elements)
