// The viewer's workspace end to end through its own file opener: the work of
// one viewer written at exit (maps, a waypoint file, a route, never a track,
// a path holding ';') is restored by a fresh viewer with the same view and the
// file deleted; a broken automatic workspace is told and deleted too. The
// crosshair cursor's toggle, and elevation models chosen in the browser.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/abridor_ficheros.h"
#include "app/perfil.h"
#include "elements/balizas.h"
#include "elements/ruta.h"
#include "geodesy/rect_proy.h"
#include "graphics/map_view.h"
#include "services/config.h"
#include "tests/app/visor_prueba.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"
#include "tracks/vol_gps.h"

namespace {

using visortest::kNorte;
using visortest::Utm;
using visortest::VisorPrueba;

class VisorEspacio : public visortest::PruebaVisor {
 protected:
  void SetUp() override {
    PruebaVisor::SetUp();
    Config().Multiples_WaypointFiles.Set(true);
    espacio_ = testenv::ScratchDir() + "visor_espacio.cjt";
    std::filesystem::remove(espacio_);
  }
  // A viewer that opens through its own opener and writes its workspace to
  // the scratch folder.
  std::unique_ptr<VisorPrueba> Visor() {
    auto v = std::make_unique<VisorPrueba>();
    v->abridor_real = true;
    v->Indice_Mapas = Indice();
    v->nombre_espacio_trabajo = espacio_.c_str();
    return v;
  }
  // Files of each kind written by their own classes, named from `nombre`.
  static std::string Balizas(const std::string& nombre) {
    TBalizas set;
    auto* b = new TBaliza(&set);
    b->posicion = Utm(500500, kNorte);
    set.Anyade_Baliza(b);
    return Guarda(set, nombre);
  }
  static std::string Ruta(const std::string& nombre) {
    TRuta ruta;
    for (int i = 0; i < 3; ++i) {
      auto* b = new TBaliza(&ruta);
      b->posicion = Utm(500000 + 300.0 * i, kNorte);
      ruta.Anyade_Baliza(b);
    }
    return Guarda(ruta, nombre);
  }
  static std::string Track(const std::string& nombre) {
    TVolGPS track(nullptr);
    for (int i = 0; i < 3; ++i) {
      TPuntVol* p = track.Nuevo_Punto();
      p->posicion = Utm(500000 + 100.0 * i, kNorte + 100.0);
      p->conectado = i == 0 ? 0 : 1;
    }
    return Guarda(track, nombre);
  }
  // A map of the viewer tests with an image beside it that the opener can
  // read (a small grey BMP; the definition keeps its own size). `nombre` may
  // start with a folder.
  static std::string Mapa(const std::string& nombre, double este, double ppm) {
    const std::string path = visortest::Mapa_Utm(nombre, este, kNorte, ppm);
    const std::filesystem::path imagen = std::filesystem::path(path).replace_extension(".bmp");
    std::string texto = elemtest::LeeBytes(path);
    const size_t de = texto.find("Bitmap=") + 7;
    texto.replace(de, texto.find('\r', de) - de, imagen.filename().string());
    elemtest::EscribeBytes(path, texto);
    std::string bmp(54 + 4 * 4 * 3, '\x80');
    const auto le = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
    };
    bmp[0] = 'B', bmp[1] = 'M';
    le(2, static_cast<uint32_t>(bmp.size())), le(6, 0), le(10, 54), le(14, 40), le(18, 4), le(22, 4);
    le(26, 1 | (24u << 16)), le(30, 0), le(34, 4 * 4 * 3), le(38, 2835), le(42, 2835), le(46, 0), le(50, 0);
    elemtest::EscribeBytes(imagen.string(), bmp);
    return path;
  }
  static std::string Guarda(TElementoGPS& e, const std::string& nombre) {
    const std::string path = testenv::ScratchDir() + nombre;
    DString error;
    EXPECT_TRUE(e.Guarda_Como(path.c_str(), error, nullptr)) << error.Text();
    return path;
  }
  static std::vector<std::string> Nombres(TVisor_Tarvolin_Comun& v) {
    std::vector<std::string> r;
    for (int i = 0; i < v.Coleccion_Mapas.Num_Mapas(); ++i) r.push_back(v.Coleccion_Mapas.Mapa(i)->Nombre().Text());
    for (int i = 0; i < v.Coleccion_Balizas.Num_Balizas(); ++i)
      r.push_back(v.Coleccion_Balizas.Balizas(i)->Nombre().Text());
    for (int i = 0; i < v.Coleccion_Rutas.Num_Rutas(); ++i) r.push_back(v.Coleccion_Rutas.Ruta(i)->Nombre().Text());
    for (int i = 0; i < v.Coleccion_Tracks.Num_Tracks(); ++i)
      r.push_back(v.Coleccion_Tracks.Track(i)->Nombre().Text());
    return r;
  }
  std::string espacio_;
};

TEST_F(VisorEspacio, TheExitWorkspaceRestoredByAFreshViewerShowsTheSameWork) {
  auto a = Visor();
  std::filesystem::create_directories(testenv::ScratchDir() + "visor_espacio;1");
  const std::string grueso = Mapa("espacio_grueso", 500000, 0.01), fino = Mapa("espacio;1/fino", 501000, 0.1);
  const std::string wpt = Balizas("visor_espacio;1.wpt"), rte = Ruta("visor_espacio.rte"),
                    trk = Track("visor_espacio.trk");
  ASSERT_NE(a->Abre_Mapa(grueso.c_str(), 1, true, false), nullptr);
  ASSERT_NE(a->Abre_Mapa(fino.c_str(), 1, true, false), nullptr);
  ASSERT_NE(a->Abridor().Abre_Balizas(wpt.c_str()), nullptr);
  ASSERT_NE(a->Abre_Ruta(rte.c_str()), nullptr);
  ASSERT_NE(a->Abridor().Anyadir_Vuelo_GPS(trk.c_str(), false), nullptr);
  a->Coloca(Utm(500700, kNorte + 200), 0.05);
  const std::vector<std::string> abierto = Nombres(*a);
  ASSERT_EQ(abierto, (std::vector<std::string>{grueso, fino, wpt, rte, trk}));
  TPuntoCoord centro;
  double escala = 0.0;
  ASSERT_TRUE(a->vista.GetCentreAndScale(centro, escala));

  ASSERT_TRUE(a->Cierra(true));
  TPerfil perfil;
  DString error;
  ASSERT_TRUE(perfil.Lee(espacio_.c_str(), error)) << error.Text();
  EXPECT_TRUE(perfil.tracks.empty()) << "the tracks were released before the workspace was written";
  ASSERT_EQ(perfil.mapas.size(), 2u);
  EXPECT_EQ(perfil.mapas[1].fichero.Text(), fino) << "a ';' in a path stays";

  auto b = Visor();
  EXPECT_TRUE(b->Restaura_Espacio_Trabajo());
  EXPECT_FALSE(std::filesystem::exists(espacio_));
  EXPECT_EQ(Nombres(*b), (std::vector<std::string>{grueso, fino, wpt, rte}));
  for (const auto& m : b->mensajes) ADD_FAILURE() << m.texto;
  // The same place at the same scale: the saved centre in the middle of the screen.
  const vector2D q = b->Pantalla(centro);
  EXPECT_NEAR(q.x, VisorPrueba::kAncho / 2.0, 1.0);
  EXPECT_NEAR(q.y, VisorPrueba::kAlto / 2.0, 1.0);
  EXPECT_NEAR(b->vista.GetScale() / escala, 1.0, 0.01);
}

// Nothing to restore: false and no message; a broken one is told once and not
// tried again at the next start.
TEST_F(VisorEspacio, ABrokenAutomaticWorkspaceIsToldAndDeleted) {
  auto v = Visor();
  EXPECT_FALSE(v->Restaura_Espacio_Trabajo());
  EXPECT_TRUE(v->mensajes.empty());
  elemtest::EscribeBytes(espacio_, "VOID\r\n1\r\n");  // one track announced, none follows
  EXPECT_FALSE(v->Restaura_Espacio_Trabajo());
  EXPECT_EQ(v->mensajes.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(espacio_));
  EXPECT_FALSE(v->Coleccion_Mapas.Hay_Mapas());
}

// Command 130: nothing on an empty view; on a map the cursor comes to the view
// centre with the position under it, and goes again at the next toggle.
TEST_F(VisorEspacio, TheCursorToggleCentresTheCrosshairOnAMapAndHidesItAgain) {
  VisorPrueba v;
  v.Conmuta_Cursor();
  EXPECT_FALSE(v.cursor_cruz.valido);
  EXPECT_EQ(v.interfaz, 0);
  EXPECT_EQ(v.vista.inmediatas, 1);
  ASSERT_NE(v.Abre_Mapa(grueso_.c_str(), 0, false, true), nullptr);
  const TPuntoCoord centro = Utm(500000, kNorte);
  v.Coloca(centro, 0.1);
  v.Conmuta_Cursor();
  ASSERT_TRUE(v.cursor_cruz.valido);
  EXPECT_EQ(v.cursor_cruz.punto.x, VisorPrueba::kAncho / 2);
  EXPECT_EQ(v.cursor_cruz.punto.y, VisorPrueba::kAlto / 2);
  EXPECT_NEAR(v.cursor_cruz.posicion.lat, centro.lat, 1e-4);
  EXPECT_NEAR(v.cursor_cruz.posicion.lon, centro.lon, 1e-4);
  EXPECT_EQ(v.interfaz, 1);
  v.Conmuta_Cursor();
  EXPECT_FALSE(v.cursor_cruz.valido);
  EXPECT_EQ(v.interfaz, 2);
}

// A viewer whose browser gives the files of `elegidos` (none: cancelled).
class VisorRelieves : public VisorPrueba {
 public:
  bool Pide_Ficheros(int tipo, const DString&, bool varios, std::vector<DString>& rutas) override {
    EXPECT_EQ(tipo, 14);
    EXPECT_TRUE(varios);
    for (const std::string& e : elegidos) rutas.emplace_back(e.c_str());
    return !elegidos.empty();
  }
  std::vector<std::string> elegidos;
};

// A UTM zone 31 grid of 10 x 10 samples 100 m apart, its north-west corner at
// (este, kNorte), of one height.
std::string Rejilla(const std::string& nombre, double este) {
  const std::string base = testenv::ScratchDir() + "visor_" + nombre;
  elemtest::EscribeBytes(base + ".hdr", "BYTEORDER I\nNROWS 10\nNCOLS 10\nNBITS 16\nULXMAP " +
                                           std::to_string(este) + "\nULYMAP " + std::to_string(kNorte) +
                                           "\nXDIM 100\nYDIM 100\nNODATA -9999\n");
  elemtest::EscribeBytes(base + ".bil", std::string(200, '\x01'));
  elemtest::EscribeBytes(base + ".prj", "Projection UTM\nZone 31\nDatum WGS 84\nUnits METERS\n");
  return base + ".hdr";
}

// The chosen elevation models replace the loaded ones and the view shows them
// all; the first that fails stops the rest; a cancel keeps what was loaded.
TEST_F(VisorEspacio, ChosenElevationModelsReplaceTheLoadedOnesAndAreShownWhole) {
  const std::string oeste = Rejilla("dem_oeste", 500000), este = Rejilla("dem_este", 503000);
  VisorRelieves v;
  ASSERT_NE(v.Carga_Relieve(oeste.c_str(), false), nullptr);
  v.elegidos = {oeste, este};
  ASSERT_TRUE(v.Carga_Relieves_Pide());
  ASSERT_EQ(v.Coleccion_Relieves.Num_Relieves(), 2);
  EXPECT_STREQ(v.Coleccion_Relieves.Relieve(1)->Nombre().Text(), este.c_str());
  // Nothing else is loaded: the models alone give the view its extent.
  TRectProy visible;
  ASSERT_TRUE(v.Extension_Visible(visible, 1.0));
  for (const TPuntoCoord& p : {Utm(500000, kNorte), Utm(503900, kNorte - 900)})
    EXPECT_TRUE(visible.Contiene(p)) << p.lat << " " << p.lon;
  v.elegidos.clear();
  EXPECT_FALSE(v.Carga_Relieves_Pide());
  EXPECT_EQ(v.Coleccion_Relieves.Num_Relieves(), 2);
  v.elegidos = {este, testenv::ScratchDir() + "visor_no_such.hdr", oeste};
  EXPECT_FALSE(v.Carga_Relieves_Pide());
  ASSERT_EQ(v.Coleccion_Relieves.Num_Relieves(), 1);
  EXPECT_STREQ(v.Coleccion_Relieves.Relieve(0)->Nombre().Text(), este.c_str());
}

}  // namespace
