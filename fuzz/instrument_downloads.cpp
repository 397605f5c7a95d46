// What a Magellan receiver or a flight instrument sends in a download: every line
// of the input as the Magellan dialogue takes it (each download's address, and the
// data sentence decoded when the line is one), and the whole input as a flight's
// text split between two reads with flow-control bytes in it. Refusals are errors
// thrown or answered; a flight's text never keeps an XON or XOFF byte.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "core/error_pr.h"
#include "devices/galileo_flujo.h"
#include "devices/magellan_lineas.h"
#include "devices/sentencia_nmea.h"
#include "devices/sentencias_dispositivo.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/ruta.h"
#include "fuzz/fuzz_util.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

namespace {

void Magellan_Line(const std::string& line, const TBalizas& known) {
  TSentenciaNMEA s;
  TErrorPr error;
  if (!s.Lee(line.c_str(), error)) return;
  if (Clasifica_Linea_Magellan(s, "PMGNWPL") == TLineaMagellan::kDato) {
    TBaliza b;
    fuzz::Refusable([&] { Lee_PMGNWPL(s, b); });
  }
  if (Clasifica_Linea_Magellan(s, "PMGNRTE") == TLineaMagellan::kDato) {
    TRuta r;
    TRutaNMEA read;
    read.balizas = &r;
    fuzz::Refusable([&] { Lee_PMGNRTE(s, known, true, read); });
  }
  if (Clasifica_Linea_Magellan(s, "PMGNTRK") == TLineaMagellan::kDato) {
    TPuntVol p;
    fuzz::Refusable([&] { Lee_PMGNTRK(s, p); });
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  static TBalizas* known = fuzz::Named_Waypoints({"CASA", "LAGO", "CIMA"});
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::istringstream lines(bytes);
  for (std::string line; std::getline(lines, line);) Magellan_Line(line, *known);

  TFiltroFlujo flow;
  const size_t half = size / 2;
  flow.Anyade(bytes.data(), half);
  flow.Anyade(bytes.data() + half, size - half);
  if (flow.Texto().find_first_of("\x11\x13") != std::string::npos) std::abort();
  for (const bool partial : {false, true}) {
    TVolGPS flight(nullptr);
    DString error;
    if (!Lee_Vuelo_Instrumento(flow.Texto(), partial, flight, error) && error.IsEmpty()) std::abort();
  }
  return 0;
}
