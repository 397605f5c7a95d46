// APRS monitor lines, each through the packet decoder and into a fix as the APRS
// link takes them (WGS 84, and the port's datum for the uncompressed form): every
// position given out lies on the globe, and a refused line leaves the fix as it was.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "devices/aprs.h"
#include "devices/datos_gps_actual.h"
#include "fuzz/fuzz_util.h"
#include "services/config_puertos.h"

namespace {

void OnTheGlobe(double lat, double lon) {
  if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90.0 || std::fabs(lon) > 180.0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(start, end - start);
    start = end + 1;
    if (line.find('\0') != std::string::npos) continue;
    TPosicionAPRS p;
    if (Decodifica_APRS(line.c_str(), p)) {
      OnTheGlobe(p.lat, p.lon);
      if (p.nombre.Length() > 16 || p.fuente.Length() > 16) std::abort();
    }
    for (int datum : {-1, 0}) {
      TConfigPuerto config;
      config.datum = datum;
      TDatosGPSActual fix;
      fix.position.lat = 12.5;
      fix.position.lon = -7.25;
      if (Lee_Paquete_APRS(line.c_str(), fix, config)) OnTheGlobe(fix.position.lat, fix.position.lon);
      else if (fix.position.lat != 12.5 || fix.position.lon != -7.25 || fix.fix_valid != 0) std::abort();
    }
  }
  return 0;
}
