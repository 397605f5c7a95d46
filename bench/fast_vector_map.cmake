# cairo strokes the same visible polylines as the reference of the fast
# vector map drawing, found as for the fill benchmark.
include(${CMAKE_CURRENT_LIST_DIR}/fills.cmake)
