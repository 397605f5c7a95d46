// The list forms' commands run through the handheld viewer's command table, as
// the map's menus run them: a new route from the route list is the menu's new
// route, and the route editor's insert and moves are the table's operations on
// the selected waypoint (the route itself while none is selected).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/creacion_balizas.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/ruta.h"
#include "platform/list_view.h"
#include "tests/common/dialog_script.h"
#include "tests/ui/dialogos_util.h"
#include "tests/ui/visor_con_dialogos.h"
#include "ui/dialogos_edicion_ventana.h"
#include "ui/form_lista.h"

namespace {

using platform::Dialog;
using platform::ListView;

constexpr int kDialogoLista = 112;
constexpr int kListaRutas = 802;      // Routes > List of routes
constexpr int kNuevaRuta = 803;
constexpr int kEditaRutaLista = 871;  // a route's menu: edit its waypoints in a list

class ListasComandos : public uitest::VisorConDialogos {
 protected:
  ListasComandos() { visor_.creacion = &creacion_; }
  ~ListasComandos() override { visor_.creacion = nullptr; }

  TRuta& Ruta(std::initializer_list<const char*> nombres) { return dlgtest::Ruta_Con(visor_.Coleccion_Rutas, nombres); }
  static std::vector<std::string> Nombres(const TBalizas& set) {
    std::vector<std::string> out;
    for (int i = 0; i < set.Num_Balizas(); ++i) out.push_back(set.Retorna_Baliza(i)->nombre.Text());
    return out;
  }
  static std::vector<std::string> Filas(Dialog& d) {
    std::vector<std::string> out;
    const ListView* l = d.Control<ListView>(TForm_Lista::kLista);
    for (int i = 0; i < l->ItemCount(); ++i) out.push_back(l->ItemText(i, 0));
    return out;
  }
  static void Elige(Dialog& d, int fila) { d.Control<ListView>(TForm_Lista::kLista)->Select(fila); }
  static int Elegida(Dialog& d) { return d.Control<ListView>(TForm_Lista::kLista)->SelectedRow(); }

  // What a new route leaves: the routes it added, whether the newest is the
  // edited element, the edit mode and the newest route's waypoints.
  struct TRastro {
    int nuevas;
    bool editada;
    int modo;
    int balizas;
    bool operator==(const TRastro&) const = default;
  };
  TRastro Rastro(int antes) {
    const int n = visor_.Coleccion_Rutas.Num_Rutas();
    TRuta* ultima = n > 0 ? visor_.Coleccion_Rutas.Ruta(n - 1) : nullptr;
    return {n - antes, ultima != nullptr && visor_.elemento_actual == ultima, visor_.modo_edicion,
            ultima != nullptr ? ultima->Num_Balizas() : -1};
  }

  TDialogosEdicionVentana edicion_{visor_, dialogos_};
  TCreacionBalizas creacion_{visor_, edicion_};
};

// 803 chosen in the route list's menu does what the Routes menu's 803 does:
// a new empty route joins the collection and is edited on the map at once
// (the list shows it, selected). The list used to open an editor of its own
// and keep the route only when that was accepted.
TEST_F(ListasComandos, ANewRouteFromTheRouteListIsTheMenusNewRoute) {
  Ruta({"A"});
  ASSERT_TRUE(visor_.Ejecuta_Comando(kNuevaRuta, 0, DString()));
  const TRastro menu = Rastro(1);
  EXPECT_EQ(menu, (TRastro{1, true, 4, 0}));

  visor_.elemento_actual = nullptr;
  visor_.modo_edicion = 0;
  guitest::DialogScript guion;
  guion.Act(kDialogoLista, [&](Dialog& d) {
    ASSERT_EQ(Filas(d).size(), 2u);
    d.Command(kNuevaRuta);
    EXPECT_EQ(Filas(d).size(), 3u);
    EXPECT_EQ(Elegida(d), 2) << "the new route's row";
    d.Press(platform::kIdCancel);
  });
  ASSERT_TRUE(visor_.Ejecuta_Comando(kListaRutas, 0, DString()));
  guion.Verify();
  EXPECT_EQ(Rastro(2), menu);
}

// The route editor's commands are the table's operations on the selected
// waypoint: 857 and 858 swap it with its neighbour (nothing at an end), the
// selection following the waypoint; 804 inserts a copy of a waypoint chosen
// from the current file in its place, or at the end without a selection.
TEST_F(ListasComandos, TheRouteEditorsCommandsAreTheTablesOperations) {
  TRuta& ruta = Ruta({"A", "B", "C"});
  TBalizas* fichero = visor_.Retorna_Balizas_Actual();
  for (const char* n : {"W1", "W2"}) {
    auto* b = new TBaliza(fichero);
    b->nombre = n;
    fichero->Anyade_Baliza(b);
  }
  guitest::DialogScript guion;
  guion.Act(kDialogoLista, [&](Dialog& d) {
    struct Caso {
      int fila, comando;
      std::vector<std::string> orden;
      int elegida;
    } casos[] = {
        {0, 857, {"A", "B", "C"}, 0},  // the first up: unchanged
        {2, 858, {"A", "B", "C"}, 2},  // the last down: the same
        {1, 857, {"B", "A", "C"}, 0},  // the selection follows the waypoint
        {1, 858, {"B", "C", "A"}, 2},
        {-1, 857, {"B", "C", "A"}, -1},  // no selection: no change
        {1, 804, {"B", "W2", "C", "A"}, 1},  // the chosen copy in the selected place
        {-1, 804, {"B", "W2", "C", "A", "W1"}, 4},  // no selection: at the end
    };
    for (const Caso& c : casos) {
      Elige(d, c.fila);
      d.Command(c.comando);
      EXPECT_EQ(Nombres(ruta), c.orden) << c.fila << " " << c.comando;
      EXPECT_EQ(Filas(d), c.orden);
      EXPECT_EQ(Elegida(d), c.elegida) << c.fila << " " << c.comando;
    }
    d.Press(platform::kIdOk);
  });
  // The waypoint choosers of the two inserts.
  for (int fila : {1, 0})
    guion.Act(kDialogoLista, [fila](Dialog& d) {
      Elige(d, fila);
      d.Press(platform::kIdOk);
    });
  EXPECT_EQ(visor_.Accion_Elemento(kEditaRutaLista, &ruta, 0), 1);
  guion.Verify();
  EXPECT_EQ(Nombres(*fichero), (std::vector<std::string>{"W1", "W2"})) << "copies, the file unchanged";
  EXPECT_NE(ruta.Retorna_Baliza(1), fichero->Retorna_Baliza(1));
}

}  // namespace
