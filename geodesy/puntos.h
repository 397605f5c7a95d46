#pragma once
// The small position records every subsystem passes around: the geographic position
// record of point lists, the geographic and UTM points handed to the projection code,
// and the projected points tagged with their projection.
#include <cmath>

#include "core/dstring.h"
#include "core/vectores.h"
#include "geodesy/proyeccion_virtual.h"

class TFicheroQJX;
class TPuntoGrados;
class TPuntoUTM;

// The geographic position of waypoints, track points, maps and polylines: a plain
// The undefined position is longitude 200 degrees; a longitude (or x) of 190 or
// more, or a latitude of 100 or more, either way, is no position.
constexpr double kLonIndefinida = 200.0;
constexpr double kLonLimiteDefinida = 190.0;
constexpr double kLatLimiteDefinida = 100.0;
inline bool Es_Posicion_Definida(double lon, double lat) {
  return std::fabs(lon) < kLonLimiteDefinida && std::fabs(lat) < kLatLimiteDefinida;
}

// 24-byte record (no virtual table) kept by value in point lists.
class TPuntoCoord {
 public:
  float altitud = 0.0f;       // metres
  float valor_extra = 0.0f;   // one further value per point (value kind 2)
  double lon = kLonIndefinida;  // degrees east
  double lat = 0.0;           // degrees north

  // Es_Posicion_Definida: false for the undefined marker.
  bool Definida() const;
  // |lon| <= 182, |lat| <= 92 and not within 1e-6 degrees of (0, 0) on both axes.
  bool Valida() const;
  void Copia(const TPuntoCoord& o) { *this = o; }
  void Copia_LatLon(const TPuntoCoord& o) { lon = o.lon; lat = o.lat; }
  void Desde_Flotantes(float lon_grados, float lat_grados) { lon = lon_grados; lat = lat_grados; }
  int A_Grados(TPuntoGrados& out) const;
  // Longitude, latitude and altitude (narrowed); the extra value is kept.
  void Desde_Grados(const TPuntoGrados& g);
  // The extra value for kind 2, else -1.0.
  double Valor_Extra(int kind) const { return kind == 2 ? valor_extra : -1.0; }
  void Pon_Valor_Extra(int kind, double v) { if (kind == 2) valor_extra = static_cast<float>(v); }
  // -1, 0 or 1 as this longitude (latitude) is smaller, equal or larger.
  int Compara_Lon(const TPuntoCoord& o) const;
  int Compara_Lat(const TPuntoCoord& o) const;
  double Min_Lat(const TPuntoCoord& o) const { return lat < o.lat ? lat : o.lat; }
  double Max_Lat(const TPuntoCoord& o) const { return lat > o.lat ? lat : o.lat; }
  // The one with the smaller (larger) longitude; ties give the second.
  static TPuntoCoord Menor_Lon(const TPuntoCoord& a, const TPuntoCoord& b);
  static TPuntoCoord Mayor_Lon(const TPuntoCoord& a, const TPuntoCoord& b);
  void Limita_Lat();  // into [-90, 90]
  void Limita_Lon();  // into [-180, 180]

  // UTM form in the datum (-1 = current), zone chosen from the longitude; 0 for an
  // undefined position or one that does not convert.
  int A_UTM(TPuntoUTM& out, int datum) const;
  // Position of a UTM point in the current datum; the undefined marker when the
  // point cannot be converted. The altitude is the UTM point's.
  void Desde_UTM(const TPuntoUTM& u);
  // Shifts the position between two datums (-1 = current); unchanged when they are
  // equal, beyond 89.9 degrees of latitude or when the shift fails.
  void Cambia_Datum(int from, int to);
};
static_assert(sizeof(TPuntoCoord) == 24, "TPuntoCoord is a 24-byte record");

// A geographic point for the projection code: x = longitude, y = latitude (degrees).
// A geographic position every conversion takes: finite, latitude within the poles.
inline bool Es_Posicion(double lon, double lat) { return std::isfinite(lon) && std::fabs(lat) <= 90.0; }

class TPuntoGrados : public vector2D {
 public:
  double altitud = 0.0;

  TPuntoGrados() = default;
  TPuntoGrados(double lon, double lat, double alt = 0.0) : vector2D(lon, lat), altitud(alt) {}

  // Three doubles: longitude, latitude, altitude. Lee answers false when the file
  // ended before all three were read.
  bool Lee(TFicheroQJX& f);
  void Guarda(TFicheroQJX& f) const;
};

// A point of a UTM zone: x = easting, y = northing (metres). Zone and letter are the
// point's zone pair, zone first (see geodesy/zona_utm.h); southern band letters 'A'..'M'
// carry the false northing of 10,000,000 m.
class TPuntoUTM : public vector2D {
 public:
  char zona = 0;        // 1..60, 0 = none (a signed byte)
  char letra = 0;       // latitude band letter, 0 = none
  float altitud = -9999.0f;  // -9999 = no altitude

  char* Zona_Letra() { return &zona; }
  const char* Zona_Letra() const { return &zona; }
  int Numero_Zona() const { return static_cast<signed char>(zona); }

  void Copia(const TPuntoUTM& o) { *this = o; }
  // Zone number first (smaller zone is smaller), then easting.
  int Compara_X(const TPuntoUTM& o) const;
  int Compara_Y(const TPuntoUTM& o) const;
  // Easting, northing and zone number equal; the letter is not compared.
  bool Igual(const TPuntoUTM& o) const;
  bool Distinto(const TPuntoUTM& o) const { return !Igual(o); }
  // Northing from the equator into [-9,886,785, 9,886,785] (see Norte_Desde_Ecuador).
  void Limita();
  // Adds a displacement; the altitude change is added in double precision.
  void Suma(const vector2D& d, double dalt);
  // Easting (double), northing (double), altitude (float), zone (char), letter (char).
  bool Lee(TFicheroQJX& f);
  void Guarda(TFicheroQJX& f) const;

  // "%02d" of the zone and the letter ("31T", "05G"); empty when both are 0.
  void Texto_Zona(DString& out) const;
  // Easting and northing read as numbers, the zone as given, letter 'T' for a
  // hemisphere 'N' or 'n', 'G' otherwise.
  int Desde_Texto(const DString& x, const DString& y, int zone, char hemisferio);
  // Re-expresses the point in the zone pair zl (current datum); true at once when the
  // zone number is already zl[0]. A zone outside 1..60, and a point more than 15 degrees
  // from either zone's central meridian (the domain of the series), are refused. On
  // failure the point is left as it was.
  static bool Cambia_Zona(TPuntoUTM& p, const char* zl, DString& error);
  // Moves the point into the zone pair unless its zone number is already that one.
  void Pon_Letra_Zona(const char* zl);
};

// A point in a given projection: type 0 UTM (zone and letter used), 1 geographic
// (x = longitude, y = latitude), any other a projection type code.
class TPuntoProy {
 public:
  vector2D p{kLonIndefinida, 0.0};  // an undefined point
  float altitud = 0.0f;
  signed char tipo = kProyLatLon;
  char zona = 0;
  char letra = 0;

  TPuntoProy() = default;
  explicit TPuntoProy(const TPuntoCoord& c) { Desde_Coord(c); }

  void Copia(const TPuntoProy& o) { *this = o; }
  void Copia_XY(const vector2D& v) { p = v; }
  void Desde_Flotantes(float x, float y) { p.x = x; p.y = y; }
  // Type 1 with the position's longitude and latitude; zone and letter kept.
  void Desde_Coord(const TPuntoCoord& c);
  void Desde_Grados(const TPuntoGrados& g);
  void Desde_UTM(const TPuntoUTM& u);
  // Type 1: y into [-90, 90]; type 0: the northing from the equator into
  // [-9,886,785, 9,886,785] (see Norte_Desde_Ecuador).
  void Limita();
  // Type 1: x into [-180, 180]; type 0: zone below 0 -> zone 1 at easting 250,000,
  // above 60 -> zone 60 at easting 750,000.
  void Limita_Geografico();
  bool Es_Plausible() const;
  bool Es_Vacio() const { return false; }

  // Geographic form on the datum (-1 = current). Types 0 and 1 convert here; other
  // types go through the projection of that type code (see Pon_Buscador_Proyeccion).
  bool A_Grados(TPuntoGrados& out, int datum) const;
  // UTM form: type 0 copied, other types through geographic with the zone chosen from
  // the longitude; 0 when a step fails.
  int A_UTM(TPuntoUTM& out, int datum) const;
};

// A projected point with the zone text of its grid form (UTM zone, grid letters).
class TPuntoProyZona : public vector3D {
 public:
  DString zona;
};

class TProyeccionVirtual;
// The projection list installs the look-up of a projection by its type code, used for
// points of types other than 0 and 1. Without it such points do not convert.
using BuscadorProyeccion = const TProyeccionVirtual* (*)(int tipo);
void Pon_Buscador_Proyeccion(BuscadorProyeccion buscador);
const TProyeccionVirtual* Busca_Proyeccion_Tipo(int tipo);
