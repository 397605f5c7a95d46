// The XML tree reader, from memory and from a file: a tree or an error text;
// a tree it made is written out and read back.
#include <cstdint>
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
  if (!read) return 0;
  std::string text;
  TLectorXML::Escribe_Documento(root, text);
  TItemXML again;
  if (!reader.Lee_Memoria(text.data(), text.size(), again, error)) std::abort();
  return 0;
}
