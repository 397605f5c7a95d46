// Device bytes of the binary receivers: the Garmin link's frame checks on every head
// of the input, then the data as every Garmin record the program decodes, and as
// SiRF navigation and tracker payloads. Refusals are errors thrown; nothing may read
// outside the bytes, and a frame that passes reads back as itself.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/error_pr.h"
#include "devices/datos_gps_actual.h"
#include "devices/garmin_enlace.h"
#include "devices/garmin_registros.h"
#include "devices/sirf.h"
#include "elements/baliza.h"
#include "elements/ruta.h"
#include "fuzz/fuzz_util.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

namespace {

// The receive loop over the input: a head of 6 bytes, then exactly what the scan
// says is missing, frame after frame until the bytes end or one is refused.
void Frames(const std::string& bytes) {
  size_t start = 0;
  while (start < bytes.size()) {
    size_t n = 6;
    bool refused = true;
    fuzz::Refusable([&] {
      for (int missing; start + n <= bytes.size() && (missing = Faltan_Bytes(bytes.substr(start, n))) > 0;)
        n += static_cast<size_t>(missing);
      if (start + n > bytes.size()) return;
      const TPaqueteRx p = Decodifica_Trama(bytes.substr(start, n));
      if (!(Decodifica_Trama(Trama_Garmin(p)) == p)) std::abort();
      refused = false;
    });
    if (refused) return;
    start += n;
  }
}

void Records(const BufferGarmin& d) {
  static const int waypoints[] = {100, 103, 104, 107, 108, 109, 110, 150, 151, 152, 154, 155};
  static const int points[] = {300, 301, 302, 303, 304};
  for (int r : waypoints) {
    TBaliza b;
    fuzz::Refusable([&] { Lee_Baliza_Garmin(r, d, b); });
  }
  for (int r : points) {
    TPuntVol p;
    fuzz::Refusable([&] { Lee_Punto_Track_Garmin(r, d, p); });
  }
  for (int r : {310, 311, 312}) {
    TVolGPS t(nullptr);
    fuzz::Refusable([&] { Lee_Cabecera_Track_Garmin(r, d, t); });
  }
  for (int r : {201, 202}) {
    TRuta ruta;
    fuzz::Refusable([&] { Lee_Cabecera_Ruta_Garmin(r, d, ruta); });
  }
  TTemps t;
  fuzz::Refusable([&] { Lee_Fecha_Hora_Garmin(600, d, t); });
  TDatosGPSActual fix;
  fuzz::Refusable([&] { Lee_PVT_Garmin(800, d, fix); });
  fuzz::Refusable([&] { Sentencia_Satelites_Garmin(d, fix); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  Frames(bytes);
  Records(BufferGarmin(data, data + size));
  TDatosGPSActual fix;
  Lee_Navegacion_Sirf(bytes, fix, 0);
  Sentencia_Satelites_Sirf(bytes, fix);
  return 0;
}
