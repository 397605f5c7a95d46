#pragma once
// Shared pieces of the device tests: the receiver captures of tests/testdata/gpsd
// (their sentences, gpsd's expected reports) and the replay of a capture through the
// sentence library into one current fix, as the real-time reading does.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "devices/datos_gps_actual.h"
#include "services/config_puertos.h"

namespace devtest {

// Folder of the captures (trailing '/'), or "" when tests/testdata is absent.
std::string CarpetaGpsd();
// The captures' base names ("garmin17n.log" ...), sorted.
std::vector<std::string> Capturas();

// Captures in a binary protocol (Garmin, SiRF): no sentence in their bytes. Their .chk
// holds sentences gpsd made up from the binary records, not the receiver's.
bool EsBinaria(const std::string& captura);

// Lines of a file without gpsd's '#' annotations (line ends removed).
std::vector<std::string> Lineas(const std::string& ruta);

// One JSON report of gpsd: its numeric and text members.
struct Informe {
  std::string clase;  // "TPV", "SKY"
  std::map<std::string, double> num;
  std::map<std::string, std::string> texto;
  std::string satelites;  // the "satellites" array as written
  bool Tiene(const std::string& k) const { return num.count(k) > 0; }
};
Informe LeeInforme(const std::string& json);
// The members of each object of a JSON array of flat objects.
std::vector<Informe> LeeArray(const std::string& array);

// A sentence of a .chk file and the reports gpsd wrote after it.
struct Paso {
  std::string sentencia;
  std::vector<Informe> informes;
};
std::vector<Paso> LeeChk(const std::string& ruta);

// Seconds since 1970 of gpsd's "2005-03-16T09:38:02.000Z"; -1 when malformed.
double SegundosIso(const std::string& iso);

// Replays sentences into one fix through the link's stream reader, as the real-time
// reading does. `tras` is called after every line with its index, the sentence type
// (empty when refused) and whether a fix was complete during the line (the previous
// cycle when the line opened the next one, or the line's own cycle); `entrega` with
// every complete fix as it is handed over, the last cycle's at the input's end.
void Reproduce(const std::vector<std::string>& sentencias, const TConfigPuerto& config, TDatosGPSActual& fix,
               const std::function<void(size_t indice, const char* tipo, bool completo)>& tras,
               const std::function<void(const TDatosGPSActual& fix, bool con_la_linea)>& entrega = {});

}  // namespace devtest
