# libX11 and its shared-memory extension read the private server's screen back.
bench_pkg_reference(x11)
bench_pkg_reference(xext)
