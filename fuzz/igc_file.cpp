// IGC flight logs, as text or gzip-compressed (IGZ), from memory: a track or an
// error text; a track read whole is saved as IGC and reads back with as many
// points.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_util.h"
#include "tracks/vol_gps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TVolGPS header(nullptr);
  DString error;
  header.Lee_IGC_Bytes(bytes, error, nullptr, true);
  TVolGPS track(nullptr);
  if (!track.Lee_IGC_Bytes(bytes, error, nullptr, false)) {
    if (error.IsEmpty()) std::abort();
    return 0;
  }
  const std::string copy = fuzz::Scratch() + "copy.igc";
  if (!track.Guarda_Como(copy.c_str(), error, nullptr)) std::abort();
  TVolGPS back(nullptr);
  if (!back.Lee_Fichero(copy.c_str(), error, nullptr, false) || back.Num_Puntos() != track.Num_Puntos()) std::abort();
  return 0;
}
