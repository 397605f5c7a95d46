// The satellites dialog: a transfer thread's sentences reach it as a copy the
// message owns (the sender's text is gone before the dialog reads it, which
// AddressSanitizer would catch), it refreshes from the fleet every 800 ms only
// when opened without a handle variable, and the variable is cleared after.
// Over real receiver captures: each complete series of GSV sentences, posted as
// a transfer thread posts it, gives the satellites (PRN, elevation, azimuth,
// SNR) of the SKY report gpsd's own decoder (gpsdecode) makes of the same
// capture, report after report.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/datos_tarvolin.h"
#include "core/dstring.h"
#include "devices/evento_gps.h"
#include "devices/vista_satelites.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/display_headless.h"
#include "platform/window_system.h"
#include "tests/common/dialog_script.h"
#include "tests/common/test_env.h"
#include "tests/ui/dialogos_util.h"
#include "ui/dialogo_satelites.h"

namespace {

class ModeloSatelites : public TDatos_Tarvolin {
 public:
  void Actualiza(int, TElementoGPS*) override {}
  void Redibuja(void*, int) override {}
};

// Three GSV sentences of a real capture (GPSmap-76S.log): 11 satellites.
constexpr const char* kGSV =
    "$GPGSV,3,1,11,01,78,221,47,03,09,042,00,04,05,242,00,06,04,149,00*70\r\n"
    "$GPGSV,3,2,11,13,37,235,48,20,41,333,46,22,65,081,46,24,02,205,00*7B\r\n"
    "$GPGSV,3,3,11,25,20,108,00,27,08,281,00,28,17,339,39,,,,*4C\r\n";

// A worker posts the sentences from a text of its own that it frees at once.
void Envia_Desde_Hilo(platform::WindowSystem& ws, platform::WinHandle destino) {
  std::thread hilo([&ws, destino] {
    auto texto = std::make_unique<std::string>(kGSV);
    ws.Post(destino, MSG_COMM_ERROR_GPS, 3, 0,
            std::make_unique<platform::PayloadOf<DString>>(DString(texto->c_str())));
    texto.reset();
  });
  hilo.join();
  ws.RunUntilIdle();
}

class DialogoSatelites : public ::testing::Test {
 protected:
  void SetUp() override { dlgtest::CargaEntorno(); }
  void TearDown() override { dlgtest::Restaura_Botones(); }
  platform::ManualClock reloj_{1717236000000};
  platform::ScopedClock instalado_{reloj_};
  platform::HeadlessDisplay display_;
  platform::WindowSystem windows_{platform::ScreenModel{240, 320, 96}, display_};
  ModeloSatelites modelo_;
};

TEST_F(DialogoSatelites, AThreadsSentencesArriveAsAnOwnedCopyAndNoTimerRuns) {
  std::atomic<platform::WinHandle> ventana{0};
  guitest::DialogScript guion;
  guion.Act(131, [&](platform::Dialog& d) {
    EXPECT_EQ(ventana.load(), d.Handle());
    Envia_Desde_Hilo(d.Windows(), ventana.load());
    const TVistaSatelites& v = VistaSatelites();
    ASSERT_EQ(v.Num_Satelites(), 11);
    EXPECT_EQ(v.Satelite(0).prn, 1);
    EXPECT_EQ(v.Satelite(0).elevation, 78);
    EXPECT_EQ(v.Satelite(0).azimuth, 221);
    EXPECT_EQ(v.hay_fix, 1);
    // No timer: 800 ms later the view still holds the thread's satellites.
    reloj_.Advance(1600);
    d.Windows().RunUntilIdle();
    EXPECT_EQ(VistaSatelites().Num_Satelites(), 11);
    d.Press(platform::kIdOk);
  });
  EXPECT_EQ(Dialogo_Satelites(&modelo_, &ventana), platform::kIdOk);
  EXPECT_EQ(ventana.load(), 0u);  // the thread must stop posting
}

TEST_F(DialogoSatelites, WithoutAHandleVariableItRereadsTheFleetEvery800Ms) {
  guitest::DialogScript guion;
  guion.Act(131, [&](platform::Dialog& d) {
    Envia_Desde_Hilo(d.Windows(), d.Handle());
    ASSERT_EQ(VistaSatelites().Num_Satelites(), 11);
    reloj_.Advance(kPeriodoSatelites);
    d.Windows().RunUntilIdle();
    EXPECT_EQ(VistaSatelites().Num_Satelites(), 0);  // the fleet has no fix
    d.Press(platform::kIdCancel);
  });
  EXPECT_EQ(Dialogo_Satelites(&modelo_, nullptr), platform::kIdCancel);
}

using Satelite = std::tuple<int, double, double, double>;  // PRN, elevation, azimuth, SNR
using Cielo = std::vector<Satelite>;

// Consecutive equal skies as one (a receiver repeats its series; gpsd reports
// some twice).
std::vector<Cielo> Sin_Repetidos(const std::vector<Cielo>& cielos) {
  std::vector<Cielo> r;
  for (const Cielo& c : cielos)
    if (r.empty() || r.back() != c) r.push_back(c);
  return r;
}

// gpsd's SKY reports of a capture, each sorted by PRN (an empty SNR is 0).
std::vector<Cielo> Cielos_Gpsd(const std::string& captura) {
  const std::string orden = "gpsdecode < '" + captura +
                            "' | jq -r 'select(.class == \"SKY\" and .satellites != null) | "
                            "([.satellites[] | \"\\(.PRN) \\(.el // 0) \\(.az // 0) \\(.ss // 0)\"] | join(\";\"))'";
  std::vector<Cielo> cielos;
  FILE* p = ::popen(orden.c_str(), "r");
  if (p == nullptr) return cielos;
  char linea[8192];
  while (std::fgets(linea, sizeof linea, p) != nullptr) {
    Cielo c;
    std::istringstream partes(linea);
    for (std::string sat; std::getline(partes, sat, ';');) {
      std::istringstream campos(sat);
      Satelite s;
      campos >> std::get<0>(s) >> std::get<1>(s) >> std::get<2>(s) >> std::get<3>(s);
      if (campos) c.push_back(s);
    }
    std::sort(c.begin(), c.end());
    cielos.push_back(c);
  }
  ::pclose(p);
  return cielos;
}

// The capture's complete GSV series, each as the text a transfer thread posts.
std::vector<std::string> Series_GSV(const std::string& captura) {
  std::ifstream en(captura, std::ios::binary);
  std::vector<std::string> series;
  std::string actual;
  for (std::string linea; std::getline(en, linea);) {
    if (!linea.empty() && linea.back() == '\r') linea.pop_back();
    if (linea.size() < 10 || linea[0] != '$' || linea.compare(3, 3, "GSV") != 0) continue;
    int total = 0, numero = 0;
    if (std::sscanf(linea.c_str() + 7, "%d,%d", &total, &numero) != 2) continue;
    if (numero == 1) actual.clear();
    actual += linea + "\r\n";
    if (numero == total) series.push_back(actual);
  }
  return series;
}

Cielo Cielo_Vista() {
  const TVistaSatelites& v = VistaSatelites();
  Cielo c;
  for (int i = 0; i < v.Num_Satelites(); ++i) {
    const TInfoSatelite& s = v.Satelite(i);
    c.emplace_back(s.prn, s.elevation, s.azimuth, s.snr);
  }
  std::sort(c.begin(), c.end());
  return c;
}

TEST_F(DialogoSatelites, EachSeriesGivesTheSatellitesOfGpsdsSkyReport) {
  REQUIRE_SHARED_TESTDATA();
  for (const char* herramienta : {"gpsdecode", "jq"})
    if (!testenv::HaveTool(herramienta)) MISSING_REFERENCE() << herramienta << " not installed";
  // Captures of receivers of one satellite system whose series gpsd reports
  // as they come (a mixed GPS and GLONASS receiver's two series make one report).
  const char* kCapturas[] = {"GPSmap-76S.log", "foretrex-201.log", "garmin17n.log",   "garmin38.log", "garmin48.log",
                             "haicom-305N.log", "iTrek.log",       "magellan315.log", "tomtom-mkII.log"};
  int cielos = 0;
  for (const char* nombre : kCapturas) {
    SCOPED_TRACE(nombre);
    const std::string captura = testenv::SharedTestdata() + "gpsd/" + nombre;
    const std::vector<Cielo> esperados = Sin_Repetidos(Cielos_Gpsd(captura));
    ASSERT_FALSE(esperados.empty());
    std::atomic<platform::WinHandle> ventana{0};
    std::vector<Cielo> vistos;
    guitest::DialogScript guion;
    guion.Act(131, [&](platform::Dialog& d) {
      for (const std::string& serie : Series_GSV(captura)) {
        d.Windows().Post(ventana.load(), MSG_COMM_ERROR_GPS, 3, 0,
                         std::make_unique<platform::PayloadOf<DString>>(DString(serie.c_str())));
        d.Windows().RunUntilIdle();
        vistos.push_back(Cielo_Vista());
      }
      d.Press(platform::kIdOk);
    });
    EXPECT_EQ(Dialogo_Satelites(&modelo_, &ventana), platform::kIdOk);
    EXPECT_EQ(Sin_Repetidos(vistos), esperados);
    cielos += static_cast<int>(esperados.size());
  }
  EXPECT_GT(cielos, 60);
}

}  // namespace
