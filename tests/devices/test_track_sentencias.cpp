// Receiver sentence logs open as tracks: an NMEA capture and a Magellan track
// log give, point by point, the track GPSBabel reads from the same file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "devices/datos_gps_actual.h"
#include "devices/lector_nmea.h"
#include "devices/track_sentencias.h"
#include "services/config.h"
#include "services/config_puertos.h"
#include "services/registra.h"
#include "tests/common/test_env.h"
#include "tests/devices/capturas.h"
#include "tests/devices/garmin_fixture.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

namespace {

// A copy of a shared file under another name in the scratch folder.
std::string Copia(const std::string& origen, const std::string& nombre) {
  const std::string destino = testenv::ScratchDir() + nombre;
  std::ifstream in(origen, std::ios::binary);
  std::ofstream out(destino, std::ios::binary);
  out << in.rdbuf();
  return destino;
}

TEST(TrackSentencias, EveryPointIsTheOneGpsbabelReads) {
  REQUIRE_SHARED_TESTDATA();
  if (std::system("command -v gpsbabel > /dev/null 2>&1") != 0) MISSING_REFERENCE() << "gpsbabel not installed";
  const std::string dir = testenv::SharedTestdata();
  const struct {
    std::string fichero;
    const char* formato;
    size_t puntos;
  } casos[] = {
      // GGA and RMC of each second (ZDA, GSA, GSV, VTG between): one point a cycle.
      {Copia(dir + "gpsbabel/track/nmea", "captura.nmea"), "nmea", 154},
      // A Magellan track log: one $PMGNTRK line a point.
      {Copia(dir + "gpsbabel/dusky.trk", "dusky.LOG"), "magellan", 63},
  };
  Instala_Lector_Track_Sentencias();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.fichero);
    const std::vector<devtest::PuntoGpx> babel = devtest::Track_Gpsbabel(c.formato, c.fichero);
    ASSERT_EQ(babel.size(), c.puntos);
    TVolGPS track(nullptr);
    DString error;
    ASSERT_TRUE(track.Lee(c.fichero.c_str(), error, nullptr)) << error.Text();
    ASSERT_EQ(track.puntos.Count(), static_cast<int>(babel.size()));
    for (size_t i = 0; i < babel.size(); ++i) {
      const TPuntVol& p = track.puntos[static_cast<int>(i)];
      const devtest::PuntoGpx& b = babel[i];
      EXPECT_NEAR(p.posicion.lat, b.lat, 1e-8) << i;
      EXPECT_NEAR(p.posicion.lon, b.lon, 1e-8) << i;
      EXPECT_NEAR(p.Segundos(), b.t, 1e-3) << i;
      ASSERT_TRUE(p.Altitud_GPS().has_value()) << i;
      EXPECT_NEAR(*p.Altitud_GPS(), b.ele, 0.01) << i;
    }
  }
}

TEST(TrackSentencias, AFileWithoutAPositionOrUnreadableIsRefusedWithItsReason) {
  Instala_Lector_Track_Sentencias();
  const std::string sin = testenv::ScratchDir() + "sin_posicion.nmea";
  std::ofstream(sin) << "# a receiver without a fix\n$GPGGA,032908.379,,,,,0,00,,,M,,M,,*66\nnot a sentence\n";
  TVolGPS track(nullptr);
  DString error;
  EXPECT_FALSE(track.Lee(sin.c_str(), error, nullptr));
  EXPECT_NE(std::string(error.Text()).find("No position"), std::string::npos) << error.Text();
  EXPECT_EQ(track.puntos.Count(), 0);
  EXPECT_FALSE(track.Lee((testenv::ScratchDir() + "absent.log").c_str(), error, nullptr));
  EXPECT_NE(std::string(error.Text()).find("Cannot open"), std::string::npos) << error.Text();
}

// A file read as a track is not a receiver's link: with the NMEA log on, its lines
// stay out of the program log, while a live reader's line still goes in.
TEST(TrackSentencias, AFileReadWritesNothingToTheNmeaLog) {
  Instala_Lector_Track_Sentencias();
  const char* kDelFichero = "$GPGGA,101112.000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*56";
  const char* kDelEnlace = "$GPGGA,202122.000,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*55";
  const std::string fichero = testenv::ScratchDir() + "sin_registro.nmea";
  std::ofstream(fichero) << kDelFichero << "\n";
  const bool antes = Config().Log_NMEA.load();
  Config().Log_NMEA = true;
  TVolGPS track(nullptr);
  DString error;
  const bool leido = track.Lee(fichero.c_str(), error, nullptr);
  TLectorNMEA enlace;
  TDatosGPSActual fix;
  TConfigPuerto config;
  enlace.Interpreta_Sentencia(kDelEnlace, fix, config);
  Config().Log_NMEA = antes;
  ASSERT_TRUE(leido) << error.Text();
  EXPECT_EQ(track.puntos.Count(), 1);
  std::ifstream log(ProgramLog().Path().Text(), std::ios::binary);
  std::stringstream texto;
  texto << log.rdbuf();
  EXPECT_EQ(texto.str().find("101112.000"), std::string::npos);
  EXPECT_NE(texto.str().find("202122.000"), std::string::npos);
}

}  // namespace
