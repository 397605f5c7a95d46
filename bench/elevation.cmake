# GDAL (its C API and DEM processing) is the reference of the elevation benchmark.
bench_reference(GDAL GDAL::GDAL)
