# libxml2's xmlReadMemory is the reference of the XML tree benchmark; without it
# only our side is timed.
find_package(LibXml2 QUIET)
if(LibXml2_FOUND)
  target_link_libraries(bench_xml PRIVATE LibXml2::LibXml2)
  target_compile_definitions(bench_xml PRIVATE TARVOLIN_HAVE_LIBXML2=1)
else()
  message(STATUS "libxml2 not found: bench_xml times only our reader")
endif()
