// Tiled raster container files (rmap, and qdem with its old row order): a
// failure has a text; whatever opens has every level, tile and the extra data
// read, and the viewers draw it at a few scales, through their own cache and
// wrapped in the tile-cache viewer.
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/fuzz_util.h"
#include "raster/contenedor_raster.h"
#include "raster/visor_cache.h"
#include "raster/visor_tarvolin.h"

namespace {

// Draws the image's top-left corner (at most 512 pixels a side) at factors 1,
// 3 and 8, every tile read on this thread.
void DibujaZonas(const std::string& path, bool envuelta) {
  static TCacheCeldas_GENERAL cache_general(2);
  static TCacheCeldas cache_propia(2);
  auto propio = std::make_unique<TVisorTarvolinFormat>(&cache_propia);
  DString error;
  if (!propio->Abre(path.c_str(), error, 1)) return;
  std::unique_ptr<TVisorGrandesBitmaps> visor;
  if (envuelta) {
    const int tw = propio->ancho_celda, th = propio->alto_celda;
    propio->Sin_Cache_Propia();
    propio->Cierra();
    visor = std::make_unique<TVisorTarvolinFormat_Cache>(std::move(propio), tw, th, false, 0.75, false, true, 0,
                                                         &cache_general);
    if (!visor->Abre(path.c_str(), error, 1)) return;
  } else {
    visor = std::move(propio);
  }
  const RectI s(0, 0, std::min(visor->width, 512), std::min(std::abs(visor->height), 512));
  for (int f : {1, 3, 8}) {
    TDibIG out;
    TParamsLeeRaster p;
    p.target = &out;
    p.multithread = false;
    visor->Lee_Zona(s, RectI(0, 0, std::max(1, s.Width() / f), std::max(1, s.Height() / f)), p);
  }
}

}  // namespace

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
  DibujaZonas(path, false);
  DibujaZonas(path, true);
  return 0;
}
