#pragma once
// The Albers equal-area conic projection with two standard parallels, on the
// ellipsoid (type code 25, "Albers").
//
// Formula family: Snyder, Map Projections - A Working Manual, USGS Professional Paper
// 1395, Albers equal-area conic, ellipsoid (eqs. 3-12, 14-1 to 14-21); the inverse
// iterates the latitude from the authalic function q (eq. 3-16) at most 25 times to
// 1e-7 rad. Angles in degrees, lengths in metres.
//
// The constants of the cone depend on the ellipsoid. Recalcula keeps them for the
// ellipsoid of the current datum (or of the bound datum); a conversion on a datum with
// another ellipsoid computes its own set on the stack. Conversions therefore never
// write into the object, and one prototype serves several threads at once.
#include "geodesy/elipsoide.h"
#include "geodesy/proyeccion_virtual.h"

// The constants of the cone on one ellipsoid.
struct TConstantesAlbers {
  TElipsoide elipsoide;
  double c = 0;     // Albers constant C
  double rho0 = 0;  // radius of the parallel of origin, metres
  double n = 0;     // cone constant
  bool valida = false;
};

class TProyeccionAlbers : public TProyeccionClonable<TProyeccionAlbers> {
 public:
  TProyeccionAlbers();

  // Parameters (degrees and metres).
  double lon0 = 0;             // central meridian
  double lat0 = 30;            // latitude of origin
  double false_easting = 0;
  double false_northing = 0;
  double lat1 = 30;            // first standard parallel
  double lat2 = 45;            // second standard parallel

  // lat1, lat2, lat0, lon0, false easting, false northing, each followed by ','.
  void Escribe_Parametros(DString& texto) const override;
  // Fields 1..6 in the order written (at least 7 fields, else false and unchanged).
  bool Lee_Parametros(const Vector<DString>& campos) override;
  // False for a point where the cone has no real radius (a negative radicand or a
  // result that is not finite); out is then untouched. z is not touched.
  bool Grados_a_Proy(const TPuntoGrados& in, vector3D& out, int datum) const override;
  // False when the latitude iteration does not settle; the altitude is not touched.
  bool Proy_a_Grados(const vector3D& in, TPuntoGrados& out, int datum) const override;
  DString Nombre_Corto() const override;
  DString Nombre_Largo() const override;
  // The constants for the ellipsoid of the bound datum, else of the current datum;
  // false when no datum can be read.
  bool Recalcula() override;
  bool Seleccionable_Para_Mapa(int in_dialog) const override;

  // The constants of the cone on an ellipsoid, from the parameters as they stand.
  bool Calcula_Constantes(const TElipsoide& el, TConstantesAlbers& c) const;

 private:
  // The kept constants when `datum` has their ellipsoid, else `tmp` filled for it;
  // null when the datum cannot be read.
  const TConstantesAlbers* Constantes(int datum, TConstantesAlbers& tmp) const;

  double lat1_rad_ = 0, lat2_rad_ = 0, lat0_rad_ = 0, lon0_rad_ = 0;
  TConstantesAlbers cte_;
};

// q(e, s), the authalic function of the sine s of a latitude (Snyder eq. 3-12); 2s on
// the sphere (e <= 1e-7).
double Albers_q(double e, double s);
