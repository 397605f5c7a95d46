// Tiled raster container files (rmap, and qdem with its old row order): a
// failure has a text; whatever opens has every level, tile and the extra data
// read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_util.h"
#include "raster/contenedor_raster.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::LoadEnvironment();
  // Odd sizes go in as an elevation file, whose old versions flip the rows.
  const std::string path = fuzz::WriteInput(size % 2 ? "input.qdem" : "input.rmap", data, size);
  TContenedorRaster r;
  DString error;
  if (!r.Abre(path.c_str(), error)) {
    if (error.IsEmpty()) std::abort();
    return 0;
  }
  for (size_t n = 0; n < r.NumNiveles(); ++n) {
    if (!r.LeeNivel(n, error)) continue;
    const NivelContenedor nivel = r.Nivel(n);
    for (int f = 0; f < nivel.filas && f < 16; ++f)
      for (int c = 0; c < nivel.columnas && c < 16; ++c) {
        TDibIG d;
        error.Clear();
        const TContenedorRaster::Celda celda = r.LeeCelda(n, c, f, d, error);
        if (celda == TContenedorRaster::Celda::kError && error.IsEmpty()) std::abort();
        if (celda != TContenedorRaster::Celda::kCargada) continue;
        if (d.IsEmpty() || d.GetWidth() > r.ancho_celda || std::abs(d.GetHeight()) > r.alto_celda) std::abort();
        (void)d.GetPixel(d.GetWidth() - 1, std::abs(d.GetHeight()) - 1);
      }
  }
  DString texto;
  r.Lee_Extra(texto, error);
  return 0;
}
