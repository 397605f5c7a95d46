#pragma once
// What the projection parameters dialog edits: a copy of a projection holder and
// a datum index. The user's choices go into the copy while the dialog is open;
// the caller's holder changes only when the values pass their checks and the
// projection recalculates (OK), so a cancelled dialog leaves it as it was, the
// projection chosen meanwhile included.
//
// The dialog shows one row per editable parameter: integers and small integers
// in an edit, the hemisphere in a list of "N" and "S". Row values are read back
// in the order of Filas().
#include <vector>

#include "core/containers.h"
#include "core/dstring.h"
#include "geodesy/param_proy.h"
#include "geodesy/proyeccion.h"
#include "geodesy/puntos.h"

class TEdicionProyeccion {
 public:
  struct Fila {
    int tipo = 0;        // TParamProy kind: kEntero and kByte an edit, kHemisferio a list
    DString etiqueta;    // the parameter's name
    DString texto;       // kEntero, kByte: the value as "%d"
    bool norte = false;  // kHemisferio: "N" selected
  };
  // An entry of the projection list offered here.
  struct Opcion {
    DString nombre;
    int tipo = -1;
  };

  // Starts editing a copy of the holder. An empty holder takes the setting
  // Coordenadas/Default_Projection; when that does not read, or gives a
  // projection the dialog does not offer, UTM. A negative datum becomes the
  // setting Coordenadas/Datum. A UTM zone left unset (0) takes the zone and
  // hemisphere of `lugar` when given, else those of the default projection
  // when it has a zone, now and when UTM is chosen later; with neither its row
  // is left empty.
  void Abre(const TProyeccion& holder, int datum, const TPuntoCoord* lugar = nullptr);

  // The projections the dialog offers, in the order of the projection list.
  static std::vector<Opcion> Opciones();
  // The position in Opciones() of the copy's projection, -1 when not offered.
  int Opcion_Actual() const;
  // The copy holds a projection of that type (rows rebuilt); answers the index
  // of the datum the new projection prefers, -1 when none or unknown code.
  int Elige_Tipo(int tipo);

  const std::vector<Fila>& Filas() const { return filas_; }
  const TProyeccion& Copia() const { return copia_; }
  int Datum() const { return datum_; }

  // OK: `valores` holds one text per row (an edit's text, a list's selected
  // entry). Integers are read as numbers truncated toward zero (an empty or
  // non-numeric text is 0) and checked against both limits when both are set:
  // the first out of range gives "Wrong value for <name>" and stops. Then the
  // projection recalculates ("Error in the Projection calculations." when it
  // cannot). On success the datum is taken, the copy's text form becomes the
  // default projection setting and true is answered; on failure `error` says
  // why and the copy may hold some of the values (a later OK reads them all
  // again).
  bool Acepta(const std::vector<DString>& valores, int datum, DString& error);
  // Writes the accepted copy and datum into the caller's holder and index.
  void Confirma(TProyeccion& holder, int& datum) const;

 private:
  void Construye_Filas();
  // The place's zone into a UTM copy whose zone is unset.
  void Propone_Zona();

  TProyeccion copia_;
  int datum_ = -1;
  TPuntoCoord lugar_;
  bool con_lugar_ = false;
  VectorP<TParamProy> parametros_{5, 5, true};
  std::vector<Fila> filas_;
  std::vector<TParamProy*> de_fila_;  // the record each row edits, in parametros_
};
