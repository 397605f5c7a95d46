# cairo is the reference of the track drawing benchmark, found as for the fill
# benchmark.
include(${CMAKE_CURRENT_LIST_DIR}/fills.cmake)
