// The undo list of polyline editing.
#include "vector/undo_polilineas.h"

#include "vector/cjto_polilineas.h"

// Keeps copies of polylines as they were around each edit and puts them back, newest first. Anota
// appends to pasos_; Deshaz takes steps from its end, lets Deshaz_Paso apply each, and moves them
// to deshechos_.
ListaUndoPolilineas::ListaUndoPolilineas() = default;
ListaUndoPolilineas::~ListaUndoPolilineas() = default;

void ListaUndoPolilineas::Cambia_Conjunto(TCjtoPolilineasCoords* conjunto) {
  // The first set given drops nothing, as conjunto_ is still null then.
  if (conjunto_ != nullptr && conjunto != conjunto_) pasos_.clear();
  conjunto_ = conjunto;
}

void ListaUndoPolilineas::Anota(TCjtoPolilineasCoords* conjunto, const TPolilineaVectorial* p, bool borrada,
                                bool creada, bool encadenada) {
  if (p == nullptr) return;
  Cambia_Conjunto(conjunto);
  auto paso = std::make_unique<TUnUndoEditLineas>();
  paso->serie = p->Serie();
  paso->copia = std::make_unique<TPolilineaVectorial>(conjunto);
  paso->copia->Copia_Puntos(*p);
  paso->borrada = borrada;
  paso->creada = creada;
  paso->encadenada = encadenada;
  pasos_.push_back(std::move(paso));
  if (static_cast<int>(pasos_.size()) > kMaxPasos) pasos_.erase(pasos_.begin());
  deshechos_.clear();
}

void ListaUndoPolilineas::Deshaz(TCjtoPolilineasCoords* conjunto, const TBorra& borra) {
  Cambia_Conjunto(conjunto);
  if (conjunto == nullptr) return;
  bool sigue = true;
  while (sigue && !pasos_.empty()) {
    std::unique_ptr<TUnUndoEditLineas> paso = std::move(pasos_.back());
    // Taken off the list before it is applied, so the renaming in Deshaz_Paso touches only older
    // steps.
    pasos_.pop_back();
    Deshaz_Paso(conjunto, *paso, borra);
    sigue = paso->encadenada;
    deshechos_.push_back(std::move(paso));
  }
}

void ListaUndoPolilineas::Deshaz_Paso(TCjtoPolilineasCoords* conjunto, TUnUndoEditLineas& paso, const TBorra& borra) {
  if (paso.borrada) {
    auto* p = new TPolilineaVectorial(conjunto);
    p->Copia_Puntos(*paso.copia);
    // Back at the end of the list, without attribute row.
    conjunto->Anyade_Soltado(p);
    conjunto->Marca_Modificado();
    // If polyline 7 was deleted and returns as 12, older steps for 7 now name 12 and still find
    // it.
    for (auto& anterior : pasos_)
      if (anterior->serie == paso.serie) anterior->serie = p->Serie();
    paso.serie = p->Serie();
    return;
  }
  const int i = conjunto->Indice_Serie(paso.serie);
  // A polyline no longer in the set is passed over; the step still counts as undone.
  if (i < 0) return;
  TPolilineaVectorial* p = conjunto->Polilinea(i);
  if (paso.creada) {
    // Its latest state is copied first, because the deletion below ends the use of p.
    paso.copia->Copia_Puntos(*p);
    if (borra) borra(*conjunto, p);
    else conjunto->Borra_Polilinea(i);
    return;
  }
  // A swap through a third polyline: the set gets the recorded state and the step keeps the
  // replaced one.
  TPolilineaVectorial antes(nullptr);
  antes.Copia_Puntos(*p);
  p->Copia_Puntos(*paso.copia);
  p->Marca_Modificado();
  paso.copia->Copia_Puntos(antes);
}
