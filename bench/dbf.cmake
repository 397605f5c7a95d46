# shapelib's DBF reader (libshp-dev, found through pkg-config) is the reference
# of the attribute table benchmark.
bench_pkg_reference(shapelib)
