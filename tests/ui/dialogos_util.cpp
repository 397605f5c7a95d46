#include "tests/ui/dialogos_util.h"

#include <gtest/gtest.h>

#include <mutex>

#include "core/dstring.h"
#include "geodesy/datum.h"
#include "geodesy/lista_proyecciones.h"
#include "services/idioma.h"

namespace dlgtest {

void CargaEntorno() {
  static std::once_flag once;
  std::call_once(once, [] {
    DString error;
    ASSERT_TRUE(Idioma().Configure(0, error)) << error.Text();
    ASSERT_TRUE(ListaDatums().Lee_Datums(error)) << error.Text();
    ListaProyecciones().Lee_Proyecciones_TM_Usuario();
  });
}

}  // namespace dlgtest
