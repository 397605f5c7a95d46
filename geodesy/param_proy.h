#pragma once
// The editable parameters of a projection: small records that name one parameter and
// point straight at the field of the projection object that holds it. A list is valid
// only while that projection lives; the parameter dialog and the holder's comparison
// fill a fresh list each time.
#include <cstdint>

#include "core/containers.h"
#include "core/dstring.h"

class TParamProy {
 public:
  // Kinds of record.
  static constexpr int kRealExtra = 1;  // real with an extra integer that is compared too
  static constexpr int kReal = 2;
  static constexpr int kEntero = 3;     // integer with limits
  static constexpr int kHemisferio = 4; // flag byte, 1 = north
  static constexpr int kByte = 5;       // small integer kept in a byte, with limits
  static constexpr int kSinLimite = -9999;

  int tipo = 0;
  double* real = nullptr;
  int* entero = nullptr;
  int minimo = kSinLimite;
  int maximo = kSinLimite;
  int extra = 0;
  DString nombre;
  void* editor = nullptr;          // the dialog's editor row; set and used by the dialog
  uint8_t* bandera = nullptr;      // kind 4
  signed char* byte = nullptr;     // kind 5

  // Each builder appends a record to the list and answers its index.
  static int Anyade_Real(VectorP<TParamProy>& l, double* v, const char* nombre, int extra);
  static int Anyade_Real_Simple(VectorP<TParamProy>& l, double* v, const char* nombre);
  static int Anyade_Entero(VectorP<TParamProy>& l, int* v, const char* nombre, int minimo, int maximo);
  static int Anyade_Hemisferio(VectorP<TParamProy>& l, uint8_t* v, const char* nombre);
  static int Anyade_Byte(VectorP<TParamProy>& l, signed char* v, const DString& nombre, int minimo,
                         int maximo);

  // Same kind and equal values (reals within 1e-6; kind 1 also equal extras). A record
  // of kind 0, or one whose pointer is missing, is never equal.
  static bool Igual(const TParamProy& a, const TParamProy& b);
  // Whether the dialog accepts value v: kinds 3 and 5 check the limits when both are
  // -9998 or more.
  bool Admite(int v) const;
};
