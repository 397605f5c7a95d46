#pragma once
// A drop-down list of an open dialog as the lower layers' combo interfaces see
// it (the datum list fills and reads it through TComboDatums).
#include <cstdint>

#include "core/dstring.h"
#include "geodesy/datum.h"

namespace platform {
class Dialog;
}

class TComboDialogo : public TComboDatums {
 public:
  TComboDialogo(platform::Dialog& dialogo, int id) : dialogo_(dialogo), id_(id) {}

  void Vacia() override;
  int Anyade(const DString& texto) override;
  void Selecciona(int posicion) override;
  int Seleccion() override;
  bool Texto(int posicion, DString& texto) override;
  // The number kept with an entry (a projection's type code, say).
  void Pon_Dato(int posicion, intptr_t dato);
  intptr_t Dato(int posicion);
  int Numero();
  // The first entry of exactly this text, -1 when none.
  int Busca(const DString& texto);

 private:
  platform::Dialog& dialogo_;
  int id_;
};
