// The recovery copies of the session's end: each modified element goes to a
// new file of the recovery folder, named after the user's file or the
// element's own name and listed with them (gpsbabel reads the waypoints back; the
// route and the track are read back by the program), never over the user's
// file or an earlier copy; one log line names each; the list offers them once.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/recuperacion.h"
#include "core/filenames.h"
#include "elements/balizas.h"
#include "elements/fichero_comun.h"
#include "elements/ruta.h"
#include "services/registra.h"
#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"
#include "tests/geodesy/proyecciones_util.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

namespace {

class RecuperacionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaProyecciones();
    elemtest::CargaEntorno();
    carpeta = testenv::ScratchDir() + "recuperacion-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
    std::filesystem::remove_all(carpeta);
  }
  static std::string Log() {
    DString path("recuperacion_log.txt");
    PathInProgramDir(path, true);
    return testenv::FileText(path.Text());
  }
  std::string carpeta;
};

TEST_F(RecuperacionTest, ModifiedElementsGoToNewCopiesListedOnce) {
  if (!testenv::HaveTool("gpsbabel")) MISSING_REFERENCE() << "gpsbabel not installed";
  // The user's waypoint file, which the copy must leave as it is.
  const std::string usuario = testenv::ScratchDir() + "recuperacion_usuario.gpx";
  std::ofstream(usuario) << "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"test\"></gpx>\n";
  const std::string antes = testenv::FileText(usuario);
  TBalizas set(nullptr);
  set.Pon_Nombre(usuario.c_str());
  set.Pon_Flag(kFlagSinFichero, false);
  for (const auto& [nombre, lat] : {std::pair{"ADDED", 40.3}, std::pair{"Hut", 40.4}}) {
    auto* b = new TBaliza(&set);
    b->nombre = nombre;
    b->posicion.lat = lat, b->posicion.lon = -105.3, b->posicion.altitud = 10;
    set.Anyade_Baliza(b);
  }
  // A route read with others from a GPX file: the file is theirs together, the
  // route has its own name.
  const std::string mixto = testenv::ScratchDir() + "recuperacion_mixto.gpx";
  TRuta ruta(nullptr);
  ruta.Pon_Nombre("Low Road");
  ruta.Pon_Fichero_Comun(std::make_shared<const TFicheroComun>(mixto.c_str(), 3));
  ruta.Anyade_Baliza_En(set.Retorna_Baliza(0)->posicion, "R1");
  ruta.Anyade_Baliza_En(set.Retorna_Baliza(1)->posicion, "R2");
  ruta.Pon_Flag(kFlagSinFichero);
  TVolGPS track(nullptr);
  track.Pon_Nombre("/nowhere/vuelo.trk");
  for (int i = 0; i < 3; ++i) {
    auto* p = new TPuntVol;
    p->posicion.lat = 45 + i * 0.01, p->posicion.lon = 3;
    p->Pon_Segundos(1719792000.0 + 60.0 * i);
    track.Inserta_Punto(p, -1, false);
  }
  DString log_path("recuperacion_log.txt");
  PathInProgramDir(log_path, true);
  std::remove(log_path.Text());
  std::vector<TCopiaRecuperacion> primeras;
  {
    TRegistraGPS log("recuperacion_log.txt");
    TRecuperacion recuperacion(carpeta);
    EXPECT_TRUE(recuperacion.Guarda(set));
    EXPECT_TRUE(recuperacion.Guarda(ruta));
    EXPECT_TRUE(recuperacion.Guarda(track));
    EXPECT_TRUE(recuperacion.Cierra());
    primeras = recuperacion.Pendientes();
  }
  EXPECT_EQ(testenv::FileText(usuario), antes);
  // The copies are not the elements' files: each keeps its name, still unsaved.
  EXPECT_EQ(set.Nombre(), DString(usuario.c_str()));
  EXPECT_EQ(ruta.Nombre(), DString("Low Road"));
  EXPECT_TRUE(set.Esta_Modificado() && ruta.Esta_Modificado() && ruta.Tiene_Flag(kFlagSinFichero));
  ASSERT_EQ(primeras.size(), 3u) << testenv::FileText(carpeta + "pending.txt");
  EXPECT_EQ(primeras[0].copia, DString((carpeta + "recuperacion_usuario.gpx").c_str()));
  EXPECT_EQ(primeras[0].original, DString(usuario.c_str()));
  EXPECT_TRUE(primeras[0].nombre.IsEmpty());
  EXPECT_FALSE(primeras[0].varios);
  EXPECT_EQ(primeras[1].copia, DString((carpeta + "Low Road.rte").c_str()));
  EXPECT_EQ(primeras[1].original, DString(mixto.c_str()));
  EXPECT_EQ(primeras[1].nombre, DString("Low Road"));
  EXPECT_TRUE(primeras[1].varios);
  EXPECT_EQ(primeras[2].copia, DString((carpeta + "vuelo.trk").c_str()));
  const std::string log = Log();
  for (const auto& c : primeras) {
    const std::string nombre = c.original.IsEmpty() ? "(never saved)" : c.original.Text();
    EXPECT_NE(log.find("Unsaved edits kept for recovery: " + nombre + " in " + c.copia.Text()), std::string::npos)
        << log;
  }

  // gpsbabel reads both waypoints from the copy; the program reads the route and the track back.
  const std::string leido = testenv::ScratchDir() + "recuperacion_ref.gpx";
  const std::string orden = "gpsbabel -i gpx -f '" + std::string(primeras[0].copia.Text()) + "' -o gpx -F '" + leido + "'";
  ASSERT_EQ(std::system(orden.c_str()), 0) << orden;
  const std::string gpx = testenv::FileText(leido);
  EXPECT_NE(gpx.find("<name>ADDED</name>"), std::string::npos) << gpx;
  EXPECT_NE(gpx.find("<name>Hut</name>"), std::string::npos) << gpx;
  DString error;
  TRuta ruta_leida(nullptr);
  ASSERT_TRUE(ruta_leida.Lee(primeras[1].copia.Text(), error, nullptr)) << error.Text();
  EXPECT_EQ(ruta_leida.Num_Balizas(), 2);
  TVolGPS track_leido(nullptr);
  ASSERT_TRUE(track_leido.Lee(primeras[2].copia.Text(), error, nullptr)) << error.Text();
  EXPECT_EQ(track_leido.puntos.Count(), 3);

  // A second end writes beside the first copies, and the list holds both ends'
  // until it is offered.
  TRecuperacion otra(carpeta);
  set.Marca_Modificado();
  EXPECT_TRUE(otra.Guarda(set));
  EXPECT_TRUE(otra.Cierra());
  const auto todas = otra.Pendientes();
  ASSERT_EQ(todas.size(), 4u);
  EXPECT_EQ(todas[3].copia, DString((carpeta + "recuperacion_usuario-2.gpx").c_str()));
  otra.Olvida_Pendientes();
  EXPECT_TRUE(otra.Pendientes().empty());
  EXPECT_TRUE(FileExists(todas[0].copia.Text()));
}

}  // namespace
