// Real receiver captures through the sentence library into the current fix, against
// gpsd's expected reports for the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>

#include "devices/datos_gps_actual.h"
#include "platform/clock.h"
#include "tests/common/test_env.h"
#include "tests/devices/capturas.h"

namespace {

using devtest::Informe;

constexpr double kGradosPorRadian = 180.0 / M_PI;

// Where the fix differs from gpsd by design, until the next position sentence makes
// both agree again: the sentence that starts the difference names the case.
const char* CasoDeDiseno(const std::string& sentencia, const char* tipo, bool acepta_gll) {
  // Once a receiver has sent GGA or RMC its GLL is left aside (it repeats the fix,
  // some receivers with another time or status); gpsd merges it.
  if (std::strcmp(tipo, "GLL") == 0 && !acepta_gll) return "GLL after GGA/RMC not read";
  // Garmin's altitude sentence (feet, with a fix dimension) is not a position sentence.
  if (sentencia.rfind("$PGRMZ", 0) == 0) return "Garmin PGRMZ altitude not read";
  // Magellan's status sentence carries the fix state in a proprietary layout.
  if (sentencia.rfind("$PMGNST", 0) == 0) return "Magellan PMGNST status not read";
  return nullptr;
}

// A fix quality above 0 with no satellite in use: the receiver's quality is taken as
// it stands; gpsd calls it no fix.
bool SinSatelites(const std::string& sentencia) {
  return sentencia.find("GGA,") == 3 && sentencia.find(",1,00,") != std::string::npos;
}

// A clock on the capture's day, so that sentences without a date (GGA, GLL) get the
// date the receiver had.
int64_t DiaCaptura(const std::vector<devtest::Paso>& pasos) {
  for (const auto& p : pasos)
    for (const Informe& r : p.informes)
      if (r.clase == "TPV" && r.texto.count("time"))
        return static_cast<int64_t>(devtest::SegundosIso(r.texto.at("time")) * 1000.0);
  return 0;
}

struct Resultado {
  int comparados = 0;
  std::vector<std::string> diferencias;
  std::map<std::string, int> por_diseno;  // reports left aside, by case
};

Resultado Compara(const std::string& nombre) {
  const std::vector<devtest::Paso> pasos = devtest::LeeChk(devtest::CarpetaGpsd() + nombre + ".chk");
  std::vector<std::string> sentencias;
  for (const auto& p : pasos) sentencias.push_back(p.sentencia);
  platform::ManualClock reloj(DiaCaptura(pasos));
  platform::ScopedClock instalado(reloj);
  TConfigPuerto config;
  config.opcion = false;  // the altitude as sent (above mean sea level)
  TDatosGPSActual fix;
  Resultado res;
  bool posicion = false, acepta_gll = true;
  const char* caso = nullptr;
  devtest::Reproduce(sentencias, config, fix, [&](size_t i, const char* tipo, bool tomada) {
    // gpsd reports at the end of a receiver's cycle; the fix then holds the same cycle.
    posicion = posicion || tomada;
    if (tomada && (std::strcmp(tipo, "GGA") == 0 || std::strcmp(tipo, "RMC") == 0)) {
      acepta_gll = false;
      caso = nullptr;
    }
    if (const char* c = CasoDeDiseno(pasos[i].sentencia, tipo, acepta_gll)) caso = c;
    if (std::strcmp(tipo, "GGA") == 0 && SinSatelites(pasos[i].sentencia)) caso = "quality 1 with 0 satellites taken as a fix";
    if (!posicion) return;
    if (caso != nullptr) {
      for (const Informe& r : pasos[i].informes) res.por_diseno[caso] += r.clase == "TPV";
      return;
    }
    const bool lleva_velocidad = std::strcmp(tipo, "RMC") == 0 || std::strcmp(tipo, "VTG") == 0;
    for (const Informe& r : pasos[i].informes) {
      if (r.clase != "TPV" || !r.Tiene("mode")) continue;
      auto difiere = [&](const char* que, double nuestro, double suyo) {
        res.diferencias.push_back(std::string(tipo) + " line " + std::to_string(i) + " " + que + ": ours " +
                                  std::to_string(nuestro) + " gpsd " + std::to_string(suyo) + "  " +
                                  pasos[i].sentencia);
      };
      ++res.comparados;
      if ((r.num.at("mode") >= 2) != (fix.fix_valid != 0)) {
        // The fix state is the position sentences' (GGA quality, RMC status); gpsd
        // also takes the fix type of GSA, which some receivers keep at 3 while GGA
        // says quality 0.
        if (std::strcmp(tipo, "GSA") == 0 || (std::strcmp(tipo, "GGA") == 0 && !fix.fix_valid)) {
          ++res.por_diseno["fix state from GGA/RMC, not from GSA"];
          continue;
        }
        difiere("fix", fix.fix_valid, r.num.at("mode"));
      }
      if (!fix.fix_valid) continue;
      if (r.Tiene("lat") && std::fabs(fix.position.lat - r.num.at("lat")) > 1e-6)
        difiere("lat", fix.position.lat, r.num.at("lat"));
      if (r.Tiene("lon") && std::fabs(fix.position.lon - r.num.at("lon")) > 1e-6)
        difiere("lon", fix.position.lon, r.num.at("lon"));
      if (r.texto.count("time")) {
        const double t = devtest::SegundosIso(r.texto.at("time"));
        if (std::fabs(fix.time.ToSeconds() - t) > 0.0015) difiere("time", fix.time.ToSeconds(), t);
      }
      if (r.Tiene("altMSL") && fix.altitude && std::fabs(*fix.altitude - r.num.at("altMSL")) > 0.01)
        difiere("altitude", *fix.altitude, r.num.at("altMSL"));
      if (!lleva_velocidad) continue;
      if (r.Tiene("speed") && fix.speed && std::fabs(*fix.speed - r.num.at("speed")) > 1e-3)
        difiere("speed", *fix.speed, r.num.at("speed"));
      if (r.Tiene("track") && fix.course && std::fabs(*fix.course * kGradosPorRadian - r.num.at("track")) > 1e-3)
        difiere("course", *fix.course * kGradosPorRadian, r.num.at("track"));
    }
  });
  return res;
}

// Positions the library finds in the raw bytes of a capture.
int FijosDeLaCaptura(const std::string& nombre) {
  TConfigPuerto config;
  TDatosGPSActual fix;
  int n = 0;
  devtest::Reproduce(devtest::Lineas(devtest::CarpetaGpsd() + nombre), config, fix,
                     [&](size_t, const char*, bool tomada) { n += tomada; });
  return n;
}

TEST(CapturasGpsd, FijosIgualAGpsd) {
  REQUIRE_SHARED_TESTDATA();
  const auto capturas = devtest::Capturas();
  ASSERT_GE(capturas.size(), 20u);
  int total = 0;
  for (const std::string& c : capturas) {
    if (devtest::EsBinaria(c)) {
      EXPECT_EQ(FijosDeLaCaptura(c), 0) << c;
      continue;
    }
    const Resultado r = Compara(c);
    std::printf("%-24s %3d reports compared, %zu differ", c.c_str(), r.comparados, r.diferencias.size());
    for (const auto& [caso, n] : r.por_diseno) std::printf("; %d by design (%s)", n, caso.c_str());
    std::printf("\n");
    for (const std::string& d : r.diferencias) ADD_FAILURE() << c << ": " << d;
    total += r.comparados;
  }
  EXPECT_GT(total, 300);
}

}  // namespace
