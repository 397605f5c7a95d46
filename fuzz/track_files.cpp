// Track files (own text format, OziExplorer PLT, GPX; the first byte chooses):
// a damaged file reads or fails with an error text, and a track that reads is
// written back and read again with the same number of points.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_util.h"
#include "geodesy/datum.h"
#include "tracks/vol_gps.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool datums = [] {
    DString error;
    return ListaDatums().Lee_Datums(error);
  }();
  if (!datums || size < 1) return 0;
  static const char* const kNombres[] = {"in.trk", "in.plt", "in.gpx"};
  const std::string path = fuzz::WriteInput(kNombres[data[0] % 3], data + 1, size - 1);
  TVolGPS t(nullptr);
  DString error;
  if (!t.Lee_Fichero(path.c_str(), error, nullptr, data[0] & 0x80)) {
    if (error.IsEmpty()) std::abort();
    return 0;
  }
  if (data[0] & 0x80) return 0;
  const std::string copia = fuzz::Scratch() + "copy.trk";
  if (!t.Guarda_Como(copia.c_str(), error, nullptr)) std::abort();
  TVolGPS r(nullptr);
  if (!r.Lee_Fichero(copia.c_str(), error, nullptr, false) || r.Num_Puntos() != t.Num_Puntos()) std::abort();
  return 0;
}
