// An APRS log opens as a track: the first station's positions, as decode_aprs
// prints them for the same packets, in the file's order; other stations,
// messages, telemetry and notes add nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "devices/track_aprs.h"
#include "tests/common/test_env.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

namespace {

// Signed decimal degrees, south and west negative; the altitude stays in feet, as printed.
struct PosicionDecodeAprs {
  double lat, lon, pies;
};

// The positions decode_aprs prints for the file ("N 61 34.2876, W 155 40.0931,
// alt 42496 ft"), its colour escapes taken out.
std::vector<PosicionDecodeAprs> Posiciones_Decode_Aprs(const std::string& fichero) {
  const std::string salida = testenv::ScratchDir() + "track_aprs_decode.txt";
  // Only positions followed by an altitude pass the grep, each match on its own line. The shell
  // returns the status of the pipeline's last command, so the check below fails when grep finds no
  // position, not when decode_aprs itself fails.
  const std::string orden = "decode_aprs '" + fichero + "' 2>&1 | sed 's/\\x1b\\[[0-9;]*[A-Za-z]//g' | grep -o "
                            "'[NS] [0-9]* [0-9.]*, [EW] [0-9]* [0-9.]*, alt -\\?[0-9]* ft' > '" + salida + "'";
  EXPECT_EQ(std::system(orden.c_str()), 0) << orden;
  std::vector<PosicionDecodeAprs> out;
  std::ifstream f(salida);
  for (std::string l; std::getline(f, l);) {
    char ns = 0, ew = 0;
    int gla = 0, glo = 0;
    double mla = 0, mlo = 0, pies = 0;
    // All seven conversions must succeed, or the line is skipped.
    if (std::sscanf(l.c_str(), "%c %d %lf, %c %d %lf, alt %lf", &ns, &gla, &mla, &ew, &glo, &mlo, &pies) != 7)
      continue;
    // Minutes become a fraction of a degree before the sign is applied: N 61 34.2876 gives
    // 61.57146 and W 155 40.0931 gives about -155.66822.
    out.push_back({(gla + mla / 60) * (ns == 'S' ? -1 : 1), (glo + mlo / 60) * (ew == 'W' ? -1 : 1), pies});
  }
  return out;
}

TEST(TrackAPRS, TheFirstStationsPositionsAreTheOnesDecodeAprsPrints) {
  REQUIRE_SHARED_TESTDATA();
  if (!testenv::HaveTool("decode_aprs")) MISSING_REFERENCE() << "decode_aprs (direwolf) not installed";
  const std::string globo = testenv::SharedTestdata() + "direwolf/telem-m0xer-3.txt";
  const std::vector<PosicionDecodeAprs> esperado = Posiciones_Decode_Aprs(globo);
  // Stops the test here on any other count, since the loop below indexes this vector up to 2.
  ASSERT_EQ(esperado.size(), 3u);
  // The balloon's log with a note first and another station's reports among its own.
  std::ifstream in(globo, std::ios::binary);
  std::stringstream lineas;
  lineas << in.rdbuf();
  std::string texto = "# received at the club station\n" + lineas.str();
  // The inner search finds the station's first packet; starting one character later finds its
  // second. The other station's report thus lands between two of the balloon's own.
  const size_t segunda = texto.find("M0XER-3>APRS63", texto.find("M0XER-3>APRS63") + 1);
  texto.insert(segunda, "N0CALL>APRS,WIDE2-2:!4130.50N/00210.25E-Hello\n");
  texto += "N0CALL>APRS:=4130.50S\\00210.25W>\n";
  const std::string fichero = testenv::ScratchDir() + "balloon.APRS";
  // The temporary stream closes at the end of the statement, so the whole text is on disk before
  // Lee opens the file.
  std::ofstream(fichero, std::ios::binary) << texto;

  Instala_Lector_Track_APRS();
  TVolGPS track(nullptr);
  DString error;
  ASSERT_TRUE(track.Lee(fichero.c_str(), error, nullptr)) << error.Text();
  EXPECT_STREQ(track.nombre_corto.Text(), "M0XER-3");
  ASSERT_EQ(track.puntos.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    const TPuntVol& p = track.puntos[i];
    // decode_aprs prints four decimals of a minute.
    EXPECT_NEAR(p.posicion.lat, esperado[i].lat, 0.6e-4 / 60) << i;
    // Rounding to four decimals is off by up to 0.00005 minute; the tolerance is 0.00006 minute, a
    // millionth of a degree.
    EXPECT_NEAR(p.posicion.lon, esperado[i].lon, 0.6e-4 / 60) << i;
    ASSERT_TRUE(p.Altitud_GPS().has_value()) << i;
    // Feet to metres: 42496 ft is 12952.78 m.
    EXPECT_NEAR(*p.Altitud_GPS(), esperado[i].pies * 0.3048, 0.01) << i;
    EXPECT_FALSE(p.Tiene_Tiempo()) << i;
  }
}

TEST(TrackAPRS, ALogWithoutAPositionOrUnreadableIsRefusedWithItsReason) {
  Instala_Lector_Track_APRS();
  const std::string sin = testenv::ScratchDir() + "mensajes.aprs";
  std::ofstream(sin) << "# only messages\n2E0TOY>APRS::M0XER-3  :BITS.11111111,10mW research balloon\n"
                        "N0CALL>APRS:>Status text\nnot a packet\n";
  TVolGPS track(nullptr);
  DString error;
  EXPECT_FALSE(track.Lee(sin.c_str(), error, nullptr));
  EXPECT_NE(std::string(error.Text()).find("No APRS position"), std::string::npos) << error.Text();
  EXPECT_EQ(track.puntos.Count(), 0);
  // The same track and error are used again, so the text must now name the new failure.
  EXPECT_FALSE(track.Lee((testenv::ScratchDir() + "absent.aprs").c_str(), error, nullptr));
  EXPECT_NE(std::string(error.Text()).find("Cannot open"), std::string::npos) << error.Text();
}

}  // namespace
