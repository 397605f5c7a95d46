#pragma once
// TVisorTarvolinFormat_BASE: the base of the tiled viewers, which draw an image
// from a pyramid of levels (raster/capa_raster.h) through a tile cache. It
// holds what the levels and the zone drawing ask of a viewer: the depth, the
// tile size, the palette, the filter, the progress-bar flag, the reader-thread
// settings and the cache; and the shared loading placeholder, a 64 x 64 grey
// bitmap drawn where a tile is not loaded and no coarser tile can stand in.
//
// Threads: the fields are set while opening, on the owner's thread, and only
// read afterwards; the decoder value is written by reader threads (atomic).
#include <atomic>
#include <memory>
#include <vector>

#include "services/monitor.h"

#include "raster/capa_raster.h"
#include "raster/visor_grandes_bitmaps.h"

class TVisorTarvolinFormat_BASE : public TVisorGrandesBitmaps {
 public:
  TVisorTarvolinFormat_BASE();
  ~TVisorTarvolinFormat_BASE() override;

  bool Es_Teselado() const override { return true; }
  // Into the request's context the tiles go stretched to the destination,
  // however much larger than the source it is: zoomed in past one image pixel
  // a screen pixel, the finest level fills the view as a small image does.
  // Into a target bitmap (or read whole) as the root reads.
  bool ReadRegion(const RectI& source, const RectI& destination, TParamsLeeRaster& params) override;
  int Bits_Pixel() const override { return bits_pixel; }
  TVisorGrandesBitmaps* Pon_Filtro(TFiltroDib* filtro) override;
  // Unless the image is read whole, the cache drops this viewer's filtered
  // tiles, which are made again when next drawn.
  TVisorGrandesBitmaps* Filtro_Cambiado() override;
  // Whether tiles are clipped to the image rectangle when drawn.
  virtual bool Recorta_Borde() const { return false; }

  // Reads one tile into its image (on a reader thread or the caller's);
  // false with the reason in `texto`. `monitor` cancels it.
  virtual bool Lee_Celda(TCeldaRaster_BASE& celda, TMonitorProc* monitor, DString& texto);
  // Makes the level ready to be drawn (a lazily read header); false when it
  // cannot be.
  virtual bool Prepara_Capa(TCapaRaster_BASE& capa) { (void)capa; return true; }

  // The level for a reduction of k source pixels per shown pixel: the finest
  // for k <= 1, else the one k can be halved down to (the coarsest when
  // there are fewer). Null without levels.
  TCapaRaster_BASE* Capa_Reduccion(double k);
  // The tile holding (x, y) of the full image at reduction k, read now
  // (waiting for reader threads) and pinned into `pin`; null when it cannot
  // be had. (cx, cy) is the pixel inside the tile.
  TCeldaRaster_BASE* Celda_Pixel(int x, int y, double k, TBlockerCelda& pin, int& cx, int& cy);

  // The shared loading placeholder (created on first use, never freed).
  static TDibIG& Marcador();
  static constexpr int kLadoMarcador = 64;

  int bits_pixel = 0;
  int ancho_celda = 64;
  int alto_celda = 64;
  int num_capas = 0;
  std::vector<RGBQuadIG> paleta;
  bool barras = false;         // progress bars over loading tiles
  bool invertido = false;      // the file stores rows opposite to the sign of height
  bool imagen_entera = false;  // small image read whole, without tiles
  DString fichero;
  bool hilos = false;          // tiles may be read by reader threads
  int limite_hilos = 0;        // reads at once for this viewer; 0: the shared reader
  std::atomic<double> valor_decodificador{-1.0};
  TCacheCeldas_BASE* cache = nullptr;
  // The pyramid, finest first; each level links to its neighbours.
  std::vector<std::unique_ptr<TCapaRaster_BASE>> capas;

 protected:
  // Deletes the levels, which empties their tiles from the cache.
  void Borra_Capas();
};
