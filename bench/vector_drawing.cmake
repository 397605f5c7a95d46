# cairo is the reference of the polyline set drawing benchmark, found as for the
# fill benchmark.
include(${CMAKE_CURRENT_LIST_DIR}/fills.cmake)
