// A plug-in's track format opened as a track: a plug-in answering with an IGC
// file's text gives the track that file gives; one delivering points into the
// receiver gives those points with its header's texts; a damaged point record
// or a missing plug-in is an error and no track.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/test_env.h"
#include "tests/elements/elements_util.h"
#include "tests/vector/plugin_util.h"
#include "tracks/lectores_track.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"
#include "vector/lista_plugins.h"
#include "vector/track_plugin.h"

namespace {

// Drives the program's own track loading with a scripted plug-in behind it. A test puts a plug-in
// in the folder with Instala, loads the folder with Carga, whose empty text means no error, and
// then gives TVolGPS::Lee_Fichero the path of a script written by Guion. The script's key=value
// lines decide what the plug-in answers, so one library can play good, failing and damaged tracks.
// Instala has to come before Carga.
class TrackPlugIn : public plugtest::PlugInFolder {
 protected:
  void SetUp() override {
    PlugInFolder::SetUp();
    elemtest::CargaEntorno();
    Instala_Lector_Track_PlugIn();
  }
};

TEST_F(TrackPlugIn, AnIgcTextFromThePlugInGivesTheFlightOfThatFile) {
  REQUIRE_SHARED_TESTDATA();
  Instala("Bueno");
  ASSERT_TRUE(Carga().IsEmpty());
  const std::string igc = testenv::SharedTestdata() + "gpsbabel/track/92GV66G1.igc";
  TVolGPS directo(nullptr), por_plugin(nullptr);
  DString error;
  ASSERT_TRUE(directo.Lee_Fichero(igc.c_str(), error, nullptr, false)) << error.Text();
  // The extension is in capitals here and in small letters in the other scripts, so the format has
  // to be found in either case.
  ASSERT_TRUE(por_plugin.Lee_Fichero(Guion("flight.TTRK", "igc=" + igc).c_str(), error, nullptr, false))
      << error.Text();
  ASSERT_EQ(por_plugin.puntos.Count(), directo.puntos.Count());
  // Two empty tracks would also have equal counts; this keeps the loop below from passing without
  // comparing anything.
  ASSERT_GT(directo.puntos.Count(), 700);
  for (int i = 0; i < directo.puntos.Count(); ++i) {
    EXPECT_EQ(por_plugin.puntos[i].posicion.lat, directo.puntos[i].posicion.lat) << i;
    EXPECT_EQ(por_plugin.puntos[i].posicion.lon, directo.puntos[i].posicion.lon) << i;
    EXPECT_EQ(por_plugin.puntos[i].Segundos(), directo.puntos[i].Segundos()) << i;
  }
  // A plug-in failure is the track's error.
  TVolGPS fallido(nullptr);
  EXPECT_FALSE(fallido.Lee_Fichero(Guion("bad.ttrk", "abre=0").c_str(), error, nullptr, false));
  EXPECT_STREQ(error.Text(), "scripted track failure");
}

TEST_F(TrackPlugIn, PointsDeliveredOneByOneWithTheHeadersTexts) {
  Instala("PuntoAPunto");
  ASSERT_TRUE(Carga().IsEmpty());
  TVolGPS t(nullptr);
  DString error;
  // The script announces 2000000000 points but delivers three, and the track must hold only those
  // delivered. A point reads longitude, latitude, GPS altitude, barometric altitude and seconds.
  ASSERT_TRUE(t.Lee_Fichero(Guion("walk.ttrk",
                                  "corto=Walk\ndescripcion=Along the ridge\nlugar=Montseny\nanuncia=2000000000\n"
                                  "puntos=2.25,41.5,1200,1190.5,1717236000;2.26,41.51,1210,1201,1717236060;"
                                  "2.27,41.52,1220,1212,1717236120")
                                .c_str(),
                            error, nullptr, false))
      << error.Text();
  ASSERT_EQ(t.puntos.Count(), 3);
  EXPECT_STREQ(t.nombre_corto.Text(), "Walk");
  EXPECT_STREQ(t.descripcion.Text(), "Along the ridge");
  EXPECT_STREQ(t.lugar.Text(), "Montseny");
  EXPECT_NEAR(t.puntos[1].posicion.lon, 2.26, 1e-9);
  EXPECT_NEAR(t.puntos[1].posicion.lat, 41.51, 1e-9);
  EXPECT_EQ(t.puntos[1].Altitud_GPS(), 1210.0f);
  EXPECT_EQ(t.puntos[1].Altitud_Baro(), 1201.0f);
  // Exact equality needs more than float precision: floats of this size are 128 apart, and
  // 1717236120 would become 1717236096.
  EXPECT_EQ(t.puntos[2].Segundos(), 1717236120.0);

  TVolGPS corto(nullptr);
  // The point's values are well formed, so the refusal comes from registro_corto alone.
  EXPECT_FALSE(corto.Lee_Fichero(Guion("short.ttrk", "registro_corto=1\npuntos=2.25,41.5,1200,1190,1717236000")
                                     .c_str(),
                                 error, nullptr, false));
  EXPECT_EQ(corto.puntos.Count(), 0);
  EXPECT_NE(std::string(error.Text()).find("damaged point"), std::string::npos) << error.Text();
  TVolGPS vacio(nullptr);
  // A script that sets nothing delivers no points, which counts as a failure and not as an empty
  // track.
  EXPECT_FALSE(vacio.Lee_Fichero(Guion("empty.ttrk", "").c_str(), error, nullptr, false));
  EXPECT_NE(std::string(error.Text()).find("no point"), std::string::npos) << error.Text();
}

TEST_F(TrackPlugIn, WithoutAPlugInTheFormatIsUnknown) {
  // Nothing was installed, and loading an empty folder is no error.
  ASSERT_TRUE(Carga().IsEmpty());
  TVolGPS t(nullptr);
  DString error;
  EXPECT_FALSE(t.Lee_Fichero(Guion("alone.ttrk", "").c_str(), error, nullptr, false));
  EXPECT_NE(std::string(error.Text()).find("Unknown file format opening track"), std::string::npos) << error.Text();
}

}  // namespace
