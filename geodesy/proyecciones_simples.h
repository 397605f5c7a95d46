#pragma once
// Projections that need no grid parameters, or only a central meridian: geographic
// coordinates (in degrees, or in metres along the equator and the meridian), the
// spherical Mercator, the spherical American polyconic, and earth-centred earth-fixed
// X, Y, Z. Angles are degrees; a is the semi-major axis of the datum named.
#include <cstdint>

#include "geodesy/proyeccion_virtual.h"

// Geographic coordinates (type 1): x = longitude, y = latitude, in degrees; with the
// metres flag, x = lon a pi/180 and y = lat a pi/180 on the datum's semi-major axis.
class TProyeccionLatLon : public TProyeccionClonable<TProyeccionLatLon> {
 public:
  TProyeccionLatLon();

  // Central meridian, degrees: Greenwich unless set. Places across the 180
  // degree meridian near a pole are drawn about theirs, each longitude taken
  // within 180 degrees of it, as the Mercator below does.
  double meridiano = 0;

  // As the Mercator's below.
  void Escribe_Parametros(DString& texto) const override;
  bool Lee_Parametros(const Vector<DString>& campos) override;

  bool Grados_a_Proy(const TPuntoGrados& in, vector3D& out, int datum) const override;
  bool Proy_a_Grados(const vector3D& in, TPuntoGrados& out, int datum) const override;
  DString Nombre_Corto() const override;
  DString Nombre_Largo() const override;
  void Pon_Unidades_Metros(bool metros) override;
  bool Admite_Coordenadas() const override;
  bool Seleccionable_Para_Mapa(int in_dialog) const override;
  // cos(lat) k and k, with k = 1 in metres or 111323.87156969607 metres per degree.
  void Factores_Escala_Punto(const TPuntoCoord& p, double& fx, double& fy) const override;
};

// Built by the holder's factory for code 17; it reports type 1 and clones into a
// TProyeccionLatLon.
class TProyeccionLatLonGrados : public TProyeccionLatLon {
 public:
  TProyeccionLatLonGrados() = default;
};

// Spherical Mercator on the datum's semi-major axis (type 2), central meridian at
// Greenwich unless set: a map whose places lie across the 180 degree meridian is
// drawn about theirs, each longitude taken within 180 degrees of it. Fails for
// latitudes where tan(pi/4 + lat/2) < 1e-9 and for northings beyond 500 a.
class TProyeccionMercator : public TProyeccionClonable<TProyeccionMercator> {
 public:
  TProyeccionMercator();

  double meridiano = 0;  // central meridian, degrees

  // The central meridian followed by ',' when it is not Greenwich (nothing then,
  // as before it could be set).
  void Escribe_Parametros(DString& texto) const override;
  // Field 1 the central meridian when given; no field: Greenwich.
  bool Lee_Parametros(const Vector<DString>& campos) override;

  bool Grados_a_Proy(const TPuntoGrados& in, vector3D& out, int datum) const override;
  bool Proy_a_Grados(const vector3D& in, TPuntoGrados& out, int datum) const override;
  DString Nombre_Corto() const override;
  DString Nombre_Largo() const override;
  bool Seleccionable_Para_Mapa(int in_dialog) const override;
  // Both cos(lat).
  void Factores_Escala_Punto(const TPuntoCoord& p, double& fx, double& fy) const override;
};

// Spherical American polyconic (Snyder, USGS PP 1395, eqs. 18-1 to 18-2 and the
// Newton-Raphson inverse 18-9), on the datum's semi-major axis, with a free central
// meridian (type 18). Its northing carries a constant offset of pi a: the equator
// lies at y = pi a.
class TProyeccionPolyconic : public TProyeccionClonable<TProyeccionPolyconic> {
 public:
  TProyeccionPolyconic();

  double lon_origin = 0;      // central meridian, degrees
  double lon_origin_rad = 0;  // the same in radians (Recalcula)

  void Escribe_Parametros(DString& texto) const override;
  bool Lee_Parametros(const Vector<DString>& campos) override;
  bool Lee_Parametros_Ext(const Vector<DString>& campos) override;
  // z is left as the caller set it.
  bool Grados_a_Proy(const TPuntoGrados& in, vector3D& out, int datum) const override;
  // Fails when the iteration has not settled after 10 rounds; the altitude is untouched.
  bool Proy_a_Grados(const vector3D& in, TPuntoGrados& out, int datum) const override;
  DString Nombre_Corto() const override;
  DString Nombre_Largo() const override;
  void Lista_Parametros(VectorP<TParamProy>& lista, int for_editor) override;
  bool Recalcula() override;
  bool Seleccionable_Para_Mapa(int in_dialog) const override;
  bool Longitudes_Uso(double& oeste, double& este) const override;
};

// Earth-centred earth-fixed X, Y, Z in metres (types 23 and 24), always on the
// ellipsoid of datum 0 (WGS 84); type 24 uses the sphere of its semi-major axis. The
// datum argument is not used. z is the altitude on the geographic side.
class TProyeccionECEF : public TProyeccionClonable<TProyeccionECEF> {
 public:
  explicit TProyeccionECEF(int tipo);

  uint8_t esfera = 0;

  bool Grados_a_Proy(const TPuntoGrados& in, vector3D& out, int datum) const override;
  // Iterates the latitude to 0.0001 second of arc (at most 20 rounds); the height is
  // taken from the distance to the axis below 45 degrees of latitude and from Z above,
  // so it stays exact up to the poles.
  bool Proy_a_Grados(const vector3D& in, TPuntoGrados& out, int datum) const override;
  DString Nombre_Corto() const override;
  DString Nombre_Largo() const override;
  bool Admite_Coordenadas() const override;
  bool Seleccionable_Para_Mapa(int in_dialog) const override;
};
