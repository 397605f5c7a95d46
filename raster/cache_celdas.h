#pragma once
// TCacheCeldas: the tile cache of the container viewers that draw through
// their own cache (elevation models, the map element reading a container
// directly). Tiles are read on the calling thread; it keeps about half the
// memory setting: before each new tile, while the tiles other than an average
// one use more than half of "Maximum_MegaRAM_Cache_Maps_v25", or there are
// more than 200, the least recently used tile that nobody pins goes (one per
// new tile). A failed tile is not kept and is tried again next time.
//
// Threads: any, one lock for all; a read holds the container's file lock.
#include <cstdint>
#include <memory>
#include <vector>

#include "raster/capa_raster.h"
#include "raster/entradas_celdas.h"

class TCacheCeldas : public TCacheCeldas_BASE {
 public:
  static constexpr std::size_t kMaxEntradas = 200;

  // `megas`: the memory setting; below 0, the user's setting.
  explicit TCacheCeldas(double megas = -1.0) : megas_(megas) {}
  ~TCacheCeldas() override;

  void VaciaCapa(TCapaRaster_BASE* capa, TVisorTarvolinFormat_BASE* visor) override;
  TCeldaRaster_BASE* Busca_o_Crea(TCapaRaster_BASE* capa, int fila, int columna, TParamsLeeRaster& peticion,
                                  TBlockerCelda& pin) override;
  TCeldaRaster_BASE* Busca(TCapaRaster_BASE* capa, int fila, int columna, TBlockerCelda& pin) override;
  void Descarta_Filtradas(TVisorTarvolinFormat_BASE* visor) override;
  std::int64_t Memoria() override;
  int Num_Entradas();

 private:
  using Entrada = TEntradaCelda<TCeldaRaster_BASE>;
  void Descarga();

  const double megas_;
  TEntradasCeldas<TCeldaRaster_BASE> entradas_;
  std::uint32_t siguiente_ = 0;
};

// The process-wide container cache.
TCacheCeldas& CacheCeldasContenedor();
