#pragma once
// The entries of a tile cache, found by their cell (level, serial, row,
// column) through a hash index instead of a search of every entry: a zone of
// many small tiles looks each one up in constant time. Entries are kept in no
// particular order (a removal moves the last entry into the gap); what needs
// an order uses the entries' use stamps.
//
// Threads: none of its own; the cache's lock guards it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "raster/capa_raster.h"

// One entry of a cache: the tile (shared with its pins), where it is, and
// its use stamp (larger: used more recently).
template <class Celda>
struct TEntradaCelda {
  std::shared_ptr<Celda> celda;
  TCapaRaster_BASE* capa;
  std::uint32_t serial;  // the level's serial: a new level at a freed one's address differs
  int columna, fila;
  std::uint32_t sello;

  bool De_Capa(const TCapaRaster_BASE* c) const { return capa == c && serial == c->serial; }
};

template <class Celda>
class TEntradasCeldas {
 public:
  using Entrada = TEntradaCelda<Celda>;
  using Iterador = typename std::vector<Entrada>::iterator;

  Iterador begin() { return entradas_.begin(); }
  Iterador end() { return entradas_.end(); }
  typename std::vector<Entrada>::const_iterator begin() const { return entradas_.begin(); }
  typename std::vector<Entrada>::const_iterator end() const { return entradas_.end(); }
  std::size_t size() const { return entradas_.size(); }
  void clear() {
    entradas_.clear();
    indice_.clear();
  }

  // The entry of that cell (the newest, should there be two), or null.
  Entrada* Busca(const TCapaRaster_BASE* capa, int fila, int columna) {
    const auto it = indice_.find(Clave{capa, capa->serial, fila, columna});
    return it == indice_.end() ? nullptr : &entradas_[it->second];
  }
  // Appends the entry; it becomes the one its cell finds.
  void Anyade(Entrada e) {
    indice_[ClaveDe(e)] = entradas_.size();
    entradas_.push_back(std::move(e));
  }
  // Removes the entry at `it`.
  void Borra(Iterador it) {
    const std::size_t i = static_cast<std::size_t>(it - entradas_.begin()), ultima = entradas_.size() - 1;
    Desindexa(i);
    if (i != ultima) {
      const auto movida = indice_.find(ClaveDe(entradas_[ultima]));
      if (movida != indice_.end() && movida->second == ultima) movida->second = i;
      entradas_[i] = std::move(entradas_[ultima]);
    }
    entradas_.pop_back();
  }
  // Removes every entry for which `quita` is true.
  template <class Pred>
  void Borra_Si(Pred quita) {
    for (std::size_t i = entradas_.size(); i-- > 0;)
      if (quita(entradas_[i])) Borra(entradas_.begin() + static_cast<std::ptrdiff_t>(i));
  }

 private:
  struct Clave {
    const TCapaRaster_BASE* capa;
    std::uint32_t serial;
    int fila, columna;
    bool operator==(const Clave&) const = default;
  };
  struct Hash {
    std::size_t operator()(const Clave& k) const {
      std::size_t h = std::hash<const void*>()(k.capa);
      for (std::uint64_t v : {std::uint64_t{k.serial}, std::uint64_t(std::uint32_t(k.fila)),
                              std::uint64_t(std::uint32_t(k.columna))})
        h = (h ^ std::hash<std::uint64_t>()(v)) * 0x9E3779B97F4A7C15ull;
      return h;
    }
  };
  static Clave ClaveDe(const Entrada& e) { return Clave{e.capa, e.serial, e.fila, e.columna}; }
  // Drops the index of entry i when it is the one its cell finds.
  void Desindexa(std::size_t i) {
    const auto it = indice_.find(ClaveDe(entradas_[i]));
    if (it != indice_.end() && it->second == i) indice_.erase(it);
  }

  std::vector<Entrada> entradas_;
  std::unordered_map<Clave, std::size_t, Hash> indice_;
};
