#pragma once
// The Lambert conformal conic family: one standard parallel with a scale factor
// (type 5), two standard parallels (type 4), and the fixed French grids Lambert I to IV
// and II etendu (types 8 to 12) and the Alpine grid (type 21), bound to "NTF France".
//
// Formula family: the ellipsoidal Lambert conformal conic of Snyder, Map Projections -
// A Working Manual, USGS Professional Paper 1395, eqs. 15-1 to 15-11, with t and m of
// eqs. 15-9 and 14-15. The inverse takes the conformal latitude from t and the latitude
// from it by the series of eq. 3-5 to e^8 (closer than 0.1 mm on the earth's
// ellipsoids, where iterating eq. 7-9 to 0.1 second of arc leaves up to 2 cm). Angles
// in degrees, lengths in metres.
//
// Every conversion computes on the ellipsoid of the datum it is given (negative = the
// current datum). Recalcula keeps the cone constants for the ellipsoid of the bound
// datum (the French grids: NTF France, Clarke 1880 IGN) or else of the current datum;
// a conversion on another ellipsoid computes its own constants on the stack, so
// conversions never write into the object.
#include "geodesy/elipsoide.h"
#include "geodesy/proyeccion_virtual.h"

// The cone on one ellipsoid.
struct TConstantesLambert {
  TElipsoide elipsoide;
  double n = 0;     // cone exponent
  double F = 0;     // cone constant
  double rho0 = 0;  // radius at the latitude of origin, metres
  double k0 = 1;    // scale factor (1 for two standard parallels)
  bool valida = false;
  // Derived for the conversions: k0 a F, 1/n, and the coefficients of sin 2chi .. sin
  // 8chi of the latitude series.
  double kaf = 0;
  double inv_n = 0;
  double serie[4] = {0, 0, 0, 0};

  // Fills the derived values from the others; false when the cone is unusable.
  bool Completa();
};

// The isometric quantity t of latitude phi (radians) on eccentricity e; false when
// |tan(pi/4 - phi/2)| exceeds 1e10 (the far pole).
bool Lambert_t(double phi, double e, double& t);
// The latitude (radians) of an isometric quantity t.
double Lambert_Latitud(double t, const TConstantesLambert& c);
// m = cos phi / sqrt(1 - e^2 sin^2 phi).
double Lambert_m(double phi, double e2);
// Whether the Lambert parameter lines of the ECW tables are used: they are not.
bool Lambert_ECW_Soportado();

// The state both forms share: the origin and false origin, and the cone constants.
class TBaseLambert {
 public:
  double lon_origin = 0;      // degrees
  double false_easting = 0;   // metres
  double false_northing = 0;  // metres
  double lat_origin = 0;      // degrees

  virtual ~TBaseLambert() = default;

  // The cone radius for t: k0 a F t^n.
  static double Rho(const TConstantesLambert& c, double t);
  // The constants kept by the last Recalcula.
  const TConstantesLambert& Constantes_Guardadas() const { return cte_; }

 protected:
  // The cone on an ellipsoid from the parameters as they stand; false when degenerate.
  virtual bool Calcula_Constantes(const TElipsoide& el, TConstantesLambert& c) const = 0;
  // Recomputes the kept constants for the ellipsoid of datum `datum`.
  bool Recalcula_Base(int datum);
  // The kept constants when the datum has their ellipsoid, else `tmp` computed for it;
  // null when the datum cannot be read or the cone is degenerate.
  const TConstantesLambert* Constantes(int datum, TConstantesLambert& tmp) const;
  bool Directa(const TConstantesLambert& c, double lon, double lat, double& x, double& y) const;
  // min_af: the smallest |a F| accepted.
  bool Inversa(const TConstantesLambert& c, double x, double y, double min_af, double& lon,
               double& lat) const;

  double lon_origin_rad_ = 0;
  TConstantesLambert cte_;
};

class TProyeccionLambert_1SP : public TProyeccionClonable<TProyeccionLambert_1SP>, public TBaseLambert {
 public:
  // Origin 18 N 77 W, FE 250,000, FN 150,000, k0 1.
  TProyeccionLambert_1SP();

  double k0 = 1.0;

  // lat origin, lon origin, FE, FN, k0, each followed by ','.
  void Escribe_Parametros(DString& texto) const override;
  // Fields 1..5 in that order; false (nothing changed) when fields are missing or the
  // parameters give no cone.
  bool Lee_Parametros(const Vector<DString>& campos) override;
  bool Grados_a_Proy(const TPuntoGrados& in, vector3D& out, int datum) const override;
  bool Proy_a_Grados(const vector3D& in, TPuntoGrados& out, int datum) const override;
  DString Nombre_Corto() const override;
  DString Nombre_Largo() const override;
  bool Recalcula() override;

 protected:
  bool Calcula_Constantes(const TElipsoide& el, TConstantesLambert& c) const override;
};

class TProyeccionLambert_2SP : public TProyeccionClonable<TProyeccionLambert_2SP>, public TBaseLambert {
 public:
  // Standard parallels 10 and 20, origin 15 N 0 E, no false origin.
  TProyeccionLambert_2SP();

  double lat1 = 10;  // first standard parallel, degrees
  double lat2 = 20;  // second standard parallel, degrees

  // lat1, lat2, lat origin, lon origin, FE, FN, each followed by ','.
  void Escribe_Parametros(DString& texto) const override;
  // Fields 1..6 in that order; false (nothing changed) when fields are missing or the
  // parameters give no cone.
  bool Lee_Parametros(const Vector<DString>& campos) override;
  // Foreign setup order: field 2 lon origin, 4 FE, 5 FN, 6 lat1, 7 lat2 (at least 8
  // fields); the latitude of origin becomes the mean of the standard parallels.
  bool Lee_Parametros_Ext(const Vector<DString>& campos) override;
  bool Grados_a_Proy(const TPuntoGrados& in, vector3D& out, int datum) const override;
  // The altitude comes from in.z.
  bool Proy_a_Grados(const vector3D& in, TPuntoGrados& out, int datum) const override;
  DString Nombre_Corto() const override;
  DString Nombre_Largo() const override;
  bool Recalcula() override;
  bool Seleccionable_Para_Mapa(int in_dialog) const override;

  // The latitudes of the area of use: 45 degrees either side of the mean parallel.
  bool Latitudes_Uso(double& sur, double& norte) const override;

 protected:
  explicit TProyeccionLambert_2SP(int tipo);
  bool Calcula_Constantes(const TElipsoide& el, TConstantesLambert& c) const override;
  double lat1_rad_ = 0, lat2_rad_ = 0, lat0_rad_ = 0;
};

// The fixed grids: parameters set by the constructor, none written or read.
class TProyeccionLambertFija : public TProyeccionLambert_2SP {
 public:
  void Escribe_Parametros(DString& texto) const override;
  bool Lee_Parametros(const Vector<DString>& campos) override;
  bool Lee_Parametros_Ext(const Vector<DString>& campos) override;
  DString Nombre_Corto() const override;
  DString Nombre_Largo() const override;
  bool Admite_Coordenadas() const override;

 protected:
  // Binds "NTF France" and computes the cone.
  TProyeccionLambertFija(int tipo, const char* nombre, double lat1, double lat2, double lat0, double lon0,
                         double fe, double fn);

 private:
  const char* nombre_;
};

class TProyeccionLambert_I : public TProyeccionClonable<TProyeccionLambert_I, TProyeccionLambertFija> {
 public:
  TProyeccionLambert_I();
};

class TProyeccionLambert_II : public TProyeccionClonable<TProyeccionLambert_II, TProyeccionLambertFija> {
 public:
  TProyeccionLambert_II();

 protected:
  TProyeccionLambert_II(int tipo, const char* nombre);
};

class TProyeccionLambert_III : public TProyeccionClonable<TProyeccionLambert_III, TProyeccionLambertFija> {
 public:
  TProyeccionLambert_III();
};

class TProyeccionLambert_IV : public TProyeccionClonable<TProyeccionLambert_IV, TProyeccionLambertFija> {
 public:
  TProyeccionLambert_IV();
};

// Lambert II under its extended name: it computes exactly as Lambert II.
class TProyeccionLambert_II_etendu
    : public TProyeccionClonable<TProyeccionLambert_II_etendu, TProyeccionLambert_II> {
 public:
  TProyeccionLambert_II_etendu();
};

// The parallels of Lambert II about the meridian 12 E.
class TProyeccionLambert_Alps : public TProyeccionClonable<TProyeccionLambert_Alps, TProyeccionLambertFija> {
 public:
  TProyeccionLambert_Alps();
};
