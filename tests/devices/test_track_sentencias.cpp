// Receiver sentence logs open as tracks: an NMEA capture and a Magellan track
// log give, point by point, the track GPSBabel reads from the same file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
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

// A receiver of two satellite systems sends each sentence once per system (GP and GA
// talkers; GGA, GNS, VTG, RMC every second): one point a second with its altitude and
// date, as GPSBabel reads the capture and as gpsd's decoder reports it.
TEST(TrackSentencias, AReceiverOfTwoSystemsGivesOnePointASecondWithItsAltitude) {
  if (!testenv::HaveTool("gpsbabel")) MISSING_REFERENCE() << "gpsbabel not installed";
  if (!testenv::HaveTool("gpsdecode")) MISSING_REFERENCE() << "gpsdecode not installed";
  Instala_Lector_Track_Sentencias();
  const std::string captura = testenv::SourceDir() + "/tests/data/devices/dos_constelaciones.nmea";
  const std::vector<devtest::PuntoGpx> babel = devtest::Track_Gpsbabel("nmea", captura);
  ASSERT_EQ(babel.size(), 10u);
  // gpsd's altitude above the sea of each second.
  std::map<double, double> gpsd;
  FILE* p = ::popen(("gpsdecode < '" + captura + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char linea[4096];
  while (std::fgets(linea, sizeof linea, p) != nullptr) {
    const devtest::Informe i = devtest::LeeInforme(linea);
    if (i.clase == "TPV" && i.Tiene("altMSL")) gpsd[devtest::SegundosIso(i.texto.at("time"))] = i.num.at("altMSL");
  }
  ::pclose(p);
  // gpsd reports from the second cycle on.
  ASSERT_EQ(gpsd.size(), 9u);
  TVolGPS track(nullptr);
  DString error;
  ASSERT_TRUE(track.Lee(captura.c_str(), error, nullptr)) << error.Text();
  ASSERT_EQ(track.puntos.Count(), 10);
  for (int i = 0; i < 10; ++i) {
    const TPuntVol& punto = track.puntos[i];
    const devtest::PuntoGpx& b = babel[static_cast<size_t>(i)];
    EXPECT_NEAR(punto.posicion.lat, b.lat, 1e-8) << i;
    EXPECT_NEAR(punto.posicion.lon, b.lon, 1e-8) << i;
    EXPECT_NEAR(punto.Segundos(), b.t, 1e-3) << i;
    ASSERT_TRUE(punto.Altitud_GPS().has_value()) << i;
    EXPECT_NEAR(*punto.Altitud_GPS(), b.ele, 0.01) << i;
    if (i > 0) EXPECT_NEAR(*punto.Altitud_GPS(), gpsd.at(b.t), 0.01) << i;
  }
}

// The smallest logs of such receivers: another system's copy of a sentence of the
// same time belongs to the cycle, so the point keeps its altitude and its date.
TEST(TrackSentencias, AnotherSystemsCopyOfASentenceBelongsToItsSecond) {
  Instala_Lector_Track_Sentencias();
  const std::string gga = "$GPGGA,043539.00,4333.190206,N,00127.618380,E,1,05,1.3,250.8,M,50.0,M,,*62\n";
  const std::string gga_ga = "$GAGGA,043539.00,4333.190206,N,00127.618380,E,1,05,1.3,250.8,M,50.0,M,,*73\n";
  const std::string rmc = "$GPRMC,043539.00,A,4333.190206,N,00127.618380,E,0.0,,040925,1.7,W,A,V*7C\n";
  const std::string rmc_ga = "$GARMC,043539.00,A,4333.190206,N,00127.618380,E,0.0,,040925,1.7,W,A,V*6D\n";
  const std::string gga2 = "$GPGGA,043540.00,4333.190231,N,00127.618420,E,1,05,1.3,251.1,M,50.0,M,,*6D\n";
  const std::string gga2_ga = "$GAGGA,043540.00,4333.190231,N,00127.618420,E,1,05,1.3,251.1,M,50.0,M,,*7C\n";
  const std::string rmc2 = "$GPRMC,043540.00,A,4333.190231,N,00127.618420,E,0.0,,040925,1.7,W,A,V*7B\n";
  const double k0439 = 1756960539.0;  // 2025-09-04 04:35:39 UTC
  const struct {
    const char* caso;
    std::string texto;
    std::vector<double> segundos;
    std::vector<float> altitudes;
  } casos[] = {
      {"GGA, RMC", gga + rmc, {k0439}, {250.8f}},
      {"GGA, RMC and another system's RMC", gga + rmc + rmc_ga, {k0439}, {250.8f}},
      {"two GGA and one RMC a second", gga + gga_ga + rmc + gga2 + gga2_ga + rmc2, {k0439, k0439 + 1}, {250.8f, 251.1f}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    const std::string fichero = testenv::ScratchDir() + "sistemas.nmea";
    std::ofstream(fichero, std::ios::binary) << c.texto;
    TVolGPS track(nullptr);
    DString error;
    ASSERT_TRUE(track.Lee(fichero.c_str(), error, nullptr)) << error.Text();
    ASSERT_EQ(track.puntos.Count(), static_cast<int>(c.segundos.size()));
    for (int i = 0; i < track.puntos.Count(); ++i) {
      EXPECT_NEAR(track.puntos[i].Segundos(), c.segundos[static_cast<size_t>(i)], 1e-3) << i;
      ASSERT_TRUE(track.puntos[i].Altitud_GPS().has_value()) << i;
      EXPECT_FLOAT_EQ(*track.puntos[i].Altitud_GPS(), c.altitudes[static_cast<size_t>(i)]) << i;
    }
  }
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
