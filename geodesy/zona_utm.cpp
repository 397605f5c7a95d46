#include "geodesy/zona_utm.h"

#include <algorithm>
#include <cmath>

#include "geodesy/puntos.h"

namespace {

// Upper borders of the bands 'N'..'X' (closed above), from the equator north.
constexpr char kLetrasNorte[] = "NPQRSTUVWX";
// Northings of the band borders on the central meridian: 8, 16, ... 72 and 80 degrees.
constexpr double kNortesBorde[] = {884308, 1768957, 2654263, 3540490, 4427834,
                                  5316405, 6206218, 7097190, 7989151, 8881849};

}  // namespace

void Letra_Banda_Latitud(char* zl, double lat) {
  if (lat > 84) { zl[1] = 'Z'; return; }
  if (lat > 72) { zl[1] = 'X'; return; }
  if (lat < -80) { zl[1] = 'A'; return; }
  if (!(lat >= -80)) return;  // not a number
  // Eight-degree bands between -80 and 72, closed above and open below but for the
  // southernmost, which takes -80 itself: band i covers (-80 + 8 i, -72 + 8 i]. The
  // letters skip I and O. The quotient finds the band (every point converted asks
  // for it); the comparisons with its borders keep them exact where the division
  // rounds across one.
  static constexpr char kBandas[] = "CDEFGHJKLMNPQRSTUVW";
  const double q = (lat + 72.0) / 8.0;
  int i = static_cast<int>(q);  // toward zero: the ceiling for q <= 0
  if (q > i) ++i;
  i = std::clamp(i, 0, 18);
  while (i > 0 && !(lat > -72.0 + 8.0 * (i - 1))) --i;
  while (lat > -72.0 + 8.0 * i) ++i;
  zl[1] = kBandas[i];
}

void Letra_Banda_UTM(char* zl, double y, bool norte) {
  if (norte) {
    if (!(y > 0)) return;  // also not-a-number
    if (y > 9328381) { zl[1] = 'Z'; return; }
    for (int i = 0; i < 9; ++i) {
      if (y <= kNortesBorde[i]) { zl[1] = kLetrasNorte[i]; return; }
    }
    zl[1] = 'X';
    return;
  }
  if (y < 0) { zl[1] = 'T'; return; }
  const double v = 10000000.0 - y;
  if (!(v >= 0)) return;
  if (v > kNortesBorde[9]) { zl[1] = 'A'; return; }
  if (v == kNortesBorde[9]) { zl[1] = 'C'; return; }  // 80 S itself, as by latitude
  static constexpr char kLetrasSur[] = "MLKJHGFEDC";
  for (int i = 0; i < 10; ++i) {
    if (v < kNortesBorde[i]) { zl[1] = kLetrasSur[i]; return; }
  }
}

void Pon_Letra_Hemisferio(char* zl, char hemisferio) {
  zl[1] = (hemisferio == 'N' || hemisferio == 'n') ? 'T' : 'G';
}

bool Es_Letra_Valida(const char* zl) { return zl[1] >= 'A' && zl[1] <= 'Z'; }
bool Es_Zona_Este(const char* zl) { return static_cast<signed char>(zl[0]) > 30; }
char Letra_NS(const char* zl) { return Es_Banda_Sur(zl) ? 'S' : 'N'; }
char Letra_EW(const char* zl) { return static_cast<signed char>(zl[0]) <= 30 ? 'W' : 'E'; }
bool Zona_Igual(const char* a, const char* b) { return a[0] == b[0]; }
bool Zona_Distinta(const char* a, const char* b) { return a[0] != b[0]; }
int Meridiano_Oeste_Zona(const char* zl) { return 6 * static_cast<signed char>(zl[0]) - 186; }
int Meridiano_Este_Zona(const char* zl) { return 6 * static_cast<signed char>(zl[0]) - 180; }

double Normaliza_Longitud(double lon) {
  if (lon >= -180.0 && lon < 180.0) return lon;
  double r = std::fmod(lon + 180.0, 360.0);
  if (r < 0) r += 360.0;
  r -= 180.0;
  // fmod of a value just below a multiple of 360 may round up to exactly 180.
  return r >= 180.0 ? -180.0 : r;
}

int Zona_De_Longitud(double lon) {
  // The zone rule of the program's own files: a negative multiple of 6 degrees falls
  // into the western neighbour (-6 gives 29), and -180, the western edge of zone 1,
  // into zone 1.
  if (!std::isfinite(lon)) return 0;
  const double l = Normaliza_Longitud(lon);
  const int zona = static_cast<int>(std::trunc(l / 6.0)) - (l < 0 ? 1 : 0) + 31;
  return zona < 1 ? 1 : (zona > 60 ? 60 : zona);
}

double Norte_Desde_Ecuador(const char* zl, double y) {
  return Es_Banda_Sur(zl) ? y - 10000000.0 : y;
}

bool Lee_Zona_UTM(char* zl, const DString& text) {
  if (text.Length() < 2) return false;
  const int zona = text.SubstringLen(0, 2).ToInt();
  if (!Es_Zona_Valida(zona)) return false;
  char letra = 'T';
  if (text.Length() > 2) {
    letra = text.CharAt(2);
    if (letra >= 'a' && letra <= 'z') letra = static_cast<char>(letra - 'a' + 'A');
  }
  zl[0] = static_cast<char>(zona);
  zl[1] = letra;
  return true;
}

bool Lee_UTM_Texto(TPuntoUTM& p, const DString& x, const DString& y, const DString& zone,
                   DString& error) {
  const double e = x.ToDouble();
  const double n = y.ToDouble();
  // A zone text too short to read keeps the point's own zone pair, which is then checked.
  char zl[2] = {p.zona, p.letra};
  const bool leida = zone.Length() < 2 || Lee_Zona_UTM(zl, zone);
  if (!leida || !Es_Zona_Valida(static_cast<signed char>(zl[0])) || !Es_Letra_Valida(zl)) {
    error = "Error in the UTM zome. It must be a value between 1 and 60";
    return false;
  }
  if (std::fabs(Norte_Desde_Ecuador(zl, n)) > kMaxNorteUTM) {
    error = "Error in the Y Coordinate";
    error += "(";
    error.AppendDouble(n);
    error += ")";
    return false;
  }
  if (e < 50000 || e > 950000) {
    error = "Error in the X Coordinate: In UTM, the x value must be between 100 000 and 900 000";
    return false;
  }
  p.x = e;
  p.y = n;
  p.zona = zl[0];
  p.letra = zl[1];
  return true;
}

void Quita_Falso_Norte(TPuntoUTM& p) {
  if (!Es_Banda_Sur(p.Zona_Letra())) return;
  p.y -= 10000000.0;
  p.letra = 'T';
}

void Minimo_X_UTM(TPuntoUTM& out, const TPuntoUTM& a, const TPuntoUTM& b) {
  TPuntoUTM r = a;
  if (b.Compara_X(a) < 0) {
    r.x = b.x;
    r.zona = b.zona;
    r.letra = b.letra;
  }
  out = r;
}

void Maximo_X_UTM(TPuntoUTM& out, const TPuntoUTM& a, const TPuntoUTM& b) {
  TPuntoUTM r = a;
  if (b.Compara_X(a) > 0) {
    r.x = b.x;
    r.zona = b.zona;
    r.letra = b.letra;
  }
  out = r;
}

void Extremos_X_UTM(const TPuntoUTM* puntos, int n, TPuntoUTM& min, TPuntoUTM& max) {
  if (n <= 0) return;
  min = puntos[0];
  max = puntos[0];
  for (int i = 1; i < n; ++i) {
    Minimo_X_UTM(min, min, puntos[i]);
    Maximo_X_UTM(max, max, puntos[i]);
    if (puntos[i].y < min.y) min.y = puntos[i].y;
    if (puntos[i].y > max.y) max.y = puntos[i].y;
  }
}
