/*
 * Serves raster tiles from a list of entries and reads a missing one on the calling thread.
 * Busca_o_Crea looks the tile up, lets Descarga evict at most one old tile, then has the viewer
 * read the new one and stores it. Each hit or insertion takes the next use stamp, so the lowest
 * stamp marks the least recently used tile. The lock is held throughout, reads included, and is
 * recursive because Busca_o_Crea calls Busca.
 */
#include "raster/cache_celdas.h"

#include <algorithm>

#include "services/config.h"
#include "raster/visor_teselado.h"

TCacheCeldas::~TCacheCeldas() = default;

TCacheCeldas& CacheCeldasContenedor() {
  static TCacheCeldas cache;
  return cache;
}

int TCacheCeldas::Num_Entradas() {
  std::lock_guard<std::recursive_mutex> l(cerrojo);
  return static_cast<int>(entradas_.size());
}

std::int64_t TCacheCeldas::Memoria() {
  std::lock_guard<std::recursive_mutex> l(cerrojo);
  std::int64_t total = 0;
  for (const Entrada& e : entradas_) total += e.celda->Bytes();
  return total;
}

TCeldaRaster_BASE* TCacheCeldas::Busca(TCapaRaster_BASE* capa, int fila, int columna, TBlockerCelda& pin) {
  std::lock_guard<std::recursive_mutex> l(cerrojo);
  Entrada* e = entradas_.Busca(capa, fila, columna);
  if (e == nullptr) return nullptr;
  // Pinned before the lock is released, so Descarga in another thread cannot choose this tile as
  // its victim.
  pin.Block(e->celda);
  e->sello = siguiente_++;
  return e->celda.get();
}

TCeldaRaster_BASE* TCacheCeldas::Busca_o_Crea(TCapaRaster_BASE* capa, int fila, int columna, TParamsLeeRaster& p,
                                             TBlockerCelda& pin) {
  std::lock_guard<std::recursive_mutex> l(cerrojo);
  if (TCeldaRaster_BASE* c = Busca(capa, fila, columna, pin)) return c;
  if (p.find_only || fila < 0 || columna < 0 || fila >= capa->filas || columna >= capa->columnas) return nullptr;
  Descarga();
  auto c = std::make_shared<TCeldaRaster_BASE>(capa, columna, fila);
  DString texto;
  if (!capa->visor->Lee_Celda(*c, p.monitor, texto)) {
    // An earlier failure's text in the request is kept.
    if (p.text.IsEmpty()) p.text = texto;
    return nullptr;
  }
  c->cargada.store(true, std::memory_order_release);
  pin.Block(c);
  entradas_.Anyade({c, capa, capa->serial, columna, fila, siguiente_++});
  return c.get();
}

// Under the cache lock: at most one tile per new one.
void TCacheCeldas::Descarga() {
  // Also keeps the average below from dividing by zero.
  if (entradas_.size() < 2) return;
  std::int64_t usados = 0;
  for (const Entrada& e : entradas_) usados += e.celda->Bytes();
  const std::int64_t media = usados / static_cast<std::int64_t>(entradas_.size());
  const double megas = megas_ >= 0 ? megas_ : double(Config().Maximum_MegaRAM_Cache_Maps_v25.Value());
  const std::int64_t mitad = static_cast<std::int64_t>(megas) / 2;
  // Whole megabytes are compared: with a setting of 100, eleven 6 MB tiles give 66 - 6 = 60 > 50,
  // so one goes.
  if ((usados - media) / (1 << 20) <= mitad && entradas_.size() <= kMaxEntradas) return;
  auto victima = entradas_.end();
  for (auto it = entradas_.begin(); it != entradas_.end(); ++it)
    if (it->celda->blocked_use.load() == 0 && (victima == entradas_.end() || it->sello < victima->sello)) victima = it;
  // When every tile is pinned nothing is evicted, and the cache grows past its limits.
  if (victima != entradas_.end()) entradas_.Borra(victima);
}

void TCacheCeldas::VaciaCapa(TCapaRaster_BASE* capa, TVisorTarvolinFormat_BASE*) {
  std::lock_guard<std::recursive_mutex> l(cerrojo);
  // Pinned entries go too; no read can be in progress here, since reads hold this lock.
  entradas_.Borra_Si([&](const Entrada& e) { return e.De_Capa(capa); });
}

void TCacheCeldas::Descarta_Filtradas(TVisorTarvolinFormat_BASE* visor) {
  std::lock_guard<std::recursive_mutex> l(cerrojo);
  for (Entrada& e : entradas_) {
    if (e.celda->visor != visor) continue;
    // Only the filtered copy is dropped; the tile stays cached and is marked for filtering again.
    e.celda->filtrada.reset();
    e.celda->refiltrar = true;
  }
}
