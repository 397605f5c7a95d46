// The application data model: real files opened by path against gpsbabel's
// reading of them, the extent, the current waypoint file, the hit test under a
// tap, the application fields, the waypoint requests of other programs, and an
// element kept alive for a worker the progress dialog gave up on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/datos_tarvolin.h"
#include "app/retencion_elementos.h"
#include "core/report.h"
#include "elements/valcampo.h"
#include "geodesy/rect_proy.h"
#include "live/proceso_lento.h"
#include "services/config.h"
#include "tests/app/modelo_prueba.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/elements/elements_util.h"
#include "tests/geodesy/proyecciones_util.h"
#include "tests/graphics/map_view_util.h"

namespace {

using Modelo = ModeloPrueba;

// The fields stand in the order name, latitude, longitude, in degrees, so {"A", 45, 3} is latitude
// 45, longitude 3. The requests of other programs further down give the longitude first.
struct Punto {
  std::string nombre;
  double lat, lon;
};

// The points of one kind ("wpt", "rtept", "trkpt") of a GPX file gpsbabel
// wrote (its own layout: attributes lat then lon, a name as first child).
std::vector<Punto> Puntos_Gpx(const std::string& texto, const std::string& tag) {
  std::vector<Punto> puntos;
  // The pattern runs up to the opening quote of the latitude, so the number starts at at +
  // abre.size().
  const std::string abre = "<" + tag + " lat=\"";
  for (size_t at = texto.find(abre); at != std::string::npos; at = texto.find(abre, at + 1)) {
    // std::stod stops at the closing quote. The 32 characters only bound the piece copied, and
    // substr cuts it shorter at the end of the text.
    Punto p{"", std::stod(texto.substr(at + abre.size(), 32)), 0.0};
    const size_t lon = texto.find("lon=\"", at);
    p.lon = std::stod(texto.substr(lon + 5, 32));
    const size_t fin = texto.find('>', lon);
    // A tag closed with "/>" has no body and leaves the name empty. Without this check the search
    // for the closing tag would run on into a later point and take its name.
    if (texto[fin - 1] != '/') {
      const size_t cierre = texto.find("</" + tag + ">", fin);
      const std::string cuerpo = texto.substr(fin, cierre - fin);
      const size_t n = cuerpo.find("<name>");
      // The 6 is the length of "<name>". In the body "><name>A</name>" n is 1 and the closing tag
      // is at 8, so 8 - 1 - 6 = 1 character is taken, "A". The name keeps its XML escapes.
      if (n != std::string::npos) p.nombre = cuerpo.substr(n + 6, cuerpo.find("</name>", n) - n - 6);
    }
    puntos.push_back(p);
  }
  return puntos;
}

// gpsbabel's reading of a file, written as GPX at test time.
std::string Gpsbabel_Gpx(const std::string& formato, const std::string& opcion, const std::string& path) {
  const std::string out = testenv::ScratchDir() + "model_ref.gpx";
  // Every call writes to the same scratch file. Removing it first keeps a failed run from passing
  // off the previous call's points as its own.
  std::remove(out.c_str());
  const std::string orden =
      "gpsbabel " + opcion + " -i " + formato + " -f '" + path + "' -o gpx -F '" + out + "' 2>/dev/null";
  // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
  // that returns a string. After a failure the file is read all the same.
  EXPECT_EQ(std::system(orden.c_str()), 0) << orden;
  return testenv::FileText(out);
}

// Escapes a name the way it stands in the GPX text, since Puntos_Gpx does not undo the escapes:
// "R&B" becomes "R&amp;B" on both sides of the comparison. Quotes are left as they are.
std::string Xml(const DString& s) {
  std::string t;
  for (const char* c = s.Text(); *c; ++c) {
    if (*c == '&') t += "&amp;";
    else if (*c == '<') t += "&lt;";
    else if (*c == '>') t += "&gt;";
    else t += *c;
  }
  return t;
}

// An RTE file of the program's own with the points given, written by the route.
std::string Ruta_Rte(const std::vector<Punto>& puntos, const char* nombre) {
  TRuta ruta;
  for (const Punto& p : puntos) {
    auto* b = new TBaliza(&ruta);
    b->nombre = p.nombre.c_str();
    b->posicion.lat = p.lat;
    b->posicion.lon = p.lon;
    ruta.Anyade_Baliza(b);
  }
  const std::string path = testenv::ScratchDir() + nombre;
  DString error;
  EXPECT_TRUE(ruta.Guarda_Como(path.c_str(), error, nullptr)) << error.Text();
  return path;
}

// Collects the reports of each test in a string and sets the default radius to zero for as long as
// the test runs. Tests that go through a table of files or settings make a model per row instead
// of using the member.
class ModeloTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Prepara_Modelo();
    // A waypoint's proximity radius widens the extent; without it the extent is
    // the box of the positions.
    Config().Radio_Default_Balizas_Ruta.Set(0);
    // The sink keeps a bare pointer to informes, a member of this fixture, so TearDown has to
    // uninstall it before the fixture is destroyed.
    ReportSink::Install(Anota_Informe, &informes);
  }
  void TearDown() override {
    ReportSink::Install(nullptr, nullptr);
    // The setting outlives the fixture, so the tests that follow in the same process get 400.0
    // back.
    Config().Radio_Default_Balizas_Ruta.Set(400.0);
  }
  // Failed loads are reported, not shown: the test keeps them to print.
  static int Anota_Informe(void* contexto, int, const char* texto, int) {
    *static_cast<std::string*>(contexto) += std::string(texto) + "\n";
    return 0;
  }
  std::string informes;
  // Constructed together with the fixture, which means before SetUp has run.
  Modelo modelo;
};

// Compares point by point, in order. The tolerance of 1e-6 degrees is about 0.1 m of latitude.
// Names are compared only when a list is given, and that list must then be as long as the
// positions; tracks pass an empty one.
void Compara(const std::vector<Punto>& ref, const std::vector<TPuntoCoord>& nuestras,
             const std::vector<std::string>& nombres, const std::string& que) {
  // The loop below indexes both lists with the same i, so a difference in size has to end the
  // function here. Only this function returns: the calling test goes on to its next check.
  ASSERT_EQ(nuestras.size(), ref.size()) << que;
  for (size_t i = 0; i < ref.size(); ++i) {
    EXPECT_NEAR(nuestras[i].lat, ref[i].lat, 1e-6) << que << " " << i;
    EXPECT_NEAR(nuestras[i].lon, ref[i].lon, 1e-6) << que << " " << i;
    if (!nombres.empty()) EXPECT_EQ(nombres[i], ref[i].nombre) << que << " " << i;
  }
}

void Compara_Extension(Modelo& modelo, const std::vector<Punto>& ref, const std::string& que) {
  TRectProy caja;
  modelo.Calcula_Limites(caja, false);
  TLimitesGrados g;
  caja.Limites(g);
  // The limits start inverted and beyond any degree value, so the first point sets all four. For
  // longitudes 3.0 and 3.1 the result is west 3.0 and east 3.1. These are plain minima and maxima,
  // which fits only points that do not straddle the 180 degree meridian.
  double oeste = 1e9, este = -1e9, sur = 1e9, norte = -1e9;
  for (const Punto& p : ref) {
    oeste = std::min(oeste, p.lon), este = std::max(este, p.lon);
    sur = std::min(sur, p.lat), norte = std::max(norte, p.lat);
  }
  EXPECT_NEAR(g.oeste, oeste, 1e-6) << que;
  EXPECT_NEAR(g.este, este, 1e-6) << que;
  EXPECT_NEAR(g.sur, sur, 1e-6) << que;
  EXPECT_NEAR(g.norte, norte, 1e-6) << que;
}

TEST_F(ModeloTest, WaypointFilesOpenByPathAsGpsbabelReadsThem) {
  REQUIRE_SHARED_TESTDATA();
  if (!testenv::HaveTool("gpsbabel")) MISSING_REFERENCE() << "gpsbabel not installed";
  const std::string dir = testenv::SharedTestdata();
  struct Caso {
    const char* fichero;
    const char* formato;
  } casos[] = {{"gpsbabel/ozi.wpt", "ozi"}, {"xcsoar/waypoints_ozi.wpt", "ozi"}, {"gpsbabel/kml-points.kml", "kml"},
               {"gpsbabel/basecamp.gpx", "gpx"}};
  for (const Caso& c : casos) {
    // A new model for each file: the extent then covers this file's points alone, and no file
    // opened earlier can be the current one.
    Modelo m;
    TBalizas* set = m.Abre_Balizas((dir + c.fichero).c_str());
    ASSERT_NE(set, nullptr) << c.fichero << informes;
    const auto ref = Puntos_Gpx(Gpsbabel_Gpx(c.formato, "-w", dir + c.fichero), "wpt");
    std::vector<TPuntoCoord> nuestras;
    std::vector<std::string> nombres;
    for (int i = 0; i < set->Num_Balizas(); ++i) {
      nuestras.push_back(set->Retorna_Baliza(i)->posicion);
      nombres.push_back(Xml(set->Retorna_Baliza(i)->nombre));
    }
    Compara(ref, nuestras, nombres, c.fichero);
    Compara_Extension(m, ref, c.fichero);
    EXPECT_EQ(m.Retorna_Balizas_Actual(), set) << c.fichero;
  }
}

TEST_F(ModeloTest, RoutesAndTracksOpenByPathAsGpsbabelReadsThem) {
  REQUIRE_SHARED_TESTDATA();
  if (!testenv::HaveTool("gpsbabel")) MISSING_REFERENCE() << "gpsbabel not installed";
  const std::string dir = testenv::SharedTestdata();
  {
    // The route reader knows the program's own RTE files only: the route of
    // route.gpx, as gpsbabel reads it, goes into one.
    const auto ref = Puntos_Gpx(Gpsbabel_Gpx("gpx", "-r", dir + "gpsbabel/route/route.gpx"), "rtept");
    // An empty reference would make the comparisons below pass without checking a single point.
    ASSERT_GT(ref.size(), 2u);
    const std::string path = Ruta_Rte(ref, "model_route.rte");
    Modelo m;
    TRuta* ruta = m.Abre_Ruta(path.c_str());
    ASSERT_NE(ruta, nullptr) << informes;
    std::vector<TPuntoCoord> nuestras;
    std::vector<std::string> nombres;
    for (int i = 0; i < ruta->Num_Balizas(); ++i) {
      nuestras.push_back(ruta->Retorna_Baliza(i)->posicion);
      nombres.push_back(Xml(ruta->Retorna_Baliza(i)->nombre));
    }
    // The points have been through the program's writer and its reader by now, so this checks the
    // round trip against the points gpsbabel gave.
    Compara(ref, nuestras, nombres, path);
    Compara_Extension(m, ref, path);
  }
  struct Caso {
    const char* fichero;
    const char* formato;
  } casos[] = {{"gpsbabel/track/20070813_short.plt", "ozi"}, {"gpsbabel/track/92GV66G1.igc", "igc"},
               {"xcsoar/9crx3101.igc", "igc"}, {"xcsoar/01lz1hq1.igc", "igc"}};
  for (const Caso& c : casos) {
    Modelo m;
    TVolGPS* track = m.Abre_Track((dir + c.fichero).c_str());
    ASSERT_NE(track, nullptr) << c.fichero;
    // gpsbabel gives a flight twice (GNSS and pressure altitudes): the first track.
    std::string gpx = Gpsbabel_Gpx(c.formato, "-t", dir + c.fichero);
    // Cuts the text at the end of the first track, so the points of a second one are not counted.
    // Were there no closing tag, find would give npos and substr would keep the whole text.
    gpx = gpx.substr(0, gpx.find("</trk>"));
    const auto ref = Puntos_Gpx(gpx, "trkpt");
    std::vector<TPuntoCoord> nuestras;
    for (int i = 0; i < track->puntos.Count(); ++i) nuestras.push_back(track->puntos.At(i)->posicion);
    Compara(ref, nuestras, {}, c.fichero);
    Compara_Extension(m, ref, c.fichero);
    // Opening the same path again must hand back the track already open, not a second copy of it.
    EXPECT_EQ(m.Abre_Track((dir + c.fichero).c_str()), track) << c.fichero;
    EXPECT_EQ(m.Coleccion_Tracks.Num_Tracks(), 1);
  }
}

TEST_F(ModeloTest, RouteOpenedAgainInOtherCaseIsTheOpenOne) {
  const std::string copia = Ruta_Rte({{"A", 45.0, 3.0}, {"B", 45.1, 3.1}}, "ModelRoute.rte");
  TRuta* ruta = modelo.Abre_Ruta(copia.c_str());
  ASSERT_NE(ruta, nullptr) << informes;
  // Counted after the first opening, so the check below shows that finding the route already open
  // causes no further update.
  const int antes = modelo.actualizaciones;
  // The test writes no file under this spelling. The route is found by comparing paths without
  // regard to case.
  const std::string otra = testenv::ScratchDir() + "MODELROUTE.RTE";
  EXPECT_EQ(modelo.Abre_Ruta(otra.c_str()), ruta);
  EXPECT_EQ(modelo.Coleccion_Rutas.Num_Rutas(), 1);
  EXPECT_EQ(modelo.actualizaciones, antes);
  EXPECT_EQ(modelo.Abre_Ruta("/nonexistent/route.rte"), nullptr);
  EXPECT_EQ(modelo.Coleccion_Rutas.Num_Rutas(), 1);
}

// Builds a named waypoint file in memory; nothing is read from disk. The set belongs to the caller
// until a model accepts it through Anyade_Balizas.
TBalizas* Set_Con(const char* fichero, std::initializer_list<Punto> puntos) {
  auto* set = new TBalizas;
  set->Pon_Nombre(fichero);
  for (const Punto& p : puntos) {
    auto* b = new TBaliza(set);
    b->nombre = p.nombre.c_str();
    b->posicion.lat = p.lat;
    b->posicion.lon = p.lon;
    set->Anyade_Baliza(b);
  }
  return set;
}

// A supply folder with a mains adapter and a battery, as the kernel shows them.
std::string Energia(const std::string& nombre, bool red, int porcentaje) {
  const std::string dir = testenv::ScratchDir() + "model_power_" + nombre + "/";
  auto escribe = [](const std::string& path, const std::string& texto) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream truncates the old file and closes at the end of the statement, so the
    // text is complete before the model reads it.
    std::ofstream(path) << texto << "\n";
  };
  escribe(dir + "AC/type", "Mains");
  escribe(dir + "AC/online", red ? "1" : "0");
  escribe(dir + "BAT0/type", "Battery");
  escribe(dir + "BAT0/capacity", std::to_string(porcentaje));
  return dir;
}

// The edge cases of the model, one row each.
TEST_F(ModeloTest, CurrentWaypointFileIsNeverMissing) {
  // In an empty model the call itself creates a file and adds it to the collection. The second
  // call returns that same file and creates no other.
  TBalizas* nuevo = modelo.Retorna_Balizas_Actual();
  ASSERT_NE(nuevo, nullptr);
  EXPECT_EQ(modelo.Coleccion_Balizas.Num_Balizas(), 1);
  EXPECT_EQ(modelo.Retorna_Balizas_Actual(), nuevo);
  // The empty placeholder gives way to the first real file; the file opened
  // last is current; of two files with only the other visible, that one.
  TBalizas* a = Set_Con("a.wpt", {{"A", 45, 3}});
  TBalizas* b = Set_Con("b.wpt", {{"B", 45, 3}});
  ASSERT_TRUE(modelo.Anyade_Balizas(a));
  EXPECT_EQ(modelo.Retorna_Balizas_Actual(), a);
  ASSERT_TRUE(modelo.Anyade_Balizas(b));
  // Two and not three: the placeholder went when a.wpt was added.
  EXPECT_EQ(modelo.Coleccion_Balizas.Num_Balizas(), 2);
  EXPECT_EQ(modelo.Retorna_Balizas_Actual(), b);
  b->Pon_Flag(kFlagVisible, false);
  EXPECT_EQ(modelo.Retorna_Balizas_Actual(), a);
  a->Pon_Flag(kFlagVisible, false);
  // With both files hidden the answer is again the one opened last, not null.
  EXPECT_EQ(modelo.Retorna_Balizas_Actual(), b);
}

TEST_F(ModeloTest, SeveralWaypointFilesOnAndOff) {
  struct Caso {
    bool varios;
    int abiertos;     // files open after a.wpt, b.wpt and A.WPT
    bool tercero_ok;  // A.WPT accepted
  } casos[] = {{true, 2, false}, {false, 1, true}};
  for (const Caso& c : casos) {
    // With several files allowed, a.wpt and b.wpt stay open and A.WPT, the same path but for case,
    // is refused: 2 files. With one file only, b.wpt has replaced a.wpt by the time A.WPT arrives,
    // so nothing matches it and it replaces b.wpt: 1 file.
    Config().Multiples_WaypointFiles.Set(c.varios);
    Modelo m;
    EXPECT_TRUE(m.Anyade_Balizas(Set_Con("/x/a.wpt", {{"A", 45, 3}})));
    EXPECT_TRUE(m.Anyade_Balizas(Set_Con("/x/b.wpt", {{"B", 45, 3}})));
    // The model takes the set over only when it accepts it. The unique_ptr frees a refused set,
    // and release() below prevents a second deletion of an accepted one.
    std::unique_ptr<TBalizas> tercero(Set_Con("/x/A.WPT", {{"C", 45, 3}}));
    const bool ok = m.Anyade_Balizas(tercero.get());
    if (ok) tercero.release();
    EXPECT_EQ(ok, c.tercero_ok) << c.varios;
    EXPECT_EQ(m.Coleccion_Balizas.Num_Balizas(), c.abiertos) << c.varios;
  }
}

TEST_F(ModeloTest, TapSelectsAWaypointUnderTenPixels) {
  IDC_Tarvolin vista;
  viewtest::PlaceUtmView(vista, RectI(0, 0, 240, 320));
  const PointI toque(100, 100);
  TPuntoCoord en_toque;
  // The ground position is taken at 100.5, the centre of pixel 100. The waypoints are offset from
  // that same centre, so their distances come out as whole pixels.
  ASSERT_TRUE(vista.ScreenToWorldD(vector2D(100.5, 100.5), en_toque));
  struct Caso {
    double dx, dy;
    bool elegida;
  } casos[] = {{9, 0, true}, {10, 0, false}, {4, 5, true}, {5, 5, false}, {0, -9, true}, {-6, 4, false}};
  for (const Caso& c : casos) {
    Modelo m;
    TPuntoCoord p;
    ASSERT_TRUE(vista.ScreenToWorldD(vector2D(100.5 + c.dx, 100.5 + c.dy), p));
    TBalizas* set = Set_Con("t.wpt", {{"W", p.lat, p.lon}});
    m.Anyade_Balizas(set);
    double mejor = -1;
    TBaliza* b = m.Busca_Baliza_Punto(toque, en_toque, mejor, vista);
    EXPECT_EQ(b != nullptr, c.elegida) << c.dx << "," << c.dy;
    // The distance is |dx| + |dy| and must be below 10: (4, 5) gives 9 and is chosen, (5, 5) gives
    // 10 and is not, although it is nearer than 10 in a straight line. The distance is handed back
    // even when the waypoint is too far to be chosen.
    EXPECT_EQ(mejor, std::abs(c.dx) + std::abs(c.dy)) << c.dx << "," << c.dy;
    // A hidden file is not hit.
    set->Pon_Flag(kFlagVisible, false);
    // The first call left its distance here. Without the reset, a null could come from the
    // waypoint being no nearer than before and not from the file being hidden.
    mejor = -1;
    EXPECT_EQ(m.Busca_Baliza_Punto(toque, en_toque, mejor, vista), nullptr);
  }
}

TEST_F(ModeloTest, MemoryAndBatteryFields) {
  struct Caso {
    int campo;
    uint64_t memoria;
    bool red;
    int porcentaje;
    const char* texto;
    // Memory is given in bytes and shown in whole Kb, rounded down: 2048000 / 1024 = 2000, and
    // 1023 gives 0. For the battery the sign carries the supply: 80% on mains is -80, 55% without
    // it is 55.
    double valor;
  } casos[] = {
      {80, 2048000, false, 0, "2000 Kb", 2000},
      {80, 1023, false, 0, "0 Kb", 0},
      {98, 0, true, 80, "AC 80%", -80},
      {98, 0, false, 55, "55%", 55},
      {98, 0, false, 100, "100%", 100},
  };
  for (const Caso& c : casos) {
    modelo.memoria = c.memoria;
    modelo.carpeta_energia = Energia(std::to_string(c.porcentaje), c.red, c.porcentaje).c_str();
    TValCampo v;
    EXPECT_TRUE(modelo.Retorna_Val_Campo_Global(c.campo, v));
    EXPECT_STREQ(v.texto.Text(), c.texto) << c.campo;
    EXPECT_EQ(v.valor, c.valor) << c.campo;
  }
  // No battery to read: handled, nothing shown.
  modelo.carpeta_energia = "/nonexistent";
  TValCampo v;
  // True says that the field is one the model answers for, not that a reading was found. The text
  // stays empty.
  EXPECT_TRUE(modelo.Retorna_Val_Campo_Global(98, v));
  EXPECT_STREQ(v.texto.Text(), "");
}

TEST_F(ModeloTest, LookupsEmptinessAndTheFleetsTracks) {
  EXPECT_TRUE(modelo.Esta_Vacio());
  modelo.Retorna_Balizas_Actual();  // the empty placeholder leaves the model empty
  EXPECT_TRUE(modelo.Esta_Vacio());
  TBalizas* set = Set_Con("l.wpt", {{"A", 45, 3}});
  ASSERT_TRUE(modelo.Anyade_Balizas(set));
  EXPECT_FALSE(modelo.Esta_Vacio());
  EXPECT_EQ(modelo.Coleccion_Balizas.Num_Balizas(), 1);
  TBaliza* a = set->Retorna_Baliza(0);
  EXPECT_EQ(modelo.Busca_Baliza(a), a);
  EXPECT_EQ(modelo.Busca_Balizas(set), set);
  // The address of a set is not that of a waypoint, so the waypoint lookup finds nothing for it.
  EXPECT_EQ(modelo.Busca_Baliza(set), nullptr);
  // The fleet's live track: made once per file name, then found.
  const DString fichero((testenv::ScratchDir() + "model_live_track.trk").c_str());
  // A file left by an earlier run is removed, so the track starts without one on disk.
  std::remove(fichero.Text());
  TVolGPS* track = modelo.Busca_o_Crea_Track(fichero, nullptr);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(modelo.Busca_o_Crea_Track(fichero, nullptr), track);
  EXPECT_TRUE(modelo.Busca_Track(static_cast<const TVolGPS*>(track)));
  EXPECT_EQ(modelo.Coleccion_Tracks.Num_Tracks(), 1);
  // Closing takes the file out of the model.
  EXPECT_TRUE(modelo.Cierra_Balizas(set));
  EXPECT_EQ(modelo.Busca_Balizas(set), nullptr);
  // The set has already left the model, so closing it again returns false.
  EXPECT_FALSE(modelo.Cierra_Balizas(set));
}

// Requests of other programs on the current waypoint file: the reply, the
// waypoints afterwards (name, comment, symbol, position) and the count.
TEST_F(ModeloTest, ExternalWaypointRequests) {
  // The rows run in order on one set and build on each other: 2 waypoints, 4 after the two
  // accepted "6" requests, 3 after "7,Peak". A row moved or added changes the counts and indices
  // that follow.
  struct Caso {
    // 4 counts, 5 reads by index from zero, 6 adds and 7 deletes by name. Fields go longitude,
    // latitude, altitude, name, comment, symbol, and the last two may be left out. An add with an
    // empty altitude or name, a number with trailing letters, a "nan" or a position out of range
    // is refused whole.
    const char* peticion;
    const char* respuesta;
    int cuantas;  // waypoints afterwards
  } casos[] = {
      {"4", "2", 2},
      {"5,0", "3.00000000,45.00000000,,A,,Waypoint", 2},
      {"5,1", "3.10000000,45.10000000,,B,,Waypoint", 2},
      {"5,2", "Error:Out of Range", 2},
      {"5,-1", "Error:Out of Range", 2},
      {"5,x", "Error:Out of Range", 2},
      {"5,1.5", "Error:Out of Range", 2},
      {"6,2.5,44.5,120,Peak,,Summit", "ok", 3},
      {"5,2", "2.50000000,44.50000000,120.0,Peak,,Summit", 3},
      {"6,2.5,44.5,120,Hut,a comment", "ok", 4},
      {"5,3", "2.50000000,44.50000000,120.0,Hut,a comment,Waypoint", 4},
      {"6,2.5,44.5,120", "Error:Wrong Parameters", 4},
      {"6,2.5,44.5,,Name", "Error:Wrong Parameters", 4},
      {"6,abc,44.5,10,Name", "Error:Wrong Parameters", 4},
      {"6,2.5x,44.5,10,Name", "Error:Wrong Parameters", 4},
      {"6,181,44.5,10,Name", "Error:Wrong Parameters", 4},
      {"6,2.5,-90.5,10,Name", "Error:Wrong Parameters", 4},
      {"6,2.5,44.5,10,", "Error:Wrong Parameters", 4},
      {"6,2.5,44.5,10,N,c,s,extra", "Error:Wrong Parameters", 4},
      {"6,nan,44.5,10,Name", "Error:Wrong Parameters", 4},
      {"7,Nobody", "Error:Not found", 4},
      {"7,Peak", "ok", 3},
      {"7,Peak", "Error:Not found", 3},
      {"7", "Error:Wrong Parameters", 3},
      {"4,1", "Error:Wrong Parameters", 3},
      {"8", "Error:Wrong command", 3},
      {"", "Error:Wrong command", 3},
      {"4", "3", 3},
  };
  ASSERT_TRUE(modelo.Anyade_Balizas(Set_Con("r.wpt", {{"A", 45.0, 3.0}, {"B", 45.1, 3.1}})));
  TBalizas* set = modelo.Retorna_Balizas_Actual();
  for (const Caso& c : casos) {
    DString respuesta;
    modelo.Peticion_Balizas_Externa(c.peticion, respuesta);
    EXPECT_STREQ(respuesta.Text(), c.respuesta) << c.peticion;
    EXPECT_EQ(set->Num_Balizas(), c.cuantas) << c.peticion;
  }
  // The counter covers the whole test: neither adding the set nor any of the requests raised it.
  EXPECT_EQ(modelo.actualizaciones, 0);
}

TEST_F(ModeloTest, ExternalWaypointCommands) {
  // The commands give no reply, so each row is judged by the count and by the last waypoint. Type
  // 12 adds at the end, 16 moves a waypoint found by name and 13 deletes one. The rows build on
  // each other: Sym is added, moved to 2.7, 44.7 and deleted, which makes New the last again. A
  // refused command must leave everything as the row before it did.
  struct Caso {
    int tipo;
    const char* texto;
    int cuantas;
    const char* nombre;  // of the last waypoint afterwards
    const char* comentario;
    double lon, lat;
  } casos[] = {
      {12, "New,,2.5,44.5,100", 2, "New", "", 2.5, 44.5},  // an empty comment keeps the fields in place
      {12, "Sym,c,2.6,44.6,100,Flag", 3, "Sym", "c", 2.6, 44.6},
      {12, "Four,c,2.6,44.6", 3, "Sym", "c", 2.6, 44.6},
      {12, "Bad,c,2.6,x,100", 3, "Sym", "c", 2.6, 44.6},
      {12, "Far,c,2.6,95,100", 3, "Sym", "c", 2.6, 44.6},
      {16, "Sym,2.7,44.7,5", 3, "Sym", "c", 2.7, 44.7},
      {16, "Sym,2.8,44.8,5,extra", 3, "Sym", "c", 2.7, 44.7},
      {16, "Sym,2.8,-91,5", 3, "Sym", "c", 2.7, 44.7},
      {16, "Nobody,2.8,44.8,5", 3, "Sym", "c", 2.7, 44.7},
      {13, "Nobody", 3, "Sym", "c", 2.7, 44.7},
      {13, "Sym", 2, "New", "", 2.5, 44.5},
  };
  ASSERT_TRUE(modelo.Anyade_Balizas(Set_Con("c.wpt", {{"A", 45.0, 3.0}})));
  TBalizas* set = modelo.Retorna_Balizas_Actual();
  for (const Caso& c : casos) {
    modelo.Comando_Balizas_Externo(c.tipo, c.texto);
    ASSERT_EQ(set->Num_Balizas(), c.cuantas) << c.texto;
    const TBaliza& b = *set->Retorna_Baliza(set->Num_Balizas() - 1);
    EXPECT_STREQ(b.nombre.Text(), c.nombre) << c.texto;
    EXPECT_STREQ(b.comentario.Text(), c.comentario) << c.texto;
    EXPECT_NEAR(b.posicion.lon, c.lon, 1e-9) << c.texto;
    EXPECT_NEAR(b.posicion.lat, c.lat, 1e-9) << c.texto;
  }
  // Five fields: the default symbol; six: the one given.
  EXPECT_STREQ(set->Retorna_Baliza(1)->nombre_simbolo.Text(), "Waypoint");
  // The last row of the table deleted Sym, so it is added once more and lands at index 2, after A
  // and New.
  modelo.Comando_Balizas_Externo(12, "Sym,c,2.6,44.6,100,Flag");
  EXPECT_STREQ(set->Retorna_Baliza(2)->nombre_simbolo.Text(), "Flag");
}

}  // namespace
