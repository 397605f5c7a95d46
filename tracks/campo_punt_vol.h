#pragma once
// The extra values every point of a track carries in its IGC B records (the I-record
// extensions): which data field each one is and which columns of the B record hold
// it. The track keeps one list of them for all its points.
//
// Columns are 1-based and inclusive, as the IGC I record states them; the fixed part
// of a B record ends at column 35, so extensions start at 36. Values in the B record
// are in the IGC unit of their kind: speeds in km/h (a speed wider than three
// characters with the digits past the third as decimals), vertical speeds in
// tenths of m/s with a sign, distances in metres, angles in degrees; the program
// holds base units (m/s, metres) and angles in whole degrees, as the point stores
// them.
#include <cstdint>

#include "core/containers.h"
#include "core/dstring.h"

class TCampoPuntVol {
 public:
  // The first column after the fixed fields of a B record.
  static constexpr int kPrimeraColumna = 36;

  int32_t campo = -1;       // data-field id; -1 = unknown instrument code
  int32_t col_inicio = -1;  // first column
  int32_t col_fin = -1;     // last column (inclusive)

  int Ancho() const { return col_fin - col_inicio + 1; }
  // Columns "FFLL" of a 7-character I entry "FFLLCCC" into this entry (the code is
  // left to the caller's registry). False, the entry untouched, for a text shorter
  // than 4 characters, columns that are not two digits each, a first column inside
  // the fixed part or a last column before the first.
  bool Lee_Columnas_I(const char* entrada);
  // A whole I entry "FFLLCCC": the columns as Lee_Columnas_I, the field from the
  // instrument code (-1 for an unknown code). False, untouched, as Lee_Columnas_I
  // or for an entry shorter than 7 characters.
  bool Lee_Entrada_I(const char* entrada);
  // Replaces `out` by "FFLL" and the field's instrument code; `otro_codigo` stands in
  // for a field without a code ("XXX") when it is not empty.
  void Texto_Entrada_I(DString& out, const char* otro_codigo) const;
  // The value of the entry in a B line, in the base unit of the field's kind; 0 for
  // an unknown field.
  double Lee_Valor_B(const DString& linea) const;
  // Writes a value of the field into a B line (see the form with the kind).
  void Escribe_Valor_B(double valor, DString& linea) const;

  // The number in the entry's columns of a B line, read only inside the line (a
  // shorter line gives what lies inside it, a line that ends before the first
  // column 0), converted from the IGC unit of value kind `tipo` to its base unit;
  // 0 for a number beyond the range of a double.
  double Lee_Valor_B(const DString& linea, int tipo) const;
  // The same over `n` characters of text whose first character is at column
  // `columna` (1 for a whole line).
  double Lee_Valor_B(const char* texto, int n, int columna) const;
  double Lee_Valor_B(const char* texto, int n, int columna, int tipo) const;
  // The text Escribe_Valor_B puts in the entry's columns (Ancho() characters
  // and a NUL, at most kTextoValorB bytes in all; empty for bad columns).
  static constexpr int kTextoValorB = 128;
  void Texto_Valor_B(double valor, char* buf) const;
  void Texto_Valor_B(double valor, int tipo, char* buf) const;
  // Writes `valor` (base unit of kind `tipo`) into the entry's columns of `linea`,
  // saturated to the width; the line then ends after the last column (blanks fill a
  // line that was shorter than the first column).
  void Escribe_Valor_B(double valor, int tipo, DString& linea) const;
};

// Index of the first entry for field `campo`, or -1.
int Busca_Campo_Punto(const Vector<TCampoPuntVol>& lista, int campo);
// Makes sure the list has an entry for `campo` and gives its index: an existing one
// as it is, else a new one after the last entry's columns (from column 36 on an empty
// list), `ancho` columns wide. A negative width asks for the default width, which
// only the distance field (14) has (8); for any other field nothing is added (-1).
int Busca_o_Anyade_Campo(Vector<TCampoPuntVol>& lista, int campo, int ancho);
