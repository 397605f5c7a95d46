#pragma once
// The machinery every tiled viewer shares: the zoom levels of an image
// (TCapaRaster_BASE, a pyramid in which every level halves the one below), its
// tiles (TCeldaRaster_BASE), the operations every tile cache offers
// (TCacheCeldas_BASE), the use pins (TBlockerCelda) and the drawing of a zone
// from tiles (TCapaRaster_BASE::Lee_Zona_Ex): a tile still being read is shown
// by the best coarser tile the cache holds, scaled up, or by a grey
// placeholder, with a progress bar when drawn into a context.
//
// Ownership: a cache entry and every pin share the tile, so a tile that is
// pinned or being read outlives its entry; a pinned tile is never evicted,
// purged or emptied.
//
// Threads: zone drawing runs on its caller's thread (the UI thread); the tiles
// may meanwhile be read by a cache's reader threads. Lock order: the cache
// lock, then the process-wide pin lock.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "core/dstring.h"
#include "core/rect.h"
#include "graphics/dib.h"

class TVisorTarvolinFormat_BASE;
class TCacheCeldas_BASE;
class TCeldaRaster_BASE;
struct TParamsLeeRaster;

// A zone of a level in that level's pixels (right and bottom outside).
struct TZonaCapa {
  double izquierda = 0, derecha = 0, arriba = 0, abajo = 0;
};

// A pin: holds a tile in use. While any pin holds it, the tile stays in its
// cache and in memory.
class TBlockerCelda {
 public:
  TBlockerCelda() = default;
  ~TBlockerCelda() { Libera(); }
  TBlockerCelda(const TBlockerCelda&) = delete;
  TBlockerCelda& operator=(const TBlockerCelda&) = delete;

  // Pins the tile and stamps its last pin time. A pin already holding a tile
  // reports code 1211 and lets that one go first.
  void Block(const std::shared_ptr<TCeldaRaster_BASE>& celda);
  // Lets the tile go (nothing when none is held).
  void Libera();
  TCeldaRaster_BASE* Celda() const { return celda_.get(); }
  const std::shared_ptr<TCeldaRaster_BASE>& Compartida() const { return celda_; }

 private:
  std::shared_ptr<TCeldaRaster_BASE> celda_;
};

// One zoom level.
class TCapaRaster_BASE {
 public:
  explicit TCapaRaster_BASE(TVisorTarvolinFormat_BASE* visor);
  // Empties the level's tiles from the cache.
  virtual ~TCapaRaster_BASE();
  TCapaRaster_BASE(const TCapaRaster_BASE&) = delete;
  TCapaRaster_BASE& operator=(const TCapaRaster_BASE&) = delete;

  // Forgets the level's size and empties its tiles from the viewer's cache
  // (waiting for reads in progress).
  virtual void Vacia();

  // Sets the size and the tile counts from the viewer's tile size.
  void Pon_Tamano(int ancho_capa, int alto_capa);
  // Draws the zone into the request's target or context, scaled to `destino`;
  // non-zero when at least one tile was painted, 0 after a failure or a
  // cancel (the request's text says which).
  int Lee_Zona_Ex(const TZonaCapa& zona, const RectI& destino, TParamsLeeRaster& peticion);

  // The rectangle of the full-resolution image that tile (columna, fila) shows.
  RectI Rect_Origen(int columna, int fila) const;

  // Never reused in the process: a cache tells a new level from a freed one
  // at the same address.
  const std::uint32_t serial;
  int ancho = -1;
  int alto = 0;  // negative: top-down rows
  int columnas = 0;
  int filas = 0;
  double exponente = 0.0;  // log2 of the factor
  double factor = 1.0;     // full-resolution pixels per level pixel
  TVisorTarvolinFormat_BASE* const visor;
  TCapaRaster_BASE* gruesa = nullptr;  // the next coarser level
  TCapaRaster_BASE* fina = nullptr;    // the next finer level

 private:
  struct Sustituto;
  bool Busca_Sustituto(int fila, int columna, TParamsLeeRaster& peticion, TBlockerCelda& pin, int& f);
  struct Pintura;
  bool Pinta(Pintura& p, TParamsLeeRaster& peticion);
  void Barra(const Pintura& p, TParamsLeeRaster& peticion);
};

// One tile.
class TCeldaRaster_BASE {
 public:
  TCeldaRaster_BASE(TCapaRaster_BASE* capa, int columna, int fila);
  virtual ~TCeldaRaster_BASE();
  TCeldaRaster_BASE(const TCeldaRaster_BASE&) = delete;
  TCeldaRaster_BASE& operator=(const TCeldaRaster_BASE&) = delete;

  // The load progress (0 to 1) and the status or error text.
  virtual void Progreso(double& progreso, DString& texto) const;
  // Whether the tile is waiting for, or being, read.
  virtual bool Ocupada() const { return false; }

  // The image to draw: the filtered image when the viewer has a filter (made
  // now when `forzar`, or when there is none yet, or it is out of date), else
  // the image. Call only on a loaded tile.
  const TDibIG* Filtrada(bool forzar);
  // Bytes of the image and the filtered image.
  std::int64_t Bytes() const;

  TDibIG imagen;
  std::unique_ptr<TDibIG> filtrada;
  std::atomic<bool> vecinas_pendientes{false};  // filtered while a neighbour was loading
  std::atomic<bool> refiltrar{false};           // the filter changed
  const RectI origen;                           // full-resolution pixels
  TVisorTarvolinFormat_BASE* const visor;
  TCapaRaster_BASE* const capa;
  // Set (release) once `imagen` holds the tile; read (acquire) before using it.
  std::atomic<bool> cargada{false};
  const int columna, fila;
  std::atomic<int> blocked_use{0};        // pins; guarded by the pin lock
  std::atomic<std::uint32_t> ultimo_pin{0};  // tick of the latest pin, milliseconds

 private:
  friend class TBlockerCelda;
};

// The operations of a tile cache.
class TCacheCeldas_BASE {
 public:
  virtual ~TCacheCeldas_BASE() = default;
  // Removes every tile of the level, after cancelling and waiting for its reads.
  virtual void VaciaCapa(TCapaRaster_BASE* capa, TVisorTarvolinFormat_BASE* visor) = 0;
  // Cancels the reads of the level's tiles.
  virtual void Cancela_Capa(TCapaRaster_BASE* capa) { (void)capa; }
  // The tile at that place, pinned into `pin`: created and read, or queued
  // for a reader thread, as the cache does. With the request's find-only flag
  // it only looks. May answer null (outside the level, a failed read).
  virtual TCeldaRaster_BASE* Busca_o_Crea(TCapaRaster_BASE* capa, int fila, int columna, TParamsLeeRaster& peticion,
                                          TBlockerCelda& pin) = 0;
  // The tile only when the cache holds it, pinned into `pin`.
  virtual TCeldaRaster_BASE* Busca(TCapaRaster_BASE* capa, int fila, int columna, TBlockerCelda& pin) = 0;
  // A request that waits for its tiles names those of its zone first (row,
  // column pairs), so a cache with reader threads can read some of them
  // while the caller draws; the caller reads the rest as it draws them.
  // Nothing by default.
  virtual void Anticipa(TCapaRaster_BASE* capa, const std::vector<std::pair<int, int>>& celdas) {
    (void)capa;
    (void)celdas;
  }
  // A zone of the viewer is about to be drawn on the screen: the tiles it
  // looks up from now on make the viewer's picture, which is drawn again as
  // its tiles arrive. Nothing by default.
  virtual void Empieza_Imagen(TVisorTarvolinFormat_BASE* visor) { (void)visor; }
  // Drops the filtered images of the viewer's tiles.
  virtual void Descarta_Filtradas(TVisorTarvolinFormat_BASE* visor) = 0;
  // The loaded images of the tiles above, below, left and right (null where
  // none), pinned into `pins`; `pendiente` when one of them is still loading.
  virtual void Vecinas(TCeldaRaster_BASE* celda, std::vector<const TDibIG*>& lista, bool& pendiente,
                       TBlockerCelda (&pins)[4]);
  // Bytes held by the tiles' images and filtered images.
  virtual std::int64_t Memoria() = 0;

  // The cache lock.
  std::recursive_mutex cerrojo;
};

// The tick count of the tile machinery (milliseconds of the injectable clock).
std::uint32_t TickCeldas();
