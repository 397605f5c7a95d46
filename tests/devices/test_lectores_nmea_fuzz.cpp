// Random and mutated sentences through the parser and every reader: no read past a
// sentence, no crash, outputs finite where a reader answered yes (run under ASan/UBSan).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "devices/lectores_nmea.h"
#include "devices/sentencias_dispositivo.h"
#include "devices/vista_satelites.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "services/config_puertos.h"
#include "tests/common/test_env.h"
#include "tests/devices/capturas.h"
#include "tracks/punt_vol.h"

namespace {

std::vector<std::string> Semillas() {
  std::vector<std::string> s = {
      "$GPGGA,093802,5213.1439,N,02100.6511,E,2,10,0.9,137.2,M,36.2,M,,*43",
      "$GPRMC,093802,A,5213.1439,N,02100.6511,E,000.0,226.0,160305,004.2,E,D*15",
      "$GPGLL,5213.1439,N,02100.6511,E,093802,A,D*48",
      "$GPGGAM,101112,3330.000,S,15115.000,E,1,5,0,812.0,M,0,M,0,0,36.0,90.0,EC-ABC*57",
      "$GPVTG,226,T,222,M,000.0,N,0000.0,K,D*12", "$IIVWR,30.0,L,12.0,N,6.2,M,22.2,K",
      "$IIVWT,45.5,R,10.0,N,5.1,M,18.5,K", "$INMTW,17.9,C*1B", "$IIVHW,,T,,M,5.5,N,10.2,K",
      "$SDDBT,7.7,f,2.3,M,1.3,F", "$HEHDT,274.07,T", "$d,-15", "$D,12,101325,3,4,21.5,6,36,8,18,270,,72",
      "$VABD,1250,,1230,,2.5,,,,9,,18,,13,14", "$GPWPL,4807.038,N,01131.000,E,EA4XYZ",
      "$GPGSV,3,2,12,18,50,135,50,19,15,291,46,21,59,069,51,22,30,169,49*75",
      "$GPGSA,A,3,03,06,15,16,18,19,21,22,,27,29,,1.6,0.9,1.3*34",
      "$QJXSIRFGSV,,2,5,45.0,120.0,77,1,6,10,10,50,0",
      "$GPWPL,4807.038,N,01131.000,W,CASA  8Mi comentario---",
      "$GPWPL,4807.038,N,01131.000,E,P00012 A 000850 093802 160305", "$GPRTE,2,1,C,07,ALFA  ,BRAVO,,ALFA,",
      "$PMGNWPL,4807.038,N,01131.000,E,1000,F,CASA,Mi casa,a", "$PMGNRTE,1,1,c,2,Ida,ALFA,a,BRAVO,a",
      "$PMGNTRK,4807.038,N,01131.000,E,00850,M,093802.50,A,,160305", "$PBRWPR,4807.038,N,01131.000,E,,CUMBRE,1234"};
  if (!devtest::CarpetaGpsd().empty())
    for (const std::string& c : devtest::Capturas())
      for (const std::string& l : devtest::Lineas(devtest::CarpetaGpsd() + c)) s.push_back(l);
  return s;
}

// The device readers refuse by throwing; anything else escapes the test.
template <class F>
void Refusable(F&& f) {
  try {
    f();
  } catch (const TErrorPr&) {
  }
}

void PorLosLectoresDeDispositivos(const TSentenciaNMEA& s, const TBalizas& set) {
  TBaliza b;
  TPuntVol p;
  int n = 0;
  TBalizas paradas(nullptr, 2);
  TRutaNMEA ruta;
  ruta.balizas = &paradas;
  Refusable([&] { Lee_WPL_MLR(s, b); });
  Refusable([&] { Lee_Punto_Track_MLR(s, p, n); });
  Refusable([&] { Lee_RTE_MLR(s, set, ruta); });
  Refusable([&] { Lee_PMGNWPL(s, b); });
  Refusable([&] { Lee_PMGNRTE(s, set, false, ruta); });
  Refusable([&] { Lee_PMGNRTE(s, set, true, ruta); });
  Refusable([&] { Lee_PMGNTRK(s, p); });
  Refusable([&] { Lee_WPR(s, b); });
}

void PorTodosLosLectores(const TSentenciaNMEA& s, const TConfigPuerto& config, TDatosGPSActual& fix) {
  double prof = 0;
  Lee_GGA(s, fix, config);
  Lee_RMC(s, fix, config);
  Lee_GLL(s, fix, config);
  Lee_GGAM(s, fix, config);
  Lee_WPL_Movil(s, fix, config);
  for (auto lector : {Lee_VTG, Lee_VWR, Lee_VWT, Lee_MTW, Lee_VHW, Lee_HDT, Lee_d, Lee_D, Lee_VABD}) lector(s, fix);
  Lee_DBT(s, fix, prof);
  Guarda_GSV(s, fix, "GSV");
  Guarda_GSA(s, fix, "");
}

TEST(FuzzNMEA, TodosLosLectores) {
  const std::vector<std::string> semillas = Semillas();
  std::mt19937 rng(23);
  const std::string alfabeto = "$*,.-0123456789ABCDEFNSEWMfKTVLRa \r\n\t\x80\xff";
  TConfigPuerto config;
  TDatosGPSActual fix;
  TVistaSatelites vista;
  TSentenciaNMEA s;
  TBalizas set;
  for (const char* nombre : {"ALFA", "BRAVO", "CASA"}) {
    auto* b = new TBaliza();
    b->nombre = nombre;
    set.Anyade_Baliza(b, -1, false);
  }
  for (int i = 0; i < 60000; ++i) {
    std::string t;
    if (i % 4 == 0) {
      // Random bytes from the sentence alphabet.
      const int n = static_cast<int>(rng() % 120);
      for (int k = 0; k < n; ++k) t += alfabeto[rng() % alfabeto.size()];
    } else {
      // A real sentence, cut, with bytes changed, dropped or doubled.
      t = semillas[rng() % semillas.size()];
      const int cambios = 1 + static_cast<int>(rng() % 4);
      for (int k = 0; k < cambios && !t.empty(); ++k) {
        const size_t p = rng() % t.size();
        switch (rng() % 4) {
          case 0: t[p] = alfabeto[rng() % alfabeto.size()]; break;
          case 1: t.erase(p, 1 + rng() % 5); break;
          case 2: t.insert(p, t.substr(p, 1 + rng() % 8)); break;
          default: t.resize(p); break;
        }
      }
    }
    TErrorPr e;
    if (!s.Lee(t.c_str(), e)) continue;
    ASSERT_LE(s.Num_Campos(), static_cast<int>(t.size()) + 1);
    PorTodosLosLectores(s, config, fix);
    if (i % 4 == 1) PorLosLectoresDeDispositivos(s, set);
    ASSERT_TRUE(std::isfinite(fix.position.lat) && std::isfinite(fix.position.lon)) << t;
    ASSERT_LE(std::fabs(fix.position.lat), 90.0) << t;
    if (i % 16 == 0) vista.Lee_NMEA((fix.gsv_text + fix.gsa_text + t.c_str()).Text(), true, true);
  }
}

}  // namespace
