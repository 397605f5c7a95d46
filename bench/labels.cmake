# cairo drawing text with FreeType (cairo-ft, of libcairo2-dev) is the reference of
# the label benchmark, found through pkg-config.
bench_pkg_reference(cairo-ft)
