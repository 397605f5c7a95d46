/*
 * Builds the records that tie a parameter's name to the field holding its value, and compares or
 * limits such values. The Anyade functions go through Nuevo, which appends the record, and then
 * set the pointer that belongs to its kind; Igual and Admite later choose their test by that kind.
 * The records store pointers, so a comparison sees what the fields hold at that moment.
 */
#include "geodesy/param_proy.h"

#include <cmath>

namespace {

// The record joins the list before it is complete; the caller fills in the rest through the
// returned pointer.
TParamProy* Nuevo(VectorP<TParamProy>& l, int tipo, const char* nombre, int& indice) {
  TParamProy* r = new TParamProy;
  r->tipo = tipo;
  r->nombre = nombre;
  indice = l.Insert(r, -1);
  return r;
}

}  // namespace

int TParamProy::Anyade_Real(VectorP<TParamProy>& l, double* v, const char* nombre, int extra) {
  int i;
  TParamProy* r = Nuevo(l, kRealExtra, nombre, i);
  r->real = v;
  r->extra = extra;
  return i;
}

int TParamProy::Anyade_Real_Simple(VectorP<TParamProy>& l, double* v, const char* nombre) {
  int i;
  Nuevo(l, kReal, nombre, i)->real = v;
  return i;
}

int TParamProy::Anyade_Entero(VectorP<TParamProy>& l, int* v, const char* nombre, int minimo,
                              int maximo) {
  int i;
  TParamProy* r = Nuevo(l, kEntero, nombre, i);
  r->entero = v;
  r->minimo = minimo;
  r->maximo = maximo;
  return i;
}

int TParamProy::Anyade_Hemisferio(VectorP<TParamProy>& l, uint8_t* v, const char* nombre) {
  int i;
  Nuevo(l, kHemisferio, nombre, i)->bandera = v;
  return i;
}

int TParamProy::Anyade_Byte(VectorP<TParamProy>& l, signed char* v, const DString& nombre,
                            int minimo, int maximo) {
  int i;
  TParamProy* r = Nuevo(l, kByte, nombre.Text(), i);
  r->byte = v;
  r->minimo = minimo;
  r->maximo = maximo;
  return i;
}

bool TParamProy::Igual(const TParamProy& a, const TParamProy& b) {
  if (a.tipo != b.tipo) return false;
  switch (a.tipo) {
    case kRealExtra:
      if (a.extra != b.extra) return false;
      [[fallthrough]];
    case kReal:
      // A NaN on either side fails this test, so such a record differs even from itself.
      return a.real != nullptr && b.real != nullptr && std::fabs(*a.real - *b.real) <= 0.000001;
    case kEntero:
      return a.entero != nullptr && b.entero != nullptr && *a.entero == *b.entero;
    case kHemisferio:
      return a.bandera != nullptr && b.bandera != nullptr && *a.bandera == *b.bandera;
    case kByte:
      return a.byte != nullptr && b.byte != nullptr && *a.byte == *b.byte;
    default:
      return false;
  }
}

bool TParamProy::Admite(int v) const {
  if (tipo != kEntero && tipo != kByte) return true;
  // One missing limit switches off the other too: with minimo 0 and maximo -9999, -5 is accepted.
  if (minimo < -9998 || maximo < -9998) return true;
  return v >= minimo && v <= maximo;
}
