#include "geodesy/mallas_nacionales.h"

#include <cmath>
#include <cstring>

#include "geodesy/datum.h"
#include "geodesy/puntos.h"

namespace {

// The square letters, row 0 the southernmost, column 0 the westernmost.
constexpr const char* kLetras[5] = {"VWXYZ", "QRSTU", "LMNOP", "FGHJK", "ABCDE"};

// The row and column of a square letter among the first `columnas` columns.
bool Busca_Letra(char c, int columnas, int& fila, int& columna) {
  for (int r = 0; r < 5; ++r) {
    for (int k = 0; k < columnas; ++k) {
      if (kLetras[r][k] == c) {
        fila = r;
        columna = k;
        return true;
      }
    }
  }
  return false;
}

// A zone text that carries no square letters: the coordinates are the grid's own.
bool Sin_Letras(const DString& zona) { return zona.IsEmpty() || zona == "--"; }

TParametrosTM Parametros(double lon0, double lat0, double fn, double fe, double k0) {
  TParametrosTM p;
  p.lon_origin = lon0;
  p.lat_origin = lat0;
  p.false_northing = fn;
  p.false_easting = fe;
  p.scale_factor = k0;
  return p;
}

}  // namespace

// --------------------------------------------------------------- fixed TM grids

TProyeccionMallaTM::TProyeccionMallaTM(int tipo, const char* nombre, const char* datum,
                                       const TParametrosTM& p)
    : TProyeccionTransversalMercator(tipo), nombre_(nombre) {
  datum_ = FindDatumByName(datum);
  param = p;
}

void TProyeccionMallaTM::Escribe_Parametros(DString&) const {}
bool TProyeccionMallaTM::Lee_Parametros(const Vector<DString>&) { return true; }
bool TProyeccionMallaTM::Lee_Parametros_Ext(const Vector<DString>&) { return true; }
DString TProyeccionMallaTM::Nombre_Corto() const { return nombre_; }
DString TProyeccionMallaTM::Nombre_Largo() const { return nombre_; }
bool TProyeccionMallaTM::Admite_Coordenadas() const { return true; }

TProyeccionHolanda::TProyeccionHolanda()
    : TProyeccionClonable(kProyHolanda, "Dutch RD grid", "Rijksdriehoeksmeting",
                         Parametros(5.38763, 0, -5316592, 155000, 0.9999079)) {}

TProyeccionSuecia::TProyeccionSuecia()
    : TProyeccionClonable(kProySuecia, "Swedish Grid", "RT 90",
                         Parametros(15.808277777778, 0, 0, 1500000, 1.0)) {}

// ------------------------------------------------------------------------ Irish

TProyeccion_TM_Irish::TProyeccion_TM_Irish()
    : TProyeccionClonable(kProyIrish, "Irish Grid", "Ireland 1965",
                         Parametros(-8.0, 53.5, 250000, 200000, 1.000035)) {}

bool TProyeccion_TM_Irish::Texto_Referencia_Rejilla(const vector3D& in, TPuntoProyZona& out) const {
  out.x = in.x;
  out.y = in.y;
  out.zona.Clear();
  // The square indexes are checked before they are cut to integers, so coordinates that
  // are not numbers or lie far away fall outside like any other.
  const double ex = in.x * 1e-5, ny = in.y * 1e-5;
  if (!(in.x >= 0 && in.y >= 0 && ex < 4 && ny < 5)) {
    out.zona = "--";
    return true;
  }
  const int e = static_cast<int>(ex);
  const int n = static_cast<int>(ny);
  out.zona.AppendChar(kLetras[n][e]);
  out.x = in.x - 100000.0 * e;
  out.y = in.y - 100000.0 * n;
  return true;
}

bool TProyeccion_TM_Irish::Lee_Referencia_Rejilla(const TPuntoProyZona& in, vector3D& out) const {
  double x = in.x, y = in.y;
  if (!Sin_Letras(in.zona)) {
    int r, c;
    if (in.zona.Length() != 1 || !Busca_Letra(in.zona.CharAt(0), 4, r, c)) return false;
    x += 100000.0 * c;
    y += 100000.0 * r;
  }
  out.x = x;
  out.y = y;
  return true;
}

bool TProyeccion_TM_Irish::Usa_Zona() const { return true; }

// ---------------------------------------------------------------------- British

// The Ordnance Survey's scale factor in full (EPSG:27700): its first seven digits
// alone put the north of Scotland 3 cm off. Files name the grid, not its factor.
TProyeccion_TM_BNG::TProyeccion_TM_BNG()
    : TProyeccionClonable(kProyBNG, "BGN (British National Grid)", "Ord Srvy Grt Britn",
                         Parametros(-2.0, 49.0, -100000, 400000, 0.9996012717)) {}

bool TProyeccion_TM_BNG::Texto_Referencia_Rejilla(const vector3D& in, TPuntoProyZona& out) const {
  out.x = in.x;
  out.y = in.y;
  out.zona.Clear();
  const double ex = in.x * 2e-6, ny = in.y * 2e-6;
  if (!(in.x >= 0 && in.y >= 0 && ex < 3 && ny < 4)) {
    out.zona = "--";
    return true;
  }
  const int e = static_cast<int>(ex);
  const int n = static_cast<int>(ny);
  out.zona.AppendChar(kLetras[n + 1][e + 2]);
  out.x = in.x - 500000.0 * e;
  out.y = in.y - 500000.0 * n;
  const int c = static_cast<int>(out.x * 1e-5);
  const int r = static_cast<int>(out.y * 1e-5);
  if (c >= 0 && c <= 4 && r >= 0 && r <= 4) {
    out.zona.AppendChar(kLetras[r][c]);
    out.x -= 100000.0 * c;
    out.y -= 100000.0 * r;
  }
  return true;
}

bool TProyeccion_TM_BNG::Lee_Referencia_Rejilla(const TPuntoProyZona& in, vector3D& out) const {
  double x = in.x, y = in.y;
  if (!Sin_Letras(in.zona)) {
    const int largo = in.zona.Length();
    int r, c;
    if (largo > 2 || !Busca_Letra(in.zona.CharAt(0), 5, r, c)) return false;
    x += 500000.0 * (c - 2);
    y += 500000.0 * (r - 1);
    if (largo == 2) {
      if (!Busca_Letra(in.zona.CharAt(1), 5, r, c)) return false;
      x += 100000.0 * c;
      y += 100000.0 * r;
    }
  }
  out.x = x;
  out.y = y;
  return true;
}

bool TProyeccion_TM_BNG::Usa_Zona() const { return true; }

// ------------------------------------------------------------------------ Swiss

TProyeccionSuiza::TProyeccionSuiza() : TProyeccionClonable(kProySuiza) { datum_ = FindDatumByName("CH-1903"); }

bool TProyeccionSuiza::Grados_a_Proy(const TPuntoGrados& in, vector3D& out, int) const {
  if (!Es_Posicion(in.x, in.y)) return false;
  const double p = 3600 * in.y * 0.0001 - 16.902866;
  const double l = 3600 * in.x * 0.0001 - 2.67825;
  const double l2 = l * l, l3 = l2 * l, l4 = l2 * l2, l5 = l4 * l;
  const double p2 = p * p, p3 = p2 * p, p5 = p3 * p2;
  const double y = 200000 + 1000000 * (0.3087707463 * p + 0.0037454089 * l2 + 0.000075028 * p2 + 0.000120435 * p3 +
                              0.00000007 * p5 - 0.0001937927 * l2 * p + 0.00000434 * l2 * p2 -
                              0.000000376 * l2 * p3 - 0.0000007346 * l4 + 0.0000001444 * l4 * p);
  const double x = 600000 + 1000000 * (0.2114285339 * l - 0.010939608 * l * p - 0.000002658 * l * p2 -
                              0.00000853 * l * p3 - 0.0000442327 * l3 + 0.000004291 * l3 * p -
                              0.000000309 * l3 * p2 + 0.0000000197 * l5);
  out.x = x;
  out.y = y;
  return true;
}

bool TProyeccionSuiza::Proy_a_Grados(const vector3D& in, TPuntoGrados& out, int) const {
  constexpr double k100_36 = 2.7777777777777777;
  if (!std::isfinite(in.x) || !std::isfinite(in.y)) return false;
  const double q = (in.y - 200000) * 0.000001;
  const double k = (in.x - 600000) * 0.000001;
  const double q2 = q * q, q3 = q2 * q, q4 = q2 * q2;
  const double k2 = k * k, k3 = k2 * k, k4 = k2 * k2, k5 = k4 * k;
  const double lon = (2.67825 + k * (4.72973056 + 0.7925714 * q + 0.132812 * q2 + 0.0255 * q3) - 0.04427 * k3 -
           0.0255 * k3 * q - 0.0096 * k3 * q2 - 0.00096 * k5) *
          k100_36;
  const double lat = (16.902866 + 3.23864877 * q - 0.0025486 * q2 - 0.013245 * q3 + 0.000048 * q4 - 0.27135379 * k2 -
           0.0450442 * k2 * q - 0.007553 * k2 * q2 - 0.00146 * k2 * q3 + (0.002442 + 0.00132 * q) * k4) *
          k100_36;
  if (!(std::fabs(lat) <= 90.0)) return false;
  out.x = lon;
  out.y = lat;
  return true;
}

DString TProyeccionSuiza::Nombre_Corto() const { return "Swiss Grid"; }
DString TProyeccionSuiza::Nombre_Largo() const { return "Swiss Grid"; }
bool TProyeccionSuiza::Admite_Coordenadas() const { return true; }
bool TProyeccionSuiza::Seleccionable_Para_Mapa(int) const { return true; }

bool TProyeccionSuiza::Longitudes_Uso(double& oeste, double& este) const {
  oeste = -38;
  este = 53;
  return true;
}

bool TProyeccionSuiza::Latitudes_Uso(double& sur, double& norte) const {
  sur = 35;
  norte = 90;
  return true;
}
