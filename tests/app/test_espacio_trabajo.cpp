// The workspace: the data model and the view's extent saved as a profile and
// opened again entry by entry through the viewer's opener (a recording fake
// here), with the folder rules, missing files told once, network maps asked
// about, and no workspace without a map.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/datos_tarvolin.h"
#include "app/espacio_trabajo.h"
#include "app/perfil.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"
#include "tests/geodesy/proyecciones_util.h"

namespace {

class ModeloEspacio : public TDatos_Tarvolin {
 public:
  void Actualiza(int, TElementoGPS*) override {}
  void Redibuja(void*, int) override {}
};

// A map that opens without a file; `vacio` makes it the empty placeholder.
class MapaEspacio : public TChartBase {
 public:
  MapaEspacio(const std::string& nombre, bool vacio = false) : TChartBase(nullptr), vacio_(vacio) {
    Pon_Nombre(nombre.c_str());
  }
  void Dibuja(IDCcoord*, DString&, int, bool, TParamsLeeRaster*) override {}
  double Escala_Metros_Pixel() override { return 10.0; }
  int64_t Memoria_Estimada() override { return 0; }
  int64_t Memoria_Ocupada() override { return 0; }
  bool Abre(int, void*, bool&) override { return true; }
  bool Tiene_Visor() override { return true; }
  bool Contiene_Punto(const TPuntoCoord&, int) override { return false; }
  bool Es_Vacio() override { return vacio_; }

 private:
  bool vacio_;
};

// Records every call of the load; refuses the paths it is told to.
class AbridorGrabador : public TAbridorEspacio {
 public:
  bool Abre_Mapa(const DString& ruta, int modo) override {
    return Anota("map " + std::string(ruta.Text()) + " mode " + std::to_string(modo), ruta);
  }
  bool Anyadir_Vuelo_GPS(const DString& ruta) override { return Anota("track", ruta); }
  bool Abre_Balizas(const DString& ruta) override { return Anota("waypoints", ruta); }
  bool Carga_Relieve(const DString& ruta) override { return Anota("relief", ruta); }
  bool Abre_Ruta(const DString& ruta) override { return Anota("route", ruta); }
  void Avisa(const DString& texto) override { avisos.push_back(texto.Text()); }
  bool Confirma(const DString& texto) override {
    preguntas.push_back(texto.Text());
    return respuesta;
  }

  std::vector<std::string> llamadas, avisos, preguntas;
  std::string rechaza;
  bool respuesta = false;

 private:
  bool Anota(const std::string& que, const DString& ruta) {
    llamadas.push_back(que.starts_with("map ") ? que : que + " " + ruta.Text());
    return rechaza.empty() || std::string(ruta.Text()).find(rechaza) == std::string::npos;
  }
};

class EspacioTrabajoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaProyecciones();
    elemtest::CargaEntorno();
    Config().Datum.Set(0);
    Config().Precision_Display.Set(2);  // corners in centimetres (the default)
    dir_ = testenv::ScratchDir() + "espacio/";
    std::filesystem::create_directories(dir_);
    extension_.Desde_Coords(Pos(1.40, 42.40), Pos(1.60, 42.60));
  }
  void TearDown() override {
    Config().Vuelos.Set(".");
    Config().Directorios_Balizas.Set(".");
    Config().Relieves.Set(".");
    Config().Directorios_Rutas.Set(".");
  }
  static TPuntoCoord Pos(double lon, double lat) {
    TPuntoCoord p;
    p.lon = lon, p.lat = lat;
    return p;
  }
  std::string Fichero(const std::string& nombre) {
    const std::string path = dir_ + nombre;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "";
    return path;
  }
  void Anyade_Mapa(ModeloEspacio& m, const std::string& nombre, bool vacio = false) {
    bool marca = false;
    ASSERT_TRUE(m.Coleccion_Mapas.Anyade_Mapa(new MapaEspacio(nombre, vacio), 1, nullptr, marca));
  }
  // The corners agree within the centimetres they are written in (1e-7
  // degrees is about a centimetre).
  static void Compara(const TRectProy& a, const TRectProy& b) {
    for (const auto esquina : {&TRectProy::p1, &TRectProy::p2}) {
      TPuntoGrados ga, gb;
      ASSERT_TRUE((a.*esquina).A_Grados(ga, -1) && (b.*esquina).A_Grados(gb, -1));
      EXPECT_NEAR(ga.x, gb.x, 1e-7);
      EXPECT_NEAR(ga.y, gb.y, 1e-7);
    }
  }
  std::string dir_;
  TRectProy extension_;
};

// Exit then start: the maps, the tracks, waypoint files, elevation models and
// routes that came from files, and the view's extent come back in order; a
// track received from a device and not saved is left out.
TEST_F(EspacioTrabajoTest, SavedWorkspaceOpensTheSameFilesAndView) {
  ModeloEspacio modelo;
  const std::string m1 = Fichero("maps/coarse.map"), m2 = Fichero("maps/fine;1.map"), t = Fichero("t.plt"),
                    w = Fichero("w.wpt"), d = Fichero("dem.hgt"), r = Fichero("r.rte");
  Anyade_Mapa(modelo, m1);
  Anyade_Mapa(modelo, m2);
  auto* track = new TVolGPS(&modelo.Coleccion_Tracks);
  track->Pon_Nombre(t.c_str());
  modelo.Coleccion_Tracks.Anyade_Track(track);
  auto* recibido = new TVolGPS(&modelo.Coleccion_Tracks);
  recibido->Pon_Nombre(Fichero("received.plt").c_str());
  recibido->Pon_Flag(kFlagSinFichero);
  modelo.Coleccion_Tracks.Anyade_Track(recibido);
  auto* balizas = new TBalizas();
  balizas->Pon_Nombre(w.c_str());
  balizas->Pon_Flag(kFlagSinFichero, false);  // as a set read from its file
  ASSERT_TRUE(modelo.Anyade_Balizas(balizas));
  auto* relieve = new MapaEspacio(d);
  ASSERT_TRUE(modelo.Coleccion_Relieves.Anyade_Relieve(relieve));
  auto* ruta = new TRuta(&modelo.Coleccion_Rutas);
  ruta->Pon_Nombre(r.c_str());
  ruta->Pon_Flag(kFlagSinFichero, false);
  modelo.Coleccion_Rutas.Anyade_Ruta(ruta);

  const DString path = Ruta_Espacio_Trabajo_Automatico();
  DString error;
  ASSERT_TRUE(Guarda_Espacio_Trabajo(modelo, TVistaEspacio{extension_}, path.Text(), error)) << error.Text();

  TPerfil perfil;
  ASSERT_TRUE(perfil.Lee(path.Text(), error)) << error.Text();
  std::filesystem::remove(path.Text());
  AbridorGrabador abridor;
  TVistaEspacio vista;
  EXPECT_TRUE(Carga_Espacio_Trabajo(perfil, TOrigenPerfil::kPropio, abridor, vista));
  EXPECT_EQ(abridor.llamadas, (std::vector<std::string>{"map " + m1 + " mode 1", "map " + m2 + " mode 1",
                                                         "track " + t, "waypoints " + w, "relief " + d,
                                                         "route " + r}));
  EXPECT_TRUE(abridor.avisos.empty());
  ASSERT_TRUE(vista.extension.valida);
  Compara(vista.extension, extension_);
}

// No map open (or only the empty placeholder), or no extent: nothing written,
// so no workspace is left for the next start.
TEST_F(EspacioTrabajoTest, NoMapNoWorkspace) {
  const std::string path = dir_ + "none.cjt";
  DString error;
  ModeloEspacio vacio;
  EXPECT_FALSE(Guarda_Espacio_Trabajo(vacio, TVistaEspacio{extension_}, path.c_str(), error));
  ModeloEspacio solo_vacio;
  Anyade_Mapa(solo_vacio, "", true);
  EXPECT_FALSE(Guarda_Espacio_Trabajo(solo_vacio, TVistaEspacio{extension_}, path.c_str(), error));
  ModeloEspacio con_mapa;
  Anyade_Mapa(con_mapa, Fichero("m.map"));
  EXPECT_FALSE(Guarda_Espacio_Trabajo(con_mapa, TVistaEspacio{}, path.c_str(), error));
  EXPECT_FALSE(error.IsEmpty());
  EXPECT_FALSE(std::filesystem::exists(path));
}

// Loading a foreign profile: bare names in the folder setting of their kind,
// a drive-letter path in the profile's folder, empty names skipped, an entry
// the opener refuses does not stop the next, and the files that are not there
// are told in one message.
TEST_F(EspacioTrabajoTest, LoadResolvesPathsAndTellsMissingFilesOnce) {
  const std::string m1 = Fichero("m1.map"), m2 = Fichero("m2.map");
  Config().Vuelos.Set((dir_ + "tracks").c_str());
  Config().Directorios_Balizas.Set((dir_ + "wpt").c_str());
  Config().Relieves.Set((dir_ + "dem").c_str());
  Config().Directorios_Rutas.Set((dir_ + "rte").c_str());
  const std::string t1 = Fichero("tracks/refused.plt"), t2 = Fichero("tracks/t2.plt"), w = Fichero("wpt/w.wpt"),
                    d = Fichero("dem/d.hgt"), r = Fichero("rte/r.rte");
  TPerfil perfil;
  perfil.fichero = (dir_ + "foreign.cjt").c_str();
  perfil.mapas = {{m1.c_str()}, {"C:\\maps\\m2.map"}, {(dir_ + "gone.map").c_str()}};
  perfil.tracks = {"refused.plt", "", "t2.plt"};
  perfil.balizas = {"w.wpt", "gone.wpt"};
  perfil.relieves = {"d.hgt"};
  perfil.rutas = {"sub/", "r.rte"};
  AbridorGrabador abridor;
  abridor.rechaza = "refused";
  TVistaEspacio vista;
  vista.extension = extension_;
  EXPECT_TRUE(Carga_Espacio_Trabajo(perfil, TOrigenPerfil::kAjeno, abridor, vista));
  EXPECT_EQ(abridor.llamadas,
            (std::vector<std::string>{"map " + m1 + " mode 1", "map " + m2 + " mode 1", "track " + t1,
                                      "track " + t2, "waypoints " + w, "relief " + d, "route " + r}));
  const auto falta = [](const std::string& f) {
    return std::string(FormatLanguageText(LanguageText("ZarerADE", 50).Text(), f.c_str()).Text());
  };
  EXPECT_EQ(abridor.avisos, std::vector<std::string>{falta(dir_ + "gone.map") + "\n" + falta(dir_ + "wpt/gone.wpt")});
  EXPECT_TRUE(abridor.preguntas.empty());
  EXPECT_FALSE(vista.extension.valida) << "a profile without an extent leaves the view where it is";
}

// A network map opens without a question only from the program's own
// workspace; from another profile only when the user says yes.
TEST_F(EspacioTrabajoTest, NetworkMapsOfAForeignProfileAreAskedFor) {
  TPerfil perfil;
  perfil.mapas = {{"http://tiles.example/map"}};
  const struct {
    TOrigenPerfil origen;
    bool respuesta;
    size_t preguntas;
    bool abierto;
  } casos[] = {{TOrigenPerfil::kPropio, false, 0, true},
               {TOrigenPerfil::kAjeno, false, 1, false},
               {TOrigenPerfil::kAjeno, true, 1, true}};
  for (const auto& c : casos) {
    AbridorGrabador abridor;
    abridor.respuesta = c.respuesta;
    TVistaEspacio vista;
    Carga_Espacio_Trabajo(perfil, c.origen, abridor, vista);
    EXPECT_EQ(abridor.preguntas.size(), c.preguntas);
    EXPECT_EQ(abridor.llamadas,
              c.abierto ? std::vector<std::string>{"map http://tiles.example/map mode 2"} : std::vector<std::string>{});
    EXPECT_TRUE(abridor.avisos.empty());
  }
}

}  // namespace
