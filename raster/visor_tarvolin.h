#pragma once
// TVisorTarvolinFormat: the viewer of the program's tiled raster container
// files ("rmap" maps, "qdem" elevation models; raster/contenedor_raster.h
// reads them). Its levels are the file's present levels, their headers read
// the first time they are drawn.
//
// Two ways of use:
// - Own cache on (the default): zones are drawn from the file's levels
//   through the process-wide container cache, read on the calling thread
//   (elevation models, the map element reading the embedded calibration).
// - Own cache off: a tile-cache viewer wraps this one with the file's tile
//   size, and each of its tiles is one tile of the file, handed over whole;
//   a zone that is not one tile of a present level is composed from the
//   tiles of the nearest finer present level.
//
// Threads: Abre and Cierra on the owner's thread; Lee_Zona and Lee_Extra
// from any thread (they meet at the file lock).
#include <memory>
#include <mutex>

#include "raster/cache_celdas.h"
#include "raster/contenedor_raster.h"
#include "raster/visor_teselado.h"

// A level of a container file: its place in the file's list of present levels.
class TCapaRaster : public TCapaRaster_BASE {
 public:
  TCapaRaster(TVisorTarvolinFormat_BASE* visor, std::size_t indice) : TCapaRaster_BASE(visor), indice(indice) {}
  ~TCapaRaster() override;
  const std::size_t indice;
};

class TVisorTarvolinFormat : public TVisorTarvolinFormat_BASE {
 public:
  // The bias of the level choice.
  static constexpr double kSesgo = 0.75;

  // `cache` null: the process-wide container cache.
  explicit TVisorTarvolinFormat(TCacheCeldas* cache = nullptr);
  ~TVisorTarvolinFormat() override;

  // `flag` 0 asks for reading and writing; any other value opens read-only.
  bool Abre(const char* fichero, DString& error, int flag) override;
  void Cierra() override;
  int Lee_Zona(const RectI& origen, const RectI& destino, TParamsLeeRaster& peticion) override;
  bool Es_Pequena() const override { return contenedor_.Es_Pequena(); }
  int Valor_Pixel(int x, int y, double reduccion) override;
  bool Lee_Celda(TCeldaRaster_BASE& celda, TMonitorProc* monitor, DString& texto) override;
  bool Prepara_Capa(TCapaRaster_BASE& capa) override;
  // The file's edge tiles hold only the pixels inside the level, so they are
  // measured against the level's rectangle, never stretched to a whole tile.
  bool Recorta_Borde() const override { return true; }

  // The text of the extra data section (the map's calibration or the
  // elevation header); false with a text when there is none.
  bool Lee_Extra(DString& texto, DString& error) { return contenedor_.Lee_Extra(texto, error); }
  // Turns the own cache off (a tile-cache viewer wraps this one).
  void Sin_Cache_Propia() { cache_propia_ = false; }
  bool Cache_Propia() const { return cache_propia_; }
  bool Solo_Lectura() const { return contenedor_.solo_lectura; }
  const TContenedorRaster& Contenedor() const { return contenedor_; }

 private:
  // The level for `razon` source pixels per destination pixel.
  TCapaRaster* Capa_Para(double razon);
  int Lee_Envuelta(const RectI& origen, const RectI& destino, TParamsLeeRaster& peticion);
  int Compone(TCapaRaster& capa, const RectI& origen, const RectI& destino, TParamsLeeRaster& peticion);

  TContenedorRaster contenedor_;
  std::mutex cerrojo_capas_;  // the levels' sizes, read from the file on first use
  bool cache_propia_ = true;
};
