# libxml2's xmlReadMemory is the reference of the XML tree benchmark.
bench_reference(LibXml2 LibXml2::LibXml2)
