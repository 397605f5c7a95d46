// Satellites from the GSV and GSA sentences of real captures, against gpsd's SKY
// reports of the same sentences.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <utility>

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

// NMEA 4.00 receivers of several systems send GSA with the "GN" talker and no system
// id: a number belongs to the system its range says, once. GPS 14 is used, BeiDou 14
// (in view under the same number) is not, BeiDou 205 is BeiDou 5: as gpsd's SKY report.
TEST(SatelitesGpsd, UnGSASinSistemaMarcaCadaNumeroUnaVez) {
  if (!testenv::HaveTool("gpsdecode")) MISSING_REFERENCE() << "gpsdecode not installed";
  const auto con_suma = [](const std::string& cuerpo) {
    unsigned x = 0;
    for (char c : cuerpo) x ^= static_cast<unsigned char>(c);
    char cs[8];
    std::snprintf(cs, sizeof cs, "*%02X\r\n", x);
    return "$" + cuerpo + cs;
  };
  const std::string texto = con_suma("GNRMC,120000.00,A,4807.038,N,01131.000,E,0.0,0.0,010125,,,A") +
                            con_suma("GNGGA,120000.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") +
                            con_suma("GNGSA,A,3,14,22,,,,,,,,,,,1.5,0.9,1.2") +
                            con_suma("GNGSA,A,3,205,70,,,,,,,,,,,1.5,0.9,1.2") +
                            con_suma("GPGSV,1,1,02,14,45,100,40,22,30,200,35") +
                            con_suma("GLGSV,1,1,02,70,10,10,20,71,12,12,22") +
                            con_suma("GBGSV,1,1,02,14,50,120,38,05,20,300,30");
  const std::string ruta = testenv::ScratchDir() + "gsa_sin_sistema.log";
  std::ofstream(ruta, std::ios::binary) << texto;
  // gpsd's last SKY report: (gnssid, svid) -> used.
  std::map<std::pair<int, int>, bool> suyos;
  FILE* p = ::popen(("gpsdecode < '" + ruta + "'").c_str(), "r");
  ASSERT_NE(p, nullptr);
  char linea[8192];
  std::string ultimo;
  while (std::fgets(linea, sizeof linea, p) != nullptr)
    if (std::strstr(linea, "\"class\":\"SKY\"") != nullptr && std::strstr(linea, "\"satellites\"") != nullptr) ultimo = linea;
  ::pclose(p);
  const devtest::Informe sky = devtest::LeeInforme(ultimo);
  for (const devtest::Informe& s : devtest::LeeArray(sky.satelites))
    suyos[{static_cast<int>(s.num.at("gnssid")), static_cast<int>(s.num.at("svid"))}] = s.texto.at("used") == "true";
  ASSERT_EQ(suyos.size(), 6u) << ultimo;
  // gpsd's system ids against the NMEA ones of the view.
  const std::map<int, int> kSistema = {{kSistemaGPS, 0}, {kSistemaGLONASS, 6}, {kSistemaBeiDou, 3}};
  TVistaSatelites vista;
  vista.Lee_NMEA(texto.c_str(), true, true);
  ASSERT_EQ(vista.Num_Satelites(), 6);
  for (int i = 0; i < vista.Num_Satelites(); ++i) {
    const TInfoSatelite& s = vista.Satelite(i);
    // gpsd numbers GLONASS from 1, NMEA from 65.
    const std::pair<int, int> clave{kSistema.at(s.sistema), s.sistema == kSistemaGLONASS ? s.prn - 64 : s.prn};
    ASSERT_TRUE(suyos.count(clave)) << s.sistema << " " << s.prn;
    EXPECT_EQ(s.used != 0, suyos.at(clave)) << "system " << s.sistema << " satellite " << s.prn;
  }
}

}  // namespace
