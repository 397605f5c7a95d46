# cairo's image surface (RGB16_565, antialiasing off) is the reference of the fill
# benchmark, found through pkg-config (libcairo2-dev).
bench_pkg_reference(cairo)
