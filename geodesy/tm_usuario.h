#pragma once
// User transverse Mercator projections, one per small text file
// "projections/TarvoTMProy_*.dat" in the program folder (type codes 100, 101, ...).
//
// The file holds KEY=VALUE lines (CR, LF or CR LF; empty lines skipped). Keys are
// upper-cased, values taken as they stand; each key is optional and a later line
// overrides an earlier one:
//   VERSION=1                          anything whose integer value is not 1 is refused
//   PROJECTION=Transveral Mercator     this exact spelling, else refused
//   NAME=<name>                        the short and long name
//   LON_ORIGIN, LAT_ORIGIN             degrees
//   SCALE_FACTOR                       on the central meridian
//   FN, FE                             metres
//   PREFERED_DATUM=<datum name>        the datum the projection is bound to
// Keys left out keep the values of the Dutch grid (5.38763 E, 0 N, FN -5,316,592,
// FE 155,000, k0 0.9999079). A line without '=', an unknown key, or a file without any
// key but PREFERED_DATUM is refused.
#include "geodesy/proyeccion_tm.h"

class TProyeccion_TM_File : public TProyeccionClonable<TProyeccion_TM_File, TProyeccionTransversalMercator> {
 public:
  TProyeccion_TM_File(const DString& path, int tipo);

  // Reads the file named by the path; false when it cannot be read or is refused
  // (values read before the refusal stay in the object).
  bool Lee_Fichero();

  const DString& Path() const { return path_; }
  const DString& Nombre() const { return nombre_; }

  void Escribe_Parametros(DString& texto) const override;
  bool Lee_Parametros(const Vector<DString>& campos) override;
  bool Lee_Parametros_Ext(const Vector<DString>& campos) override;
  DString Nombre_Corto() const override;
  DString Nombre_Largo() const override;
  bool Admite_Coordenadas() const override;

 private:
  // Applies one line; false refuses the file. `contenido` is set by every key but
  // PREFERED_DATUM.
  bool Aplica_Linea(const DString& linea, bool& contenido);

  DString path_;
  DString nombre_;
};
