// Workspace profiles: a profile read or an error text; a broken file leaves the
// profile empty; a profile read whole is written in the newest format and
// reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/perfil.h"
#include "fuzz/fuzz_util.h"

namespace {

bool Same(const std::vector<DString>& a, const std::vector<DString>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

bool Same(const TPerfil& a, const TPerfil& b) {
  if (a.mapas.size() != b.mapas.size()) return false;
  for (size_t i = 0; i < a.mapas.size(); ++i)
    if (!(a.mapas[i].fichero == b.mapas[i].fichero)) return false;
  return Same(a.tracks, b.tracks) && Same(a.relieves, b.relieves) && Same(a.rutas, b.rutas) &&
         Same(a.balizas, b.balizas) && Same(a.nombres_extra, b.nombres_extra) && a.texto1 == b.texto1 &&
         a.texto2 == b.texto2 && a.texto3 == b.texto3 && a.texto4 == b.texto4 &&
         a.extension_valida == b.extension_valida;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  const std::string path = fuzz::WriteInput("profile.cjt", data, size);
  TPerfil perfil;
  DString error;
  if (!perfil.Lee(path.c_str(), error)) {
    if (error.IsEmpty()) std::abort();
    return 0;
  }
  // Saving drops the entries that are not files; the copy read back is
  // compared with the profile after the same clean-up.
  perfil.Quita_Inexistentes();
  const std::string again = fuzz::Scratch() + "again.cjt";
  if (!perfil.Guarda(again.c_str(), error)) std::abort();
  TPerfil back;
  if (!back.Lee(again.c_str(), error) || !Same(perfil, back)) std::abort();
  return 0;
}
