#pragma once
// TElementoVisor: the main viewer as an element of the data model (kind 24,
// visible, no name). It is the parent of the open-map set, so that the
// set's field 831 (the memory of the map index) is answered here, and the
// data-field panels may ask it directly. Every other field is none.
//
// Threads: the user-interface thread.
#include "elements/elemento_gps.h"

class TDatos_Tarvolin;

class TElementoVisor : public TElementoGPS {
 public:
  static constexpr int kCampoMemoriaIndice = 831;

  // The model whose map index is measured (not owned; it owns this).
  explicit TElementoVisor(TDatos_Tarvolin& modelo);

  // 831: the map index's memory in kB with one decimal (" kB" after it), the
  // value 0; false with an empty text for any other field.
  bool Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool bruto, bool con_unidad) override;

 private:
  TDatos_Tarvolin& modelo_;
};
