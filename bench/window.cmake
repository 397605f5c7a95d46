# libjpeg-turbo and libpng write the large map the window benchmark opens (the
# raster plug-in benchmark's image, shared).
bench_reference(JPEG JPEG::JPEG)
bench_reference(PNG PNG::PNG)
