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
#include <map>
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
#include "elements/ruta.h"
#include "tracks/vol_gps.h"
#include "platform/property_sheet.h"
#include "services/config.h"
#include "ui/form_lista.h"

namespace {

constexpr int kLista = 112;

// Every message box answered No: a changed file closes unsaved.
int No(uint32_t, const DString&, const DString&, unsigned) { return 7; }
int Si(uint32_t, const DString&, const DString&, unsigned) { return 6; }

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
  // The GPX of every kind, opened as another program opens it (D|).
  void Abre_Gpx(const std::string& nombre) {
    const std::string fichero = testenv::ScratchDir() + nombre;
    std::ofstream(fichero) << Gpx_Completo();
    ASSERT_EQ(Peticion("D|" + fichero), "A|");
    Settle();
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
  ASSERT_NO_FATAL_FAILURE(Abre_Gpx("listas_peticiones.gpx"));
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

namespace {

// A dialog that shows a route, a track, a map or a mobile, open while another
// program's request closes it (a mobile goes with the fleet when everything
// closes); `anidado` is a dialog opened from it (0: none) where the
// request comes instead, as a user typing a new name meets it.
struct CasoDialogo {
  const char* nombre;
  int comando;     // the element's command that opens the dialog
  char elemento;   // 'r' the route, 't' the track, 'm' the map, 'v' a mobile
  int dialogo;
  int anidado;
  const char* peticion;
};

void PrintTo(const CasoDialogo& c, std::ostream* os) { *os << c.nombre << " " << c.peticion; }

constexpr int kListaCampos = 1045, kCampoAnchoRuta = 1205;

// A double tap on the row of field `campo` in the field editor: its value is edited.
void Doble_Toque(platform::Dialog& d, int campo) {
  platform::ListViewNotify n;
  n.header = {d.Item(kListaCampos), kListaCampos, platform::kNotifyDoubleClick};
  n.row = d.Control<platform::ListView>(kListaCampos)->FindParam(campo);
  ASSERT_GE(n.row, 0);
  d.Windows().Send(d.Handle(), platform::kMsgNotify, kListaCampos, reinterpret_cast<intptr_t>(&n));
}

class DialogoYPeticion : public ListasPeticiones, public ::testing::WithParamInterface<CasoDialogo> {};

INSTANTIATE_TEST_SUITE_P(
    Casos, DialogoYPeticion,
    ::testing::Values(CasoDialogo{"RouteProperties", 851, 'r', 143, 0, "I|806"},
                      CasoDialogo{"RouteWidthTyped", 851, 'r', 143, 125, "I|806"},
                      CasoDialogo{"TrackProperties", 751, 't', 143, 0, "I|709"},
                      CasoDialogo{"MapProperties", 354, 'm', 143, 0, "I|302"},
                      CasoDialogo{"TrackGraph", 755, 't', 130, 0, "I|709"},
                      CasoDialogo{"TrackSegment", 767, 't', 165, 0, "I|709"},
                      CasoDialogo{"RouteEditingList", 871, 'r', 112, 0, "I|806"},
                      CasoDialogo{"MapShift", 365, 'm', 159, 0, "I|302"},
                      CasoDialogo{"MobileProperties", 282, 'v', 143, 0, "I|503"}),
    [](const ::testing::TestParamInfo<CasoDialogo>& i) { return std::string(i.param.nombre); });

// The dialog ends as on Cancel when its element goes, and what the user does
// in it afterwards (a repaint, a typed value, OK) reads and writes nothing
// deleted (the sanitizer build catches either); the other kinds of element
// stay open.
TEST_P(DialogoYPeticion, TheDialogEndsAndTouchesNoClosedElement) {
  const CasoDialogo& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Abre_Gpx("dialogo_peticion.gpx"));
  ASSERT_EQ(visor_->Coleccion_Rutas.Num_Rutas(), 1);
  ASSERT_EQ(visor_->Tracks_Abiertos().size(), 1u);
  ASSERT_GE(visor_->Coleccion_Mapas.Num_Mapas(), 1);
  TVolGPS* track = visor_->Tracks_Abiertos().front();
  TLlamadaComando l;
  l.elemento = c.elemento == 'r' ? static_cast<TElementoGPS*>(visor_->Coleccion_Rutas.Ruta(0))
               : c.elemento == 't' ? static_cast<TElementoGPS*>(track)
                                   : static_cast<TElementoGPS*>(visor_->Coleccion_Mapas.Mapa(0));
  // A receiver's mobile; the user agrees to stop the receivers when the close asks.
  if (c.elemento == 'v') {
    l.elemento = visor_->Flota.Retorna_Movil(visor_->Flota.Anyade_Movil(1, "Rover")).get();
    Instala_Manejador_Mensajes(Si, 0);
  }
  if (c.elemento == 't') {
    // The segment's dialog takes the track point under the last tap.
    visor_->Zoom_Elemento(track, 0);
    Settle();
    ASSERT_TRUE(visor_->vista.WorldToScreen(track->puntos[1].posicion, visor_->ultimo_toque));
  }
  const size_t balizas = static_cast<size_t>(visor_->Retorna_Balizas_Actual()->Num_Balizas());
  // The request, then a repaint of the dialog as a window moved over it does.
  const auto peticion = [&](platform::Dialog& d) {
    EXPECT_EQ(Peticion(c.peticion), "A|");
    windows_.RunUntilIdle();
    windows_.Invalidate(d.Handle());
    windows_.RunUntilIdle();
  };
  guitest::DialogScript guion;
  bool visto = false;
  guion.Act(c.dialogo, [&](platform::Dialog& d) {
    visto = true;
    if (c.anidado == 0) peticion(d);
    else Doble_Toque(d, kCampoAnchoRuta);
    EXPECT_TRUE(d.Ended());
    if (c.dialogo == 165) d.SetItemText(1042, "Renamed");
    if (c.dialogo == 159) d.SetItemText(1046, "25");
    d.Press(platform::kIdOk);
  });
  if (c.anidado != 0)
    guion.Act(c.anidado, [&](platform::Dialog& d) {
      peticion(d);
      d.SetItemText(1038, "3");
      d.Press(platform::kIdOk);
    });
  visor_->Ejecuta(c.comando, l);
  Settle();
  EXPECT_TRUE(visto);
  if (c.elemento == 'v') {
    EXPECT_EQ(visor_->Flota.Num_Moviles(), 0);
    return;
  }
  // Only the kind the request closed went.
  EXPECT_EQ(visor_->Coleccion_Rutas.Num_Rutas(), c.elemento == 'r' ? 0 : 1);
  EXPECT_EQ(visor_->Tracks_Abiertos().size(), c.elemento == 't' ? 0u : 1u);
  EXPECT_EQ(static_cast<size_t>(visor_->Retorna_Balizas_Actual()->Num_Balizas()), balizas);
}

}  // namespace

namespace {

// A track's save question open (Close all, I|709, or the track's own Close,
// 750) while another program's Close all comes: that one's question is
// answered No and it closes every track, the one asked about too. The first
// close then goes on with the tracks it took before its question: it read the
// closed ones (sanitizer build: a deleted track's vptr; the program under its
// receivers died there), and now passes over them, and saves the one asked
// about when the answer is Yes.
struct CasoPregunta {
  const char* nombre;
  const char* peticion;  // empty: the track's own Close, from its menu
  int respuesta;         // to the first question
};

void PrintTo(const CasoPregunta& c, std::ostream* os) { *os << c.nombre; }

class PreguntaYCierre : public ListasPeticiones, public ::testing::WithParamInterface<CasoPregunta> {
 protected:
  static inline PreguntaYCierre* en_curso_ = nullptr;
  static inline int preguntas_ = 0;
  // The message boxes: the first one answers another program's Close all
  // inside it, as the box's loop answers the request queue.
  static int Caja(uint32_t, const DString&, const DString&, unsigned) {
    if (++preguntas_ > 1) return 7;
    EXPECT_EQ(en_curso_->Peticion("I|709"), "A|");
    en_curso_->windows_.RunUntilIdle();
    return en_curso_->GetParam().respuesta;
  }
};

INSTANTIATE_TEST_SUITE_P(Casos, PreguntaYCierre,
                         ::testing::Values(CasoPregunta{"CloseAllAnsweredNo", "I|709", 7},
                                           CasoPregunta{"TrackCloseAnsweredYes", "", 6}),
                         [](const ::testing::TestParamInfo<CasoPregunta>& i) { return std::string(i.param.nombre); });

TEST_P(PreguntaYCierre, TheCloseGoesOnPastTracksClosedWhileItAsked) {
  const CasoPregunta& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Abre_Gpx("pregunta_uno.gpx"));
  ASSERT_NO_FATAL_FAILURE(Abre_Gpx("pregunta_dos.gpx"));
  ASSERT_EQ(visor_->Tracks_Abiertos().size(), 2u);
  TVolGPS* cambiado = visor_->Tracks_Abiertos().front();
  cambiado->Marca_Modificado();
  en_curso_ = this;
  preguntas_ = 0;
  Instala_Manejador_Mensajes(Caja, 0);
  // Yes saves the track of a file of several kinds under a name the save
  // browser proposes: OK.
  guitest::DialogScript guion;
  if (c.respuesta == 6) guion.Act(156, [](platform::Dialog& d) { d.Press(platform::kIdOk); });
  if (c.peticion[0] != '\0') {
    EXPECT_EQ(Peticion(c.peticion), "A|");
  } else {
    TLlamadaComando l;
    l.elemento = cambiado;
    visor_->Ejecuta(750, l);
  }
  Settle();
  en_curso_ = nullptr;
  // Asked once by each close; every track went with the second one.
  EXPECT_EQ(preguntas_, 2);
  EXPECT_TRUE(visor_->Tracks_Abiertos().empty());
  if (c.respuesta == 6) {
    // Under the free name the browser proposed beside its file, whole.
    std::ifstream f(testenv::ScratchDir() + "pregunta_uno-1.gpx");
    const std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_NE(texto.find("<trk>"), std::string::npos) << texto;
    EXPECT_NE(texto.find("2024-05-01T10:09:00Z"), std::string::npos) << texto;
  }
}

}  // namespace

namespace {

// A route edited on the map (850: each tap adds a waypoint after the current
// one) while another program's request closes the routes: the editing ends as
// the end of editing (805) ends it, and the next tap makes nothing.
TEST_F(ListasPeticiones, EditingARouteOnTheMapEndsWhenTheRouteIsClosed) {
  ASSERT_NO_FATAL_FAILURE(Abre_Gpx("edicion_peticion.gpx"));
  ASSERT_EQ(visor_->Coleccion_Rutas.Num_Rutas(), 1);
  TLlamadaComando l;
  l.elemento = visor_->Coleccion_Rutas.Ruta(0);
  visor_->Ejecuta(850, l);
  Settle();
  ASSERT_TRUE(visor_->Editando_Puntos());
  const int balizas = visor_->Retorna_Balizas_Actual()->Num_Balizas();
  EXPECT_EQ(Peticion("I|806"), "A|");
  Settle();
  EXPECT_FALSE(visor_->Editando_Puntos());
  const platform::Rect mapa = windows_.ClientRect(principal_->Mapa().Ventana());
  const platform::Point p =
      windows_.ClientToScreen(principal_->Mapa().Ventana(), {mapa.Width() / 2, mapa.Height() / 2});
  windows_.InjectStylus(platform::InputKind::kStylusDown, p.x, p.y);
  windows_.InjectStylus(platform::InputKind::kStylusUp, p.x, p.y);
  Settle();
  EXPECT_EQ(visor_->Coleccion_Rutas.Num_Rutas(), 0);
  EXPECT_EQ(visor_->Retorna_Balizas_Actual()->Num_Balizas(), balizas);
  EXPECT_EQ(visor_->Tracks_Abiertos().size(), 1u);
}

}  // namespace

namespace {

// Another program's command runs where its menu runs it, or is refused: an id
// the catalogue holds without an operation here (a menu of another edition, a
// dialog this program lacks) is answered as an unknown one, never taken to do
// nothing; one the main window runs itself (the panels) does what its key does.
TEST_F(ListasPeticiones, ACommandIsTakenOnlyWhereTheProgramHasItsOperation) {
  for (const char* id : {"103", "253", "2501"})
    EXPECT_EQ(Peticion(std::string("I|") + id), std::string("G|Error:No command ") + id + " in this program");
  const bool paneles = Config().WinPolivalenteVisible.Value();
  EXPECT_EQ(Peticion("I|223"), "A|");
  Settle();
  EXPECT_NE(Config().WinPolivalenteVisible.Value(), paneles);
  EXPECT_EQ(Peticion("I|223"), "A|");
  Settle();
  EXPECT_EQ(Config().WinPolivalenteVisible.Value(), paneles);
}

}  // namespace

namespace {

// The track list's Date column dates a track by its points' times; a track
// whose points carry none (drawn, or converted from a route) has an empty date,
// not "Invalid times" cut by the column.
TEST_F(ListasPeticiones, TheTrackListDatesOnlyTracksWhosePointsHaveTimes) {
  const std::string fichero = testenv::ScratchDir() + "sin_horas.gpx";
  std::ofstream(fichero) << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
                            "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><name>Drawn</name><trkseg>\n"
                            "<trkpt lat=\"46.43\" lon=\"13.75\"><ele>2000</ele></trkpt>\n"
                            "<trkpt lat=\"46.44\" lon=\"13.76\"><ele>2100</ele></trkpt>\n"
                            "<trkpt lat=\"46.45\" lon=\"13.77\"><ele>2200</ele></trkpt>\n"
                            "</trkseg></trk>\n</gpx>\n";
  ASSERT_EQ(Peticion("D|" + fichero), "A|");
  ASSERT_NO_FATAL_FAILURE(Abre_Gpx("con_horas.gpx"));
  std::map<std::string, std::string> fechas;
  guitest::DialogScript guion;
  guion.Act(kLista, [&](platform::Dialog& d) {
    const auto* l = d.Control<platform::ListView>(TForm_Lista::kLista);
    for (int r = 0; r < l->ItemCount(); ++r) fechas[l->ItemText(r, 0)] = l->ItemText(r, 1);
    d.Press(platform::kIdCancel);
  });
  EXPECT_EQ(Peticion("I|702"), "A|");
  Settle();
  guion.Verify();
  ASSERT_EQ(fechas.size(), 2u);
  EXPECT_EQ(fechas["Drawn"], "");
  EXPECT_NE(fechas["Walk"], "");
  EXPECT_EQ(fechas["Walk"].find("Invalid"), std::string::npos);
}

}  // namespace
