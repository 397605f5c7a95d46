#pragma once
// The attribute record of a shapefile feature as a polyline sees it, and the
// table of those records as a polyline set sees it. A record reads and writes
// its row of the table of its binder (TShapesDBFParser); without binder every
// query answers "no attribute", so that a polyline without table behaves as
// one without record.
#include <cstdint>
#include <memory>

#include "core/containers.h"
#include "core/dstring.h"

class TValCampo;
class TListaCampos;
class TShapesDBFParser;

class TDatosShapeDBF {
 public:
  TDatosShapeDBF() = default;
  virtual ~TDatosShapeDBF() = default;
  TDatosShapeDBF(const TDatosShapeDBF&) = delete;
  TDatosShapeDBF& operator=(const TDatosShapeDBF&) = delete;

  // Report code of a value the table refused (a character its code page lacks, a
  // failed write): the edit is not kept, and the user is told why.
  static constexpr int kAvisoValorNoEscrito = 15002;

  // The row's place in its table.
  int Indice() const { return indice_; }
  virtual void Pon_Indice(int indice) { indice_ = indice; }
  // The table the row belongs to (not owned), and the row.
  TShapesDBFParser* Binder() const { return binder_; }
  void Pon_Binder(TShapesDBFParser* binder, int indice) {
    binder_ = binder;
    indice_ = indice;
  }

  // ---- What the polyline takes from its row (false: not given) ----
  // relacion 0: the colour relation (fill), 1: the second-colour relation (line).
  virtual bool Color_DBF(int relacion, uint32_t& color);
  virtual bool Icono_DBF(DString& nombre);
  // The name column's value when not empty, else the route-number column's.
  virtual bool Nombre_DBF(DString& nombre);
  virtual bool Capa_DBF(int& capa);
  // Positive or zero: one way along the points; negative: against them.
  virtual bool Sentido_DBF(int& sentido);

  // ---- What the polyline gives its row ----
  // Stamps the row after a change: the date and the area in hectares, into
  // the columns the property file names for them.
  virtual void Pon_Area(double metros2);
  // Takes the other row's values (copying a polyline).
  virtual void Copia_Valores(const TDatosShapeDBF& otro);

  // ---- The row's own data fields ----
  // Every field of the table set to an empty value.
  virtual void Vacia();
  // The visible columns of this row.
  virtual void Anyade_Campos(TListaCampos& lista);
  virtual bool Retorna_Val_Campo(int campo, TValCampo& valor);
  virtual void Asigna_Val_Campo_Texto(int campo, const char* texto, double numero);
  virtual bool Es_Campo_Editable(int campo);
  // The items of an enumerated column (text, index); true when more than one.
  virtual bool Retorna_Opciones_Campo(int campo, VectorP<TValCampo>& opciones);

 private:
  // The date stamp, when the property file names a column for it.
  void Sella_Fecha();

  TShapesDBFParser* binder_ = nullptr;
  int indice_ = -1;
};

// The attribute table of a polyline set. A polyline keeps its row while it
// lives: a deleted polyline's row stays in the table until a save writes the
// rows of the polylines left, so that rows and shapes never part.
class TTablaAtributos {
 public:
  virtual ~TTablaAtributos() = default;
  // A new blank row at the end for a new polyline, and the record the
  // polyline keeps of it; null when the table cannot take one.
  virtual std::unique_ptr<TDatosShapeDBF> Anyade_Fila() = 0;
};
