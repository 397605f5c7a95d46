// Loading, saving and the save question of elements, with scripted dialogs: the
// file browser (156) answers a name, the message dialog (167) a button. The test
// clock stands still, so a slow task never outlasts the grace before the progress
// dialog (the runner waits for it) and no dialog 113 appears.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/filenames.h"
#include "elements/balizas.h"
#include "elements/elemento_gps.h"
#include "elements/pregunta_guardar.h"
#include "elements/ruta.h"
#include "elements/tipos_fichero.h"
#include "geodesy/datum.h"
#include "graphics/gui_look.h"
#include "platform/clock.h"
#include "platform/combo_box.h"
#include "platform/display_headless.h"
#include "platform/window_system.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/common/dialog_script.h"
#include "tests/common/test_env.h"
#include "tests/ui/idioma_prueba.h"
#include "tests/ui/script_names.h"
#include "tests/ui/file_browser_script.h"
#include "raster/mapa.h"
#include "tracks/vol_gps.h"
#include "ui/dialogo_proceso_lento.h"
#include "tests/ui/dialogos_util.h"
#include "ui/ficheros_elementos.h"
#include "ui/pide_fichero.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMensaje = 167;
// The button places of dialog 167: Yes/No/Cancel or Yes/No in this order.
constexpr int kSi = 1012;
constexpr int kNo = 1013;
constexpr int kCancelar = 1086;
constexpr int kNavegador = 156;
constexpr int kNombreNavegador = 1053;

std::string Leer(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class FicherosElementos : public ::testing::Test {
 protected:
  void SetUp() override {
    DString error;
    ASSERT_TRUE(ListaDatums().Numero() > 0 || ListaDatums().Lee_Datums(error)) << error.Text();
    InstallGuiLook();
    windows_ = std::make_unique<platform::WindowSystem>(platform::ScreenModel{}, display_);
    carpeta_ = testenv::ScratchDir() + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    fs::remove_all(carpeta_);
    fs::create_directories(carpeta_);
    // The browser starts in the folder last used for tracks.
    Fija_Ultima_Ruta_Tipo(kFicherosTracks, carpeta_.c_str());
  }

  // A track read from a copy of a real flight log (a save proposes the folder
  // the track came from); modified afterwards.
  void Carga_Track(TVolGPS& track) {
    const std::string origen = carpeta_ + "92GV66G1.igc";
    fs::copy_file(testenv::SharedTestdata() + "gpsbabel/track/92GV66G1.igc", origen);
    DString error;
    ASSERT_TRUE(Lee_Elemento_Fichero(ManejadorMensajes(), &track, origen.c_str(), error, -1, true)) << error.Text();
    ASSERT_GT(track.Num_Puntos(), 700);
    track.Marca_Modificado();
  }

  platform::ManualClock reloj_;
  platform::ScopedClock instalado_{reloj_};
  uitest::IdiomaCargado idioma_;
  dlgtest::ProgresoInstalado progreso_{true};
  platform::HeadlessDisplay display_;
  std::unique_ptr<platform::WindowSystem> windows_;
  std::string carpeta_;
};

TEST_F(FicherosElementos, SavingUnderAChosenNameWritesTheFileAndTheRecentList) {
  guitest::DialogScript script;  // an unexpected dialog fails instead of waiting
  REQUIRE_SHARED_TESTDATA();
  TVolGPS track(nullptr);
  Carga_Track(track);
  script.Act(kNavegador, [](platform::Dialog& d) {
    d.SetItemText(kNombreNavegador, "flight.trk");
    d.Press(platform::kIdOk);
  });
  EXPECT_TRUE(Guarda_Elemento_Como(ManejadorMensajes(), &track));
  script.Verify();
  const std::string escrito = carpeta_ + "flight.trk";
  ASSERT_TRUE(fs::exists(escrito)) << track.Nombre().Text();
  EXPECT_EQ(track.Nombre(), escrito.c_str());
  EXPECT_FALSE(track.Esta_Modificado());
  EXPECT_STREQ(Config().Recent_Tracks.Entrada(0).Text(), escrito.c_str());
  EXPECT_STREQ(Config().Ficheros_Recientes.Entrada(0).Text(), escrito.c_str());
  // Written whole through a temporary file: nothing else is left in the folder
  // but the flight it came from, and the file reads back as the same track.
  EXPECT_EQ(std::distance(fs::directory_iterator(carpeta_), fs::directory_iterator()), 2);
  TVolGPS leido(nullptr);
  ASSERT_TRUE(Abre_Elemento_Fichero(ManejadorMensajes(), &leido, escrito.c_str(), -1, true));
  EXPECT_EQ(leido.Num_Puntos(), track.Num_Puntos());
}

TEST_F(FicherosElementos, CancellingTheSaveLeavesTheElementAsItWas) {
  guitest::DialogScript script;  // an unexpected dialog fails instead of waiting
  REQUIRE_SHARED_TESTDATA();
  TVolGPS track(nullptr);
  Carga_Track(track);
  track.Pon_Flag(kFlagSinFichero);
  const DString nombre(track.Nombre());
  script.Press(kNavegador, "", platform::kIdCancel);
  EXPECT_FALSE(Guarda_Elemento(ManejadorMensajes(), &track)) << "no file of its own: asks for a name";
  script.Verify();
  EXPECT_EQ(track.Nombre(), nombre);
  EXPECT_TRUE(track.Esta_Modificado());
  EXPECT_TRUE(track.Tiene_Flag(kFlagSinFichero));
  EXPECT_FALSE(fs::exists(carpeta_ + "92GV66G1.trk"));
  EXPECT_EQ(std::distance(fs::directory_iterator(carpeta_), fs::directory_iterator()), 1);
}

// Each element opens and saves through the browser of its own kind: the title,
// the file types offered and the folder of that kind's setting. A route is no
// waypoint file: it is offered the route files and the routes folder.
TEST_F(FicherosElementos, EachElementOpensAndSavesInTheBrowserOfItsKind) {
  guitest::DialogScript script;  // an unexpected dialog fails instead of waiting
  for (const int p : {kFicherosTracks, kFicherosMapas, kFicherosBalizas, kFicherosRutas}) Fija_Ultima_Ruta_Tipo(p, "");
  TConfig& config = Config();
  const std::string carpetas[] = {carpeta_ + "tracks", carpeta_ + "wpts", carpeta_ + "rutas", carpeta_ + "mapas"};
  config.Vuelos.Set(carpetas[0].c_str());
  config.Directorios_Balizas.Set(carpetas[1].c_str());
  config.Directorios_Rutas.Set(carpetas[2].c_str());
  std::vector<std::string> mapas_antes;
  for (int i = 0; i < config.Carpetas_Mapas.Count(); ++i) mapas_antes.push_back(config.Carpetas_Mapas[i].Text());
  config.Carpetas_Mapas.RemoveAll();
  config.Carpetas_Mapas.Add(DString(carpetas[3].c_str()));
  TVolGPS track(nullptr);
  TBalizas balizas;
  TRuta ruta;
  TMapa mapa;
  struct Caso {
    TElementoGPS* elemento;
    int tipo;
    const char* abrir;    // the title of the open browser
    const char* guardar;  // and of the save browser
    const char* filtro_abrir;    // the element's own file type in the open browser
    const char* filtro_guardar;  // and in the save browser
    const std::string& carpeta;  // where both start
  };
  const Caso casos[] = {
      {&track, kTipoTrack, "Open track", "Save track", "Track (*.trk,*.ple)", "Tracks (*.TRK)", carpetas[0]},
      {&balizas, kTipoBalizas, "Open waypoints", "Save waypoints as...", "Waypoints (*.WPT)", "Waypoints (*.WPT)",
       carpetas[1]},
      {&ruta, kTipoRuta, "Open route", "", "Routes (*.RTE)", "Routes (*.RTE)", carpetas[2]},
      {&mapa, kTipoMapa, "Open map", "Save map", "Map definition (*.imp)", "Maps (*.IMP)", carpetas[3]},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.abrir);
    EXPECT_EQ(c.elemento->Tipo(), c.tipo);
    for (const bool guardar : {false, true}) {
      std::string titulo, carpeta;
      std::vector<std::string> filtros;
      script.Act(kNavegador, [&](platform::Dialog& d) {
        titulo = d.Caption();
        const platform::ComboBox* combo = d.Control<platform::ComboBox>(1017);
        for (int i = 0; i < combo->Count(); ++i) filtros.push_back(combo->ItemText(i));
        carpeta = d.ItemText(1046);
        d.Press(platform::kIdCancel);
      });
      if (guardar) {
        EXPECT_FALSE(Guarda_Elemento_Como(ManejadorMensajes(), c.elemento));
        EXPECT_EQ(titulo, c.guardar);
      } else {
        EXPECT_FALSE(Abre_Elemento_Dialogo(ManejadorMensajes(), c.elemento, nullptr, nullptr));
        EXPECT_EQ(titulo, c.abrir);
      }
      const char* filtro = guardar ? c.filtro_guardar : c.filtro_abrir;
      EXPECT_NE(std::find(filtros.begin(), filtros.end(), filtro), filtros.end())
          << "save " << guardar << ": " << ::testing::PrintToString(filtros);
      EXPECT_EQ(carpeta, c.carpeta + "/") << "save " << guardar;
    }
  }
  script.Verify();
  config.Vuelos.Set(config.Vuelos.Default());
  config.Directorios_Balizas.Set(config.Directorios_Balizas.Default());
  config.Directorios_Rutas.Set(config.Directorios_Rutas.Default());
  config.Carpetas_Mapas.RemoveAll();
  for (const std::string& m : mapas_antes) config.Carpetas_Mapas.Add(DString(m.c_str()));
}

TEST_F(FicherosElementos, TheSaveQuestionBeforeClosing) {
  guitest::DialogScript script;  // an unexpected dialog fails instead of waiting
  REQUIRE_SHARED_TESTDATA();
  TVolGPS track(nullptr);
  Carga_Track(track);
  const std::string propio = carpeta_ + "own.trk";
  track.Pon_Nombre(propio.c_str());
  {
    // No: closes without saving. Cancel: keeps it open. Yes: saves under its name.
      script.Press(kMensaje, "own.trk", kNo).Press(kMensaje, "own.trk", kCancelar).Press(kMensaje, "own.trk", kSi);
    EXPECT_TRUE(Pregunta_Guardar_Elemento(ManejadorMensajes(), &track, true));
    EXPECT_FALSE(fs::exists(propio));
    EXPECT_FALSE(Pregunta_Guardar_Elemento(ManejadorMensajes(), &track, true));
    EXPECT_TRUE(Pregunta_Guardar_Elemento(ManejadorMensajes(), &track, true));
    EXPECT_TRUE(fs::exists(propio));
    EXPECT_FALSE(track.Esta_Modificado());
  }
  // Not modified: no question. Save-without-asking: saved at once.
  EXPECT_TRUE(Pregunta_Guardar_Elemento(ManejadorMensajes(), &track, true));
  fs::remove(propio);
  track.Marca_Modificado();
  track.Pon_Flag(kFlagGuardarSinPreguntar);
  EXPECT_TRUE(Pregunta_Guardar_Elemento(ManejadorMensajes(), &track, false));
  EXPECT_TRUE(fs::exists(propio));
}

TEST_F(FicherosElementos, TheElementsLayerAsksThroughTheseDialogs) {
  guitest::DialogScript script;  // an unexpected dialog fails instead of waiting
  REQUIRE_SHARED_TESTDATA();
  TVolGPS track(nullptr);
  Carga_Track(track);
  track.Pon_Flag(kFlagSinFichero);
  Instala_Pregunta_Guardar_Dialogos();
  script.Press(kMensaje, "", kSi).Act(kNavegador, [](platform::Dialog& d) {
    d.SetItemText(kNombreNavegador, "closing.trk");
    d.Press(platform::kIdOk);
  });
  EXPECT_TRUE(Pregunta_Guardar_Elemento(&track, true));
  Instala_Pregunta_Guardar(nullptr);
  EXPECT_TRUE(fs::exists(carpeta_ + "closing.trk")) << track.Nombre().Text();
}

TEST_F(FicherosElementos, LoadFailuresAreShownThroughTheMessageFunction) {
  guitest::DialogScript script;  // an unexpected dialog fails instead of waiting
  REQUIRE_SHARED_TESTDATA();
  // A flight log cut off in the middle of an element.
  const std::string gpx = Leer(testenv::SharedTestdata() + "gpsbabel/igc1.gpx");
  ASSERT_GT(gpx.size(), 400u);
  const std::string danyado = carpeta_ + "cut.gpx";
  std::ofstream(danyado, std::ios::binary) << gpx.substr(0, gpx.size() / 2);
  TVolGPS track(nullptr);
  script.Press(kMensaje, "EOF", platform::kIdOk)  // the reader's own error text
      .Press(kMensaje, "Cannot load from a web address: http://example.org/a.trk", platform::kIdOk);
  EXPECT_FALSE(Abre_Elemento_Fichero(ManejadorMensajes(), &track, danyado.c_str(), -1, true));
  EXPECT_FALSE(Abre_Elemento_Fichero(ManejadorMensajes(), &track, "http://example.org/a.trk", -1, true));
  script.Verify();
}

// No, and Escape or the window's close (Cancel, the dialog has no such
// button), both decline: only Yes or the done button (OK) go on.
TEST_F(FicherosElementos, NoOrCancelToTheMemoryQuestionLoadsNothing) {
  guitest::DialogScript script;  // an unexpected dialog fails instead of waiting
  const std::string fichero = carpeta_ + "big.trk";
  std::ofstream(fichero) << "not read\n";
  for (const int boton : {kNo, platform::kIdCancel}) {
    SCOPED_TRACE(boton);
    TVolGPS track(nullptr);
    Config().Maximum_MegaRAM_for_Maps.Set(1);
    script.Press(kMensaje, "big.trk can be very slou due to memory lack", boton);
    DString error("stale");
    EXPECT_FALSE(Lee_Elemento_Fichero(ManejadorMensajes(), &track, fichero.c_str(), error, 2 << 20, true));
    Config().Maximum_MegaRAM_for_Maps.Set(0);
    EXPECT_TRUE(error.IsEmpty());
    EXPECT_TRUE(track.Nombre().IsEmpty()) << "the file was not touched";
  }
}

TEST_F(FicherosElementos, FilesNamedInAnyScriptOpenFromTheBrowserAndSaveUnderTheSameBytes) {
  guitest::DialogScript script;  // an unexpected dialog fails instead of waiting
  uitest::WriteScriptNamedFiles(carpeta_);
  Fija_Ultima_Ruta_Tipo(kFicherosBalizas, carpeta_.c_str());
  for (const std::string& nombre : uitest::ScriptNames()) {
    SCOPED_TRACE(nombre);
    TBalizas balizas;
    script.Act(kNavegador, guitest::ChooseRow(nombre));
    ASSERT_TRUE(Abre_Elemento_Dialogo(ManejadorMensajes(), &balizas, nullptr, nullptr));
    script.Verify();
    EXPECT_EQ(std::string(balizas.Nombre().Text()), carpeta_ + nombre);
    EXPECT_EQ(balizas.Num_Balizas(), 1);
    // Saved under its own name: the file is replaced, its old bytes kept beside it.
    balizas.Marca_Modificado();
    ASSERT_TRUE(Guarda_Elemento(ManejadorMensajes(), &balizas));
    EXPECT_FALSE(balizas.Esta_Modificado());
  }
  // What the system lists afterwards: each name, byte for byte, written again, and its
  // backup copy, no other name.
  std::vector<std::string> en_disco, esperados;
  for (const fs::directory_entry& e : fs::directory_iterator(carpeta_))
    en_disco.push_back(e.path().filename().string());
  for (const std::string& nombre : uitest::ScriptNames()) {
    esperados.insert(esperados.end(), {nombre, nombre + ".BAK"});
    EXPECT_NE(Leer(carpeta_ + nombre), uitest::kScriptNamedGpx) << nombre << " was not written again";
    EXPECT_EQ(Leer(carpeta_ + nombre + ".BAK"), uitest::kScriptNamedGpx) << nombre;
  }
  std::sort(en_disco.begin(), en_disco.end());
  std::sort(esperados.begin(), esperados.end());
  EXPECT_EQ(en_disco, esperados);
}

}  // namespace
