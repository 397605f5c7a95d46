#include "tests/ui/dialogos_util.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "core/dstring.h"
#include "geodesy/datum.h"
#include "geodesy/lista_proyecciones.h"
#include "services/idioma.h"

namespace dlgtest {

namespace {

// The common button texts before and after the load.
std::vector<std::string> incorporados, cargados;

std::vector<std::string> Botones() {
  std::vector<std::string> out;
  for (int i = 0; i < TIdiomaWindows::kButtons; ++i) out.push_back(Idioma().Windows().Button(i).text.Text());
  return out;
}

void Pon_Botones(const std::vector<std::string>& textos) {
  for (size_t i = 0; i < textos.size(); ++i) Idioma().SetText("Windows", static_cast<int>(i), textos[i].c_str());
}

}  // namespace

void CargaEntorno() {
  static std::once_flag once;
  std::call_once(once, [] {
    incorporados = Botones();
    DString error;
    ASSERT_TRUE(Idioma().Configure(0, error)) << error.Text();
    cargados = Botones();
    ASSERT_TRUE(ListaDatums().Lee_Datums(error)) << error.Text();
    ListaProyecciones().Lee_Proyecciones_TM_Usuario();
  });
  Pon_Botones(cargados);
}

void Restaura_Botones() { Pon_Botones(incorporados); }

}  // namespace dlgtest
