// Datum files: a damaged one adds no datum; every datum added is usable.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_util.h"
#include "geodesy/datum.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WriteInput("datumsbp.dat", data, size);
  TListaDatums list;
  DString error;
  const bool ok = list.Lee_Fichero(path.c_str(), error);
  if (!ok && list.Numero() != 0) std::abort();
  for (int i = 0; i < list.Numero(); ++i)
    if (!list.At(i).Parametros_Validos()) std::abort();
  return 0;
}
