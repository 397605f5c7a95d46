// A list form open in the main window while another program's request deletes
// or closes what it lists: the waypoint list (I|405) with N|, F|7 and the close
// of the waypoint files, the track list (I|702) with I|709, the route list
// (I|802) with I|806 and the maps list (I|303) with I|302; and the waypoint
// property sheet with N| and the close of the waypoint files. The request is
// answered inside the list's loop, as the window answers the request queue;
// the list then paints and is read whole, and must show the rows left (none
// of them read from a deleted element: the sanitizer build catches a read).
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <functional>
#include <string>
#include <vector>

#include "platform/list_view.h"
#include "tests/common/dialog_script.h"
#include "tests/common/test_env.h"
#include "tests/ui/ventana_principal_prueba.h"
#include "app/tabla_comandos.h"
#include "elements/balizas.h"
#include "platform/property_sheet.h"
#include "ui/form_lista.h"

namespace {

constexpr int kLista = 112;

// Every message box answered No: a changed file closes unsaved.
int No(uint32_t, const DString&, const DString&, unsigned) { return 7; }

// A GPX 1.1 file of two waypoints, a route of three points and a track of
// ten points.
std::string Gpx_Completo() {
  std::string t = "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
                  "xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
                  "<wpt lat=\"40.2\" lon=\"-105.2\"><name>Start</name></wpt>\n"
                  "<wpt lat=\"40.3\" lon=\"-105.25\"><name>End</name></wpt>\n"
                  "<rte><name>Ridge</name>\n";
  for (int i = 0; i < 3; ++i)
    t += "<rtept lat=\"40.2" + std::to_string(i) + "\" lon=\"-105.3\"><name>R" + std::to_string(i) + "</name></rtept>\n";
  t += "</rte>\n<trk><name>Walk</name><trkseg>\n";
  for (int i = 0; i < 10; ++i)
    t += "<trkpt lat=\"40.2" + std::to_string(i) + "\" lon=\"-105.2\"><time>2024-05-01T10:0" + std::to_string(i) +
         ":00Z</time></trkpt>\n";
  return t + "</trkseg></trk>\n</gpx>\n";
}

class ListasPeticiones : public uitest::VentanaPrincipalPrueba {
 protected:
  void SetUp() override {
    Instala_Manejador_Mensajes(No, 0);
    ASSERT_NO_FATAL_FAILURE(Crea_Ventana_Con_Peticiones());
  }
  void TearDown() override {
    if (principal_) Destruye_Ventana();
  }
  std::string Peticion(const std::string& texto) {
    bool termina = false;
    return interfaz_->Responde(texto, termina);
  }
};

// The first column of the list; every cell is read, as a repaint reads them.
std::vector<std::string> Filas(platform::Dialog& d) {
  std::vector<std::string> out;
  const auto* l = d.Control<platform::ListView>(TForm_Lista::kLista);
  for (int r = 0; r < l->ItemCount(); ++r) {
    for (int c = 1; c < l->ColumnCount(); ++c) l->ItemText(r, c);
    out.push_back(l->ItemText(r, 0));
  }
  return out;
}

struct Caso {
  const char* lista;
  const char* peticion;
  const char* respuesta;
  std::vector<std::string> antes, despues;  // the first column's rows; empty: the open maps
  bool termina;                             // the list ends: its file went
};

void PrintTo(const Caso& c, std::ostream* os) { *os << c.lista << " " << c.peticion; }

class ListaYPeticion : public ListasPeticiones, public ::testing::WithParamInterface<Caso> {};

INSTANTIATE_TEST_SUITE_P(
    Casos, ListaYPeticion,
    ::testing::Values(Caso{"I|405", "N|Start", "A|", {"Start", "End"}, {"End"}, false},
                      Caso{"I|405", "F|7,End", "G|ok", {"Start", "End"}, {"Start"}, false},
                      Caso{"I|405", "I|414", "A|", {"Start", "End"}, {}, true},
                      Caso{"I|702", "I|709", "A|", {"Walk"}, {}, false},
                      Caso{"I|802", "I|806", "A|", {"Ridge"}, {}, false},
                      Caso{"I|303", "I|302", "A|", {}, {}, false}));

TEST_P(ListaYPeticion, TheListKeepsTheRowsLeftAndReadsNoDeletedElement) {
  const Caso& c = GetParam();
  const std::string fichero = testenv::ScratchDir() + "listas_peticiones.gpx";
  std::ofstream(fichero) << Gpx_Completo();
  ASSERT_EQ(Peticion("D|" + fichero), "A|");
  Settle();
  bool abierta = false;
  guitest::DialogScript guion;
  guion.Act(
      kLista,
      [&](platform::Dialog& d) {
        abierta = true;
        const std::vector<std::string> antes = Filas(d);
        if (!c.antes.empty()) EXPECT_EQ(antes, c.antes);
        else EXPECT_FALSE(antes.empty());
        EXPECT_EQ(Peticion(c.peticion), c.respuesta);
        windows_.RunUntilIdle();  // the request's command, and the repaint
        if (c.termina) return;
        const std::vector<std::string> despues = Filas(d);
        if (c.antes.empty()) EXPECT_LT(despues.size(), antes.size());  // the placeholder map may stay
        else EXPECT_EQ(despues, c.despues);
        d.Press(platform::kIdCancel);
      },
      "", true);
  EXPECT_EQ(Peticion(c.lista), "A|");
  Settle();
  EXPECT_TRUE(abierta);
}

}  // namespace

namespace {

struct CasoHoja {
  const char* peticion;
  const char* respuesta;
};

void PrintTo(const CasoHoja& c, std::ostream* os) { *os << c.peticion; }

class HojaYPeticion : public ListasPeticiones, public ::testing::WithParamInterface<CasoHoja> {};

INSTANTIATE_TEST_SUITE_P(Casos, HojaYPeticion,
                         ::testing::Values(CasoHoja{"N|Hut", "A|"}, CasoHoja{"I|414", "A|"}));

// The waypoint's properties (451) open while the request deletes the waypoint
// or closes its file: the sheet ends, and its OK writes nothing. It wrote the
// sheet's fields into the deleted waypoint (sanitizer build: "object has
// invalid vptr" in the style page).
TEST_P(HojaYPeticion, TheSheetEndsAndWritesIntoNoDeletedWaypoint) {
  ASSERT_EQ(Peticion("M|Hut,,-116.995,36.403,120"), "A|");
  Settle();
  TBalizas* set = visor_->Retorna_Balizas_Actual();
  const int i = set->Busca_Baliza("Hut");
  ASSERT_GE(i, 0);
  guitest::DialogScript guion;
  bool abierta = false;
  guion.Act(platform::kPropertySheetId, [&](platform::Dialog& hoja) {
    abierta = true;
    EXPECT_EQ(Peticion(GetParam().peticion), GetParam().respuesta);
    windows_.RunUntilIdle();
    EXPECT_TRUE(hoja.Ended());
    hoja.Press(platform::kIdOk);
  });
  TLlamadaComando l;
  l.elemento = set->Retorna_Baliza(i);
  visor_->Ejecuta(451, l);
  Settle();
  EXPECT_TRUE(abierta);
  TBalizas* ahora = visor_->Retorna_Balizas_Actual();
  EXPECT_LT(ahora->Busca_Baliza("Hut"), 0);
}

}  // namespace
