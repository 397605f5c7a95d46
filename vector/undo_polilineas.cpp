// The undo list of polyline editing.
#include "vector/undo_polilineas.h"

#include "vector/cjto_polilineas.h"

ListaUndoPolilineas::ListaUndoPolilineas() = default;
ListaUndoPolilineas::~ListaUndoPolilineas() = default;

void ListaUndoPolilineas::Cambia_Conjunto(TCjtoPolilineasCoords* conjunto) {
  if (conjunto_ != nullptr && conjunto != conjunto_) pasos_.clear();
  conjunto_ = conjunto;
}

void ListaUndoPolilineas::Anota(TCjtoPolilineasCoords* conjunto, const TPolilineaVectorial* p, bool borrada) {
  if (p == nullptr) return;
  Cambia_Conjunto(conjunto);
  auto paso = std::make_unique<TUnUndoEditLineas>();
  paso->serie = p->Serie();
  paso->copia = std::make_unique<TPolilineaVectorial>(conjunto);
  paso->copia->Copia_Puntos(*p);
  paso->borrada = borrada;
  pasos_.push_back(std::move(paso));
  if (static_cast<int>(pasos_.size()) > kMaxPasos) pasos_.erase(pasos_.begin());
  deshechos_.clear();
}

void ListaUndoPolilineas::Deshaz(TCjtoPolilineasCoords* conjunto) {
  Cambia_Conjunto(conjunto);
  if (pasos_.empty() || conjunto == nullptr) return;
  std::unique_ptr<TUnUndoEditLineas> paso = std::move(pasos_.back());
  pasos_.pop_back();
  if (paso->borrada) {
    auto* p = new TPolilineaVectorial(conjunto);
    p->Copia_Puntos(*paso->copia);
    // Back at the end of the list, without attribute row.
    conjunto->Anyade_Soltado(p);
    conjunto->Marca_Modificado();
  } else {
    const int i = conjunto->Indice_Serie(paso->serie);
    if (i >= 0) {
      TPolilineaVectorial* p = conjunto->Polilinea(i);
      TPolilineaVectorial antes(nullptr);
      antes.Copia_Puntos(*p);
      p->Copia_Puntos(*paso->copia);
      p->Marca_Modificado();
      paso->copia->Copia_Puntos(antes);
    }
  }
  deshechos_.push_back(std::move(paso));
}
