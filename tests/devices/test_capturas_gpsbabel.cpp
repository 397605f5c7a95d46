// The same receiver captures through GPSBabel's NMEA reader: its track points are the
// fixes of the sentence library.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/clock.h"
#include "tests/common/test_env.h"
#include "tests/devices/capturas.h"
#include "tests/devices/garmin_fixture.h"

namespace {

using devtest::PuntoGpx;

std::vector<PuntoGpx> Gpsbabel(const std::string& captura) { return devtest::Track_Gpsbabel("nmea", captura); }

bool MismaPosicion(const TDatosGPSActual& f, const PuntoGpx& p) {
  return std::fabs(f.position.lat - p.lat) <= 1e-6 && std::fabs(f.position.lon - p.lon) <= 1e-6;
}

TEST(CapturasGpsbabel, PuntosIgualAGpsbabel) {
  REQUIRE_SHARED_TESTDATA();
  if (std::system("command -v gpsbabel > /dev/null 2>&1") != 0) MISSING_REFERENCE() << "gpsbabel not installed";
  int total = 0;
  for (const std::string& c : devtest::Capturas()) {
    const std::string ruta = devtest::CarpetaGpsd() + c;
    const std::vector<PuntoGpx> babel = Gpsbabel(ruta);
    if (babel.empty()) continue;  // binary captures, or no date for GPSBabel to keep points
    // Sentences without a date (GLL, GGA) take the day of the capture.
    platform::ManualClock reloj(static_cast<int64_t>(babel.front().t * 1000.0));
    platform::ScopedClock instalado(reloj);
    TConfigPuerto config;
    config.opcion = false;
    TDatosGPSActual fix;
    std::vector<TDatosGPSActual> nuestros;
    std::set<long long> segundos;
    devtest::Reproduce(devtest::Lineas(ruta), config, fix, {}, [&](const TDatosGPSActual& f, bool) {
      if (!f.fix_valid) return;
      nuestros.push_back(f);
      segundos.insert(static_cast<long long>(std::floor(f.time.ToSeconds())));
    });
    // GPSBabel merges the sentences of a cycle its own way: the point it writes at a
    // new RMC time may carry the position and altitude of the last GGA, a cycle or
    // more before. So each point's time must be one of our fixes' times (whole
    // seconds, as GPSBabel writes them), its position one of our fixes' positions,
    // and its altitude, when it has one, that of one of our fixes at that position.
    int iguales = 0, cero = 0;
    for (const PuntoGpx& p : babel) {
      EXPECT_TRUE(segundos.count(static_cast<long long>(p.t))) << c << ": no fix at " << p.t;
      bool posicion = false, con_altitud = false, altitud = std::isnan(p.ele);
      for (const TDatosGPSActual& f : nuestros) {
        if (!MismaPosicion(f, p)) continue;
        posicion = true;
        if (!f.altitude) continue;
        con_altitud = true;
        altitud = altitud || std::fabs(*f.altitude - p.ele) <= 0.01;
      }
      // A GGA altitude of exactly 0 ("00000" of some Magellan receivers) is read as
      // not known; GPSBabel writes 0.
      if (!altitud && !con_altitud && p.ele == 0.0) {
        altitud = true;
        ++cero;
      }
      EXPECT_TRUE(posicion) << c << ": no fix at " << p.lat << " " << p.lon;
      EXPECT_TRUE(altitud) << c << ": no fix with altitude " << p.ele << " at " << p.lat << " " << p.lon;
      iguales += posicion && altitud;
    }
    std::printf("%-24s %3zu GPSBabel points, %d equal ours (%d with altitude 0 read as not known)\n", c.c_str(),
                babel.size(), iguales, cero);
    total += iguales;
  }
  EXPECT_GT(total, 150);
}

}  // namespace
