// Map index files: a failure with a reason, or an index whose map records all
// read into their entries and that is written again and reads back with the
// same entries.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_util.h"
#include "raster/indice_mapas.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  const std::string path = fuzz::WriteInput("indexmap.dat", data, size);
  TIndiceMapas indice(path.c_str());
  if (!indice.Lee()) {
    if (indice.Error().IsEmpty()) std::abort();
    return 0;
  }
  // Every map record the read accepted reads into its entry when looked at.
  for (int i = 0; i < indice.Num_Mapas(); ++i)
    if (!static_cast<TChartIndex*>(indice.Mapa(i))->Asegura_Ajuste()) std::abort();
  const std::string again = fuzz::Scratch() + "again.dat";
  {
    // Written through a copy of the input, since the index keeps its own path.
    const std::string copy = fuzz::WriteInput("again.dat", data, size);
    TIndiceMapas otra(copy.c_str());
    if (!otra.Lee()) std::abort();
    if (!otra.Guarda()) return 0;  // a map record that does not convert
  }
  TIndiceMapas back(again.c_str());
  if (!back.Lee() || back.Num_Mapas() != indice.Num_Mapas() || back.Num_DEMs() != indice.Num_DEMs() ||
      back.Num_Otros() != indice.Num_Otros())
    std::abort();
  return 0;
}
