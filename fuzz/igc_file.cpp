// IGC flight logs, as text or gzip-compressed (IGZ), from memory and from a
// file read block by block (the same answer): a track or an error text; a track read whole is saved as IGC and reads back with as many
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
  const bool read = track.Lee_IGC_Bytes(bytes, error, nullptr, false);
  // The file read block by block gives the same answer and points.
  const std::string input = fuzz::WriteInput("input.igc", data, size);
  TVolGPS streamed(nullptr);
  DString streamed_error;
  if (streamed.Lee_Fichero(input.c_str(), streamed_error, nullptr, false) != read ||
      streamed.Num_Puntos() != track.Num_Puntos())
    std::abort();
  if (!read) {
    if (error.IsEmpty()) std::abort();
    return 0;
  }
  const std::string copy = fuzz::Scratch() + "copy.igc";
  if (!track.Guarda_Como(copy.c_str(), error, nullptr)) std::abort();
  TVolGPS back(nullptr);
  if (!back.Lee_Fichero(copy.c_str(), error, nullptr, false) || back.Num_Puntos() != track.Num_Puntos()) std::abort();
  return 0;
}
