// Field-list texts of the settings and the named-field lines of the data
// files: any text gives entries with sound ids, and a named field formats.
#include <cstdint>
#include <string>

#include "elements/campos.h"
#include "elements/valcampo.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = bytes.substr(0, bytes.find('\0'));
  TListaCampos list;
  Lee_Campos(list, text.c_str());
  for (int k = 0; k < list.Count(); ++k)
    if (list.At(k)->id < 0) std::abort();
  Expande_Grupos_Campos(list);
  DString back;
  Campos_a_Texto(list, back);
  // Each new name grows a program-wide table, so a long run registers a bounded number.
  const int id = Num_Campos_Registrados() < 20000 ? Registra_Campo_Texto(text.c_str()) : -1;
  if (id >= 0) {
    TValCampo value(123.4, "t");
    FormatFieldValue(id, value, false, true);
    DString name;
    Nombre_Campo(id, name);
  }
  return 0;
}
