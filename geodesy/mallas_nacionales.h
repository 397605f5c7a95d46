#pragma once
// The national grids built into the program, each bound at construction to the datum
// of its country (looked up by name; -1 when the datum list lacks it):
//   TProyeccionHolanda      22  Dutch RD grid, computed as a transverse Mercator
//   TProyeccionSuecia       15  Swedish RT 90 grid
//   TProyeccion_TM_Irish     7  Irish Grid, lettered 100 km squares
//   TProyeccion_TM_BNG       6  British National Grid, lettered 500 km and 100 km squares
//   TProyeccionSuiza        14  Swiss grid, the published polynomial approximation of the
//                               Swiss oblique cylindrical projection
// The transverse Mercator grids use the series of geodesy/tm_serie.h on the ellipsoid of
// the datum argument; the Swiss polynomials use no ellipsoid. None has editable
// parameters. Angles in degrees, lengths in metres.
#include "geodesy/proyeccion_tm.h"

// A transverse Mercator grid with fixed parameters: none written or read.
class TProyeccionMallaTM : public TProyeccionTransversalMercator {
 public:
  void Escribe_Parametros(DString& texto) const override;
  bool Lee_Parametros(const Vector<DString>& campos) override;
  bool Lee_Parametros_Ext(const Vector<DString>& campos) override;
  DString Nombre_Corto() const override;
  DString Nombre_Largo() const override;
  bool Admite_Coordenadas() const override;

 protected:
  TProyeccionMallaTM(int tipo, const char* nombre, const char* datum, const TParametrosTM& p);

 private:
  const char* nombre_;
};

class TProyeccionHolanda : public TProyeccionClonable<TProyeccionHolanda, TProyeccionMallaTM> {
 public:
  TProyeccionHolanda();
};

class TProyeccionSuecia : public TProyeccionClonable<TProyeccionSuecia, TProyeccionMallaTM> {
 public:
  TProyeccionSuecia();
};

// Grid references: one letter of the 100 km square (rows from the south "VWXYZ",
// "QRSTU", "LMNOP", "FGHJK", "ABCDE"; columns 0..3 used), then the easting and northing
// inside it. Outside the lettered area the zone text is "--" and the coordinates stay.
class TProyeccion_TM_Irish : public TProyeccionClonable<TProyeccion_TM_Irish, TProyeccionMallaTM> {
 public:
  TProyeccion_TM_Irish();
  bool Texto_Referencia_Rejilla(const vector3D& in, TPuntoProyZona& out) const override;
  // False when the zone text's letter is not a square letter; "--" and an empty text
  // give the coordinates as they are.
  bool Lee_Referencia_Rejilla(const TPuntoProyZona& in, vector3D& out) const override;
  bool Usa_Zona() const override;
};

// Grid references: the 500 km square letter (the false origin lies in "S"), then the
// 100 km square letter, then the easting and northing inside it ("TG" 51409 13177 is
// 651409, 313177). Outside the lettered area the zone text is "--".
class TProyeccion_TM_BNG : public TProyeccionClonable<TProyeccion_TM_BNG, TProyeccionMallaTM> {
 public:
  TProyeccion_TM_BNG();
  bool Texto_Referencia_Rejilla(const vector3D& in, TPuntoProyZona& out) const override;
  // False when a letter of the zone text is not a square letter; "--" and an empty text
  // give the coordinates as they are.
  bool Lee_Referencia_Rejilla(const TPuntoProyZona& in, vector3D& out) const override;
  bool Usa_Zona() const override;
};

class TProyeccionSuiza : public TProyeccionClonable<TProyeccionSuiza> {
 public:
  TProyeccionSuiza();

  // The polynomials of the two directions are not exact inverses of each other (they
  // agree to well under a metre over Switzerland). z and the altitude are not touched.
  // Input that is not finite, or a latitude beyond a pole either way, is refused.
  bool Grados_a_Proy(const TPuntoGrados& in, vector3D& out, int datum) const override;
  bool Proy_a_Grados(const vector3D& in, TPuntoGrados& out, int datum) const override;
  DString Nombre_Corto() const override;
  DString Nombre_Largo() const override;
  bool Admite_Coordenadas() const override;
  bool Seleccionable_Para_Mapa(int in_dialog) const override;
  // Longitudes -38 to 53.
  bool Longitudes_Uso(double& oeste, double& este) const override;
  // Latitudes 35 to 90.
  bool Latitudes_Uso(double& sur, double& norte) const override;
};
