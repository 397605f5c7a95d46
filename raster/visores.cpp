/*
 * Registers two factories with the image loader: one makes an unopened container viewer, the other
 * takes over a viewer and wraps it in a tile-cache one, or answers null for an unsuitable type.
 */
#include "raster/visores.h"

#include <memory>

#include "raster/visor_cache.h"
#include "raster/visor_tarvolin.h"

void InstalaVisoresRaster() {
  // Starts from the installed set, so readers not assigned here are kept.
  TRasterReaders lectores = RasterReaders();
  lectores.own_tiled = [] { return std::make_unique<TVisorTarvolinFormat>(); };
  lectores.cached = [](std::unique_ptr<TVisorRaster> dentro) -> std::unique_ptr<TVisorRaster> {
    auto* visor = dynamic_cast<TVisorGrandesBitmaps*>(dentro.get());
    if (visor == nullptr) return nullptr;
    std::unique_ptr<TVisorGrandesBitmaps> decodificador(visor);
    // `decodificador` already owns the object; without the release both pointers would delete it.
    dentro.release();
    // A decoder that gives its own tiling (a plug-in raster) stays open.
    TDatosTeselado t;
    if (decodificador->Datos_Abrir(t))
      return std::make_unique<TVisorTarvolinFormat_Cache>(std::move(decodificador), t.tile_width, t.tile_height,
                                                          t.threads, t.scale, t.bars, t.clip, t.thread_limit);
    int tw = 64, th = 64;
    bool recorte = false;
    if (auto* contenedor = dynamic_cast<TVisorTarvolinFormat*>(visor)) {
      tw = contenedor->ancho_celda;
      th = contenedor->alto_celda;
      // Lee_Zona now hands over whole file tiles, so the wrapper's tile size must match: with
      // 128-pixel tiles at factor 2, an aligned 256 x 256 source zone is one tile.
      contenedor->Sin_Cache_Propia();
      recorte = contenedor->Recorta_Borde();
    }
    decodificador->Cierra();
    return std::make_unique<TVisorTarvolinFormat_Cache>(std::move(decodificador), tw, th, true,
                                                        TVisorTarvolinFormat::kSesgo, false, recorte, 0);
  };
  InstallRasterReaders(lectores);
}
