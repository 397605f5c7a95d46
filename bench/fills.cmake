# cairo's image surface (RGB16_565, antialiasing off) is the reference of the fill
# benchmark; without it the benchmark is left out.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(CAIRO QUIET IMPORTED_TARGET cairo)
endif()
if(CAIRO_FOUND)
  target_link_libraries(bench_fills PRIVATE PkgConfig::CAIRO)
else()
  message(STATUS "cairo not found (libcairo2-dev): bench_fills is left out")
  set(bench_skip ON)
endif()
