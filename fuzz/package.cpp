// Map packages: the index of any file named like a package, and every member
// it lists opened and read through the data file class.
#include <cstdint>

#include "fuzz/fuzz_util.h"
#include "services/fichero.h"
#include "services/paquete.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteInput("input.zmap", data, size);
  TFicheroQJX f;
  if (!f.Abre(path.c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary)) return 0;
  TArchivoMultipleRead package;
  if (!package.ReadIndex(f)) return 0;
  f.Close();
  for (const TMIndexFile& member : package.Index()) {
    DString member_path(path.c_str());
    member_path.Append("/");
    member_path.Append(member.name);
    TFicheroQJX m;
    if (!m.Abre(member_path.Text(), TFicheroQJX::kRead | TFicheroQJX::kBinary)) continue;
    std::string bytes;
    m.ReadAll(bytes);
  }
  return 0;
}
