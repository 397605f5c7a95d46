// Satellites from the GSV and GSA sentences of real captures, against gpsd's SKY
// reports of the same sentences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "devices/vista_satelites.h"
#include "tests/common/test_env.h"
#include "tests/devices/capturas.h"

namespace {

TEST(SatelitesGpsd, IgualQueLosInformesSky) {
  REQUIRE_SHARED_TESTDATA();
  int informes = 0, satelites = 0, parciales = 0;
  for (const std::string& c : devtest::Capturas()) {
    if (devtest::EsBinaria(c)) continue;
    const std::vector<devtest::Paso> pasos = devtest::LeeChk(devtest::CarpetaGpsd() + c + ".chk");
    std::vector<std::string> sentencias;
    for (const auto& p : pasos) sentencias.push_back(p.sentencia);
    TConfigPuerto config;
    TDatosGPSActual fix;
    TVistaSatelites vista;
    devtest::Reproduce(sentencias, config, fix, [&](size_t i, const char* tipo, bool) {
      if (std::strcmp(tipo, "GSV") != 0) return;
      for (const devtest::Informe& r : pasos[i].informes) {
        if (r.clase != "SKY" || r.satelites.empty()) continue;
        vista.Lee_NMEA((fix.gsv_text + fix.gsa_text).Text(), false, true);
        const std::vector<devtest::Informe> suyos = devtest::LeeArray(r.satelites);
        ++informes;
        // A receiver that sends one part of its GSV series per cycle: the view holds
        // the part of this cycle (a new series starts after any other sentence),
        // gpsd gathers the parts. Then every satellite of ours is one of gpsd's.
        const bool parcial = fix.gsv_text.Compare("$GPGSV,", 7) == 0 && fix.gsv_text.CharAt(9) != '1';
        if (parcial) ++parciales;
        else EXPECT_EQ(vista.Num_Satelites(), static_cast<int>(suyos.size())) << c << " line " << i;
        for (const devtest::Informe& s : suyos) {
          const int prn = static_cast<int>(s.num.at("PRN"));
          int k = 0;
          while (k < vista.Num_Satelites() && vista.Satelite(k).prn != prn) ++k;
          if (k == vista.Num_Satelites()) {
            if (!parcial) ADD_FAILURE() << c << " line " << i << ": satellite " << prn << " missing";
            continue;
          }
          const TInfoSatelite& n = vista.Satelite(k);
          // gpsd leaves out what the sentence left empty; the view reads it as 0.
          auto num = [&](const char* k) { return s.Tiene(k) ? s.num.at(k) : 0.0; };
          EXPECT_EQ(n.elevation, num("el")) << c << " " << prn;
          EXPECT_EQ(n.azimuth, num("az")) << c << " " << prn;
          EXPECT_EQ(n.signal, std::min(100.0, 2.0 * num("ss"))) << c << " " << prn;
          EXPECT_EQ(n.used != 0, s.texto.at("used") == "true") << c << " " << prn;
          ++satelites;
        }
      }
    });
  }
  std::printf("%d SKY reports (%d of a partial series by design), %d satellites compared\n", informes,
              parciales, satelites);
  EXPECT_GT(satelites, 500);
}

}  // namespace
