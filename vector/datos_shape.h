#pragma once
// The attribute row of a shapefile feature as a polyline sees it, and the
// table of those rows as a polyline set sees it. The DBF table and the
// binding of its columns to colours, symbols, names and layers live above
// these small interfaces; the defaults answer "no attribute" so that a
// polyline without table behaves as one without record.
#include <cstdint>
#include <memory>

#include "core/dstring.h"

class TValCampo;
class TListaCampos;

class TDatosShapeDBF {
 public:
  virtual ~TDatosShapeDBF() = default;

  // The row's place in its table (the polyline's index in its set).
  int Indice() const { return indice_; }
  virtual void Pon_Indice(int indice) { indice_ = indice; }

  // ---- What the polyline takes from its row (false: not given) ----
  // relacion 0: the colour relation (fill), 1: the second-colour relation (line).
  virtual bool Color_DBF(int /*relacion*/, uint32_t& /*color*/) { return false; }
  virtual bool Icono_DBF(DString& /*nombre*/) { return false; }
  virtual bool Nombre_DBF(DString& /*nombre*/) { return false; }
  virtual bool Capa_DBF(int& /*capa*/) { return false; }
  // Positive or zero: one way along the points; negative: against them.
  virtual bool Sentido_DBF(int& /*sentido*/) { return false; }

  // ---- What the polyline gives its row ----
  virtual void Pon_Area(double /*metros2*/) {}
  // Takes the other row's values (copying a polyline).
  virtual void Copia_Valores(const TDatosShapeDBF& /*otro*/) {}

  // ---- The row's own data fields ----
  virtual void Anyade_Campos(TListaCampos& /*lista*/) {}
  virtual bool Retorna_Val_Campo(int /*campo*/, TValCampo& /*valor*/) { return false; }
  virtual void Asigna_Val_Campo_Texto(int /*campo*/, const char* /*texto*/, double /*numero*/) {}
  virtual bool Es_Campo_Editable(int /*campo*/) { return true; }

 private:
  int indice_ = -1;
};

// The attribute table of a polyline set: one row per polyline, in order.
class TTablaAtributos {
 public:
  virtual ~TTablaAtributos() = default;
  // A new row at the end for the polyline of that index, and the record the
  // polyline keeps of it; null when the table cannot take one.
  virtual std::unique_ptr<TDatosShapeDBF> Anyade_Fila(int indice) = 0;
  // Deletes row i; the rows after it move up.
  virtual bool Borra_Fila(int indice) = 0;
};
