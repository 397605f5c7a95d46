# shapelib's DBF reader (libshp-dev, found through pkg-config) is the reference
# of the attribute table benchmark.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(SHAPELIB QUIET IMPORTED_TARGET shapelib)
endif()
if(SHAPELIB_FOUND)
  list(APPEND bench_libs PkgConfig::SHAPELIB)
else()
  list(APPEND bench_missing shapelib)
endif()
