# giflib's DGifSlurp is the reference of the GIF decoding benchmark.
bench_reference(GIF GIF::GIF)
