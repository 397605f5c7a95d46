// A receiver's byte stream through the links' stream reader into the current fix,
// each line also through every standard reader and the waypoint, route and track
// sentences of devices, then the satellite view: no read past a sentence, and the
// fix keeps a finite position on the globe.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/error_pr.h"
#include "devices/datos_gps_actual.h"
#include "devices/lector_nmea.h"
#include "devices/lectores_nmea.h"
#include "devices/sentencia_nmea.h"
#include "devices/sentencias_dispositivo.h"
#include "devices/vista_satelites.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "fuzz/fuzz_util.h"
#include "services/config_puertos.h"
#include "tracks/punt_vol.h"

namespace {

const TBalizas& KnownWaypoints() {
  static TBalizas* set = fuzz::Named_Waypoints({"ALFA", "BRAVO", "CASA"});
  return *set;
}

// What the device readers fill, made once per input.
struct DeviceTargets {
  TBaliza waypoint;
  TPuntVol point;
  int number = 0;
  TBalizas stops{nullptr, 2};
  TRutaNMEA route;
  DeviceTargets() { route.balizas = &stops; }
};

void ThroughDeviceReaders(const TSentenciaNMEA& s, DeviceTargets& t) {
  fuzz::Refusable([&] { Lee_WPL_MLR(s, t.waypoint); });
  fuzz::Refusable([&] { Lee_Punto_Track_MLR(s, t.point, t.number); });
  fuzz::Refusable([&] { Lee_RTE_MLR(s, KnownWaypoints(), t.route); });
  fuzz::Refusable([&] { Lee_PMGNWPL(s, t.waypoint); });
  fuzz::Refusable([&] { Lee_PMGNRTE(s, KnownWaypoints(), false, t.route); });
  fuzz::Refusable([&] { Lee_PMGNRTE(s, KnownWaypoints(), true, t.route); });
  fuzz::Refusable([&] { Lee_PMGNTRK(s, t.point); });
  fuzz::Refusable([&] { Lee_WPR(s, t.waypoint); });
}

void ThroughFixReaders(const TSentenciaNMEA& s, const TConfigPuerto& config, TDatosGPSActual& fix) {
  double depth = 0;
  Lee_GGA(s, fix, config);
  Lee_RMC(s, fix, config);
  Lee_GLL(s, fix, config);
  Lee_GGAM(s, fix, config);
  Lee_WPL_Movil(s, fix, config);
  for (auto reader : {Lee_VTG, Lee_VWR, Lee_VWT, Lee_MTW, Lee_VHW, Lee_HDT, Lee_d, Lee_D, Lee_VABD}) reader(s, fix);
  Lee_DBT(s, fix, depth);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  TConfigPuerto config;
  TDatosGPSActual fix;
  TVistaSatelites view;
  DeviceTargets targets;
  // The link's stream reader takes the bytes as a port delivers them, in two
  // chunks so that a line may be split between reads.
  TLectorNMEA reader;
  const auto each_line = [&](const std::string& line, int) {
    TSentenciaNMEA s;
    TErrorPr error;
    if (!s.Lee(line.c_str(), error)) return;
    if (s.Num_Campos() > static_cast<int>(line.size()) + 1) std::abort();
    TDatosGPSActual other;
    ThroughFixReaders(s, config, other);
    ThroughDeviceReaders(s, targets);
    if (!std::isfinite(fix.position.lat) || !std::isfinite(fix.position.lon) || std::fabs(fix.position.lat) > 90.0)
      std::abort();
  };
  const size_t half = size / 2;
  reader.Anyade(reinterpret_cast<const char*>(data), half);
  while (reader.Siguiente(fix, config, 50, each_line) >= 0) {
  }
  reader.Anyade(reinterpret_cast<const char*>(data) + half, size - half);
  reader.Anyade("\n", 1);
  while (reader.Siguiente(fix, config, 50, each_line) >= 0) {
  }
  view.Lee_NMEA((fix.gsv_text + fix.gsa_text).Text(), true, true);
  return 0;
}
