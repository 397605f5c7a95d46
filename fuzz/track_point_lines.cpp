// Track point lines, one per input line, through every reader: the own "T"
// and "t" lines in both coordinate systems, OziExplorer PLT lines in feet and
// metres, and the IGC I-record entries with the B-record values they select.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/containers.h"
#include "fuzz/fuzz_util.h"
#include "geodesy/datum.h"
#include "tracks/campo_punt_vol.h"
#include "tracks/punt_vol.h"

namespace {

void ReadLine(const std::string& line, int datum) {
  const DString text(line.c_str());
  TPuntVol point;
  point.Lee_Texto(text, 0);
  point.Lee_Texto(text, 1);
  point.Lee_Tramo_Texto(text);
  TPuntVol plt;
  plt.Lee_PLT(text, false, datum, 11);
  plt.Lee_PLT(text, true, datum, 10);
  Vector<TCampoPuntVol> entries(8, 8);
  for (size_t at = 0; at + 4 <= line.size() && entries.Count() < 32; at += 7) {
    TCampoPuntVol entry;
    if (entry.Lee_Entrada_I(line.substr(at, 7).c_str()) || entry.Lee_Columnas_I(line.substr(at, 4).c_str())) {
      if (entry.col_inicio < TCampoPuntVol::kPrimeraColumna || entry.col_fin < entry.col_inicio) std::abort();
      entries.Add(entry);
    }
  }
  for (int i = 0; i < entries.Count(); ++i) {
    const double value = entries.At(i)->Lee_Valor_B(text);
    if (!std::isfinite(value)) std::abort();
    DString b(text);
    entries.At(i)->Escribe_Valor_B(value, b);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const int datum = static_cast<int>(size % static_cast<size_t>(ListaDatums().Numero()));
  size_t start = 0;
  while (start <= bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    ReadLine(bytes.substr(start, end - start), datum);
    start = end + 1;
  }
  return 0;
}
