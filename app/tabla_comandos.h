#pragma once
// The command table's rows. Every module that runs commands (the viewers, the
// element actions, waypoint creation, polyline editing, replay) offers its
// rows, {id, operation}; the handheld viewer merges them once into one lookup
// keyed by the id (TVisor_TarvolinPocket::Busca_Comando), so that what an id
// does is read in one row, and an id claimed twice is found by a test.
#include <span>

#include "core/dstring.h"

class TElementoGPS;

// What a command runs with: the element it acts on (a context menu's or a
// list's; null from a menu, a bar or a key), the number and the text that
// came with the id.
struct TLlamadaComando {
  TElementoGPS* elemento = nullptr;
  int parametro = 0;
  DString texto = DString();
};

// One row: the id and what it runs on the module `T`. `con_elemento`: the
// operation acts on the given element and does not run without one.
template <class T>
struct TFilaComando {
  int id;
  void (*operacion)(T&, const TLlamadaComando&);
  bool con_elemento = false;
};

// The row of `id` among `filas`; null when none has it.
template <class T>
const TFilaComando<T>* Busca_Fila(std::span<const TFilaComando<T>> filas, int id) {
  for (const TFilaComando<T>& f : filas)
    if (f.id == id) return &f;
  return nullptr;
}

// Runs the row of `id` on `modulo`; false when no row has the id, or the row
// acts on an element and none was given.
template <class T>
bool Ejecuta_Fila(std::span<const TFilaComando<T>> filas, T& modulo, int id, const TLlamadaComando& llamada) {
  const TFilaComando<T>* f = Busca_Fila(filas, id);
  if (f == nullptr || (f->con_elemento && llamada.elemento == nullptr)) return false;
  f->operacion(modulo, llamada);
  return true;
}
