// Command definition files: a list or an error text, and a refused file leaves
// the list as it was; a list read whole is written in the newest format and
// reads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/command_files.h"
#include "fuzz/fuzz_util.h"

namespace {

bool Same(const TVectorComandas& a, const TVectorComandas& b) {
  if (a.Count() != b.Count()) return false;
  for (int i = 0; i < a.Count(); ++i) {
    const TComanda& x = *a.At(i);
    const TComanda& y = *b.At(i);
    if (x.id != y.id || x.parametro != y.parametro || !(x.texto == y.texto) ||
        !(x.texto_parametro == y.texto_parametro) || x.seleccionado != y.seleccionado ||
        x.valor_extra != y.valor_extra || !(x.texto_extra == y.texto_extra) ||
        (x.submenu == nullptr) != (y.submenu == nullptr) || (x.submenu && !Same(*x.submenu, *y.submenu)))
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  const std::string path = fuzz::WriteInput("commands.qvp", data, size);
  TVectorComandas list;
  list.Anyade_Comando(506, true, "kept");
  DString error;
  if (!Lee_Comandas(list, path.c_str(), error)) {
    if (error.IsEmpty() || list.Count() != 1 || list.At(0)->id != 506) std::abort();
    return 0;
  }
  const std::string again = fuzz::Scratch() + "again.qvp";
  if (!Guarda_Comandas(list, again.c_str(), kCommandFileFormat, error)) std::abort();
  TVectorComandas back;
  if (!Lee_Comandas(back, again.c_str(), error) || !Same(list, back) ||
      back.version_programa != list.version_programa)
    std::abort();
  return 0;
}
