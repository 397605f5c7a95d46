// A command that acts on an element, given none through the map window's menu
// (Go to with no waypoint): nothing runs, and the program's log says that it
// had no element, not that the command has no handler; an id without a row
// still says that.
#include <gtest/gtest.h>

#include <string>

#include "services/registra.h"
#include "tests/common/test_env.h"
#include "tests/ui/ventana_principal_prueba.h"

namespace {

class ComandoSinElemento : public uitest::VentanaPrincipalPrueba {
 protected:
  void TearDown() override {
    if (principal_) Destruye_Ventana();
  }
};

TEST_F(ComandoSinElemento, TheLogSaysTheCommandHadNoElement) {
  ASSERT_NO_FATAL_FAILURE(Crea_Ventana_Con_Peticiones());
  const std::string log = ProgramLog().Path().Text();
  struct Caso {
    int id;
    const char* linea;
  } casos[] = {{453, "Command 453 acts on an element and none was given"}, {99999, "Command 99999 has no handler yet"}};
  for (const Caso& c : casos) {
    visor_->elemento_actual = visor_->elemento_seleccionado = nullptr;
    const size_t antes = testenv::FileText(log).size();
    EXPECT_FALSE(principal_->Mapa().Comando_Menu(c.id)) << c.id;
    Settle();
    const std::string nuevo = testenv::FileText(log).substr(antes);
    EXPECT_NE(nuevo.find(c.linea), std::string::npos) << nuevo;
  }
}

}  // namespace
