# GDAL's C API (a tiled GeoTIFF with overviews) is the reference of the tiled
# map benchmark; zlib writes the container files it reads.
bench_reference(GDAL GDAL::GDAL)
bench_reference(ZLIB ZLIB::ZLIB)
