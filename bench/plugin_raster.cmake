# libjpeg-turbo and libpng are the references of the raster plug-in benchmark
# (and write its two images).
bench_reference(JPEG JPEG::JPEG)
bench_reference(PNG PNG::PNG)
