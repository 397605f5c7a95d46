# cairo's image surface (RGB16_565, antialiasing off) is the reference of the
# polyline set drawing benchmark, found through pkg-config (libcairo2-dev).
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(CAIRO QUIET IMPORTED_TARGET cairo)
endif()
if(CAIRO_FOUND)
  list(APPEND bench_libs PkgConfig::CAIRO)
else()
  list(APPEND bench_missing cairo)
endif()
