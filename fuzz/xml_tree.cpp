// The XML tree reader, from memory, from a file and in small pieces: a tree or
// the same error text;
// a tree it made is written out and read back.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <string>

#include "elements/item_xml.h"
#include "elements/lector_xml.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  TLectorXML reader;
  TItemXML root;
  DString error;
  const bool read = reader.Lee_Memoria(reinterpret_cast<const char*>(data), size, root, error);
  if (!read && error.IsEmpty()) std::abort();
  const std::string path = fuzz::WriteInput("tree.xml", data, size);
  TItemXML from_file;
  DString file_error;
  if (reader.Lee_Fichero(DString(path.c_str()), from_file, file_error) != read) std::abort();
  // Pulled in small pieces, every token cut between pieces: the same answer.
  size_t at = 0;
  const TLectorXML::Origen pull = [&](char* buf, size_t n) -> long long {
    const size_t k = std::min({n, size_t{3}, size - at});
    if (k > 0) std::memcpy(buf, data + at, k);
    at += k;
    return static_cast<long long>(k);
  };
  TItemXML pieces;
  DString pieces_error;
  if (reader.Lee_Origen(pull, pieces, pieces_error) != read || (!read && !(pieces_error == error))) std::abort();
  if (!read) return 0;
  std::string text;
  TLectorXML::Escribe_Documento(root, text);
  TItemXML again;
  if (!reader.Lee_Memoria(text.data(), text.size(), again, error)) std::abort();
  return 0;
}
