#include "geodesy/coord_texto.h"

#include <cmath>
#include <cstring>

#include "core/containers.h"
#include "core/dstring_parse.h"
#include "geodesy/conversiones.h"
#include "geodesy/lista_proyecciones.h"
#include "geodesy/proyeccion_virtual.h"
#include "geodesy/puntos.h"
#include "geodesy/zona_utm.h"
#include "services/config.h"
#include "services/idioma.h"

namespace {

constexpr char kGrado[] = "\xC2\xBA";
constexpr double kGradosAGon = 1.1111111111111112;  // 400 / 360
constexpr double kUnSesentavo = 0.016666666666666666;
constexpr double kUnTresMilSeiscientosavo = 0.0002777777777777778;
constexpr double kFalsoNorte = 10000000.0;
constexpr char kErrorFormato[] = "Error in format lat/lon ";

// The whole part of a value as the C cast gives it, for every value: not-a-number gives
// 0 and values beyond a billion are held there (the cast would be undefined beyond the
// int range, and the carries still need room above).
int Entero_De(double v) {
  if (!(v == v)) return 0;
  if (v >= 1e9) return 1000000000;
  if (v <= -1e9) return -1000000000;
  return static_cast<int>(v);
}

int Formato_Actual(int formato) { return formato < 0 ? Config().Modo_Grados_Min_Seg.Value() : formato; }

char Letra(bool latitud, double valor) {
  if (latitud) return valor >= 0 ? 'N' : 'S';
  return valor >= 0 ? 'E' : 'W';
}

bool Es_Negativo(char hemisferio) { return hemisferio == 'S' || hemisferio == 'W'; }

// Degrees a latitude or longitude can have: finite and within 90 or 180 either way.
bool En_Rango(double grados, bool latitud) { return std::fabs(grados) <= (latitud ? 90.0 : 180.0); }

// Degrees and the minutes text of format 1; a carry of the minutes raises the degrees.
int Grados_Minutos(double v, DString& minutos) {
  int d = Entero_De(v);
  if (Texto_Grados_Minutos_IGC(minutos, (v - d) * 60, 3, 60)) ++d;
  return d;
}

// Degrees, whole minutes and the seconds text of format 2, with the carries of the
// seconds into the minutes and of the minutes into the degrees.
int Grados_Minutos_Segundos(double v, int& minutos, DString& segundos) {
  int d = Entero_De(v);
  double m = (v - d) * 60;
  if (Texto_Grados_Minutos_IGC(segundos, (m - Entero_De(m)) * 60, 1, 60)) m += 1;
  if (m > 60) {
    minutos = 0;
    ++d;
  } else {
    minutos = Entero_De(m);
  }
  return d;
}

// Grads of a signed value; longitudes count from the Paris meridian, so a longitude
// west of Paris is a western grads longitude even east of Greenwich.
double Grados_Centesimales(double valor, bool latitud) {
  return latitud ? valor * kGradosAGon : (valor - kMeridianoParis) * kGradosAGon;
}

// Minutes or seconds of a typed or entered value: 0 to 60.
bool Fuera_De_Rango(double v) { return !(v >= 0 && v <= 60); }

// An unsigned decimal number (digits with at most one point), optionally signed.
bool Es_Numero(const char* s, bool con_signo) {
  if (con_signo && (*s == '-' || *s == '+')) ++s;
  int digitos = 0, puntos = 0;
  for (; *s; ++s) {
    if (*s >= '0' && *s <= '9') ++digitos;
    else if (*s == '.' && puntos == 0) ++puntos;
    else return false;
  }
  return digitos > 0;
}

bool Solo_Digitos(const char* s, int n) {
  for (int i = 0; i < n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

int Entero(const char* s, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) v = v * 10 + (s[i] - '0');
  return v;
}

// Whole degrees and thousandths of minutes of an IGC coordinate, rounded as the form
// is written; 60 minutes carry into the degrees.
void Partes_IGC(double magnitud, int& grados, int& milesimas) {
  grados = Entero_De(magnitud);
  const double m = magnitud * 60 - grados * 60.0;
  milesimas = Entero_De(m * 1000 + 0.001);
  if (milesimas >= 60000) {
    ++grados;
    milesimas -= 60000;
  }
}

bool Lee_Tres_Campos(TPuntoCoord& p, const char* z, const char* c1, const char* c2, int modo) {
  const double v1 = Lee_Campo_Coordenada(c1), v2 = Lee_Campo_Coordenada(c2);
  const bool c1_latitud = c1[0] != '\0' && std::strpbrk(c1 + 1, "NS") != nullptr;
  // Only UTM (mode 0) has a zone: the other modes skip making its text.
  const DString zona = modo == 0 ? DString(z) : DString();
  return c1_latitud ? Desde_Campos(p, modo, zona, v2, v1) : Desde_Campos(p, modo, zona, v1, v2);
}

}  // namespace

// --------------------------------------------------------------------- Screen texts

int Texto_Grados_Minutos_IGC(DString& out, double valor, int decimales, int wrap) {
  int carry = 0;
  int escala = 1;
  for (int i = 0; i < decimales; ++i) escala *= 10;
  int w = Entero_De(valor);
  const double f = (valor - w) * escala + 0.5;
  int digitos;
  if (f < escala) {
    digitos = Entero_De(f);
  } else {
    digitos = 0;
    if (++w == wrap) {
      w = 0;
      carry = 1;
    }
  }
  out.Format("%02d.%0*d", w, decimales, digitos);
  return carry;
}

void Texto_Grados(bool latitud, DString& out, double v, char hemisferio, int formato) {
  out.Clear();
  if (!En_Rango(v, latitud)) return;  // no text for what is not a latitude or longitude
  const char* fmt_grados = latitud ? "%02d" : "%03d";
  switch (Formato_Actual(formato)) {
    case 0:
      out.Format("%0.7f%s%c", v, kGrado, hemisferio);
      break;
    case 1: {
      DString minutos;
      out.Format(fmt_grados, Grados_Minutos(v, minutos));
      out += kGrado;
      out += minutos;
      out += '\'';
      out += hemisferio;
      break;
    }
    case 2: {
      int minutos;
      DString segundos, t;
      out.Format(fmt_grados, Grados_Minutos_Segundos(v, minutos, segundos));
      t.Format("%s%02d'", kGrado, minutos);
      out += t;
      out += segundos;
      out += '"';
      out += hemisferio;
      break;
    }
    case 3: {
      const double g = Grados_Centesimales(Es_Negativo(hemisferio) ? -v : v, latitud);
      out.Format("%0.7fgr %c", std::fabs(g), Letra(latitud, g));
      break;
    }
    case 4:
      out.Format("%.7f", Es_Negativo(hemisferio) ? -v : v);
      break;
    default:
      break;
  }
}

void Texto_Lat(const TPuntoGrados& p, DString& out, int formato) {
  Texto_Grados(true, out, std::fabs(p.y), Letra_Hemisferio_Lat(p), formato);
}

void Texto_Lon(const TPuntoGrados& p, DString& out, int formato) {
  Texto_Grados(false, out, std::fabs(p.x), Letra_Hemisferio_Lon(p), formato);
}

void Texto_LatLon(const TPuntoGrados& p, DString& out, bool tab, int formato) {
  DString lon;
  Texto_Lat(p, out, formato);
  Texto_Lon(p, lon, formato);
  if (out.IsEmpty() || lon.IsEmpty()) {
    out.Clear();
    return;
  }
  out += tab ? '\t' : ' ';
  out += lon;
}

void Texto(const TPuntoCoord& p, DString& out, bool tab) { Texto_Sistema(p, out, Config().Sistema.Value(), tab); }

void Texto_Sistema(const TPuntoCoord& p, DString& out, int sistema, bool tab) {
  out.Clear();
  if (!p.Definida() || !Es_Posicion(p.lon, p.lat)) return;
  if (sistema == 1) {
    Texto_LatLon(TPuntoGrados(p.lon, p.lat, p.altitud), out, tab);
    return;
  }
  DString x, y;
  if (sistema == 0) {
    TPuntoUTM u;
    if (!A_UTM(p, u, -1)) {
      out = "---";
      return;
    }
    u.Texto_Zona(out);
    Texto_UTM_X(u, x);
    Texto_UTM_Y(u, y);
    out += tab ? "\t" : "  x=";
    out += x;
    out += tab ? "\t" : "  y=";
    out += y;
    return;
  }
  TPuntoProy pp(p);
  const TProyeccionVirtual* proy = ListaProyecciones().Busca_Tipo(sistema);
  TPuntoProyZona rejilla;
  if (proy == nullptr || !Cambia_Proyeccion(pp, sistema, true, -1) ||
      !proy->Texto_Referencia_Rejilla(vector3D(pp.p.x, pp.p.y, pp.altitud), rejilla)) {
    out = "---";
    return;
  }
  if (!rejilla.zona.IsEmpty()) {
    out += rejilla.zona;
    out += tab ? "\t" : "  ";
  }
  x.Format("%d", Entero_De(rejilla.x + 0.5));
  y.Format("%d", Entero_De(rejilla.y + 0.5));
  if (!tab) out += "x=";
  out += x;
  out += tab ? "\t" : "  y=";
  out += y;
}

void Texto_UTM_X(const TPuntoUTM& u, DString& out) {
  if (!std::isfinite(u.x)) out.Clear();
  else if (Config().Precision_Display.Value() == 2) out.Format("%.2f", u.x);
  else out.Format("%d", Entero_De(u.x + 0.5));
}

void Texto_UTM_Y(const TPuntoUTM& u, DString& out) {
  if (!std::isfinite(u.y)) out.Clear();
  else if (Config().Precision_Display.Value() == 2) out.Format("%.2f", u.y);
  else out.Format("%d", Entero_De(u.y + 0.5));
}

void Texto_UTM(const TPuntoUTM& u, DString& out, const char* separador) {
  DString x, y;
  out.Clear();
  if (!std::isfinite(u.x) || !std::isfinite(u.y)) return;
  u.Texto_Zona(out);
  if (out.IsEmpty()) out = "00T";
  Texto_UTM_X(u, x);
  Texto_UTM_Y(u, y);
  out += separador;
  out += x;
  out += separador;
  out += y;
}

void Texto_Campo_UTM_X(const TPuntoCoord& p, DString& out) {
  out.Clear();
  if (Config().Sistema.Value() != 0) {
    Texto_Lon(TPuntoGrados(p.lon, p.lat), out);
    return;
  }
  TPuntoUTM u;
  if (A_UTM(p, u, -1)) out.Format("%02d  %06d", u.Numero_Zona(), Entero_De(u.x));
}

void Texto_Campo_UTM_Y(const TPuntoCoord& p, DString& out) {
  out.Clear();
  if (Config().Sistema.Value() != 0) {
    Texto_Lat(TPuntoGrados(p.lon, p.lat), out);
    return;
  }
  TPuntoUTM u;
  if (A_UTM(p, u, -1)) out.Format("%07d", Entero_De(u.y));
}

void Texto_XY(const vector2D& v, DString& text) {
  text += " x=";
  text.AppendDouble(v.x);
  text += "y=";
  text.AppendDouble(v.y);
}

double Minutos_Lat(const TPuntoGrados& p) { return std::fabs(p.y) * 60 - Grados_Enteros_Lat(p) * 60.0; }
double Minutos_Lon(const TPuntoGrados& p) { return std::fabs(p.x) * 60 - Grados_Enteros_Lon(p) * 60.0; }
char Letra_Hemisferio_Lat(const TPuntoGrados& p) { return Letra(true, p.y); }
char Letra_Hemisferio_Lon(const TPuntoGrados& p) { return Letra(false, p.x); }
int Grados_Enteros_Lat(const TPuntoGrados& p) { return std::abs(Entero_De(p.y)); }
int Grados_Enteros_Lon(const TPuntoGrados& p) { return std::abs(Entero_De(p.x)); }

// ------------------------------------------------------------------------ File form

bool Campos_Texto(const TPuntoCoord& p, int modo, DString& zona, double& primero, double& segundo) {
  if (modo == 1) {
    if (!Es_Posicion(p.lon, p.lat) || !En_Rango(p.lon, false)) return false;
    zona = "A";
    primero = p.lon;
    segundo = p.lat;
    return true;
  }
  if (modo != 0) return false;
  TPuntoUTM u;
  if (!A_UTM(p, u, -1)) return false;
  u.Texto_Zona(zona);
  primero = u.x;
  segundo = Es_Banda_Sur(u.Zona_Letra()) ? u.y + kFalsoNorte : u.y;
  return true;
}

void Texto_Grados(const TPuntoCoord& p, DString& out, const char* separador, int modo) {
  out.Clear();
  DString zona;
  double primero, segundo;
  if (!Campos_Texto(p, modo, zona, primero, segundo)) return;
  const char s = separador != nullptr && separador[0] != '\0' ? separador[0] : ' ';
  if (modo == 1)
    out.Format("%s%c%.10f%s%c%c%.10f%s%c", zona.Text(), s, std::fabs(segundo), kGrado, Letra(true, segundo), s,
               std::fabs(primero), kGrado, Letra(false, primero));
  else
    out.Format("%s%c%.1f%c%.1f", zona.Text(), s, primero, s, segundo);
}

bool Desde_Campos(TPuntoCoord& p, int modo, const DString& zona, double primero, double segundo) {
  if (modo == 1) {
    if (!Es_Posicion(primero, segundo)) return false;
    // Within +-180 degrees, as the writer needs it: 200E is 160W, not a place to drop on save.
    p.lon = std::fabs(primero) <= 180.0 ? primero : std::remainder(primero, 360.0);
    p.lat = segundo;
    p.altitud = 0;
    return true;
  }
  if (modo != 0) return false;
  TPuntoUTM u;
  u.x = primero;
  u.y = segundo;
  if (!Lee_Zona_UTM(u.Zona_Letra(), zona)) return false;
  if (Es_Banda_Sur(u.Zona_Letra())) u.y -= kFalsoNorte;
  TPuntoCoord q = p;
  q.Desde_UTM(u);
  // Eastings far outside the zone carry the longitude past the antimeridian; a
  // northing beyond the pole gives no latitude at all.
  if (!q.Definida() || !Es_Posicion(q.lon, q.lat)) return false;
  q.lon = std::remainder(q.lon, 360.0);
  p = q;
  return true;
}

double Lee_Campo_Coordenada(const char* campo) {
  const double v = StringToDouble(campo);
  return campo[0] != '\0' && std::strpbrk(campo + 1, "SW") != nullptr ? -v : v;
}

bool Lee_Campos(TPuntoCoord& p, const TokenSplitter& campos, int indice, int modo) {
  if (indice < 0 || campos.Count() < indice + 3) return false;
  return Lee_Tres_Campos(p, campos[indice], campos[indice + 1], campos[indice + 2], modo);
}

bool Lee_Lista_Campos(TPuntoCoord& p, const Vector<DString>& campos, int indice, int modo) {
  if (indice < 0 || campos.Count() < indice + 3) return false;
  return Lee_Tres_Campos(p, campos[indice].Text(), campos[indice + 1].Text(), campos[indice + 2].Text(), modo);
}

bool Lee_Texto_Separado(TPuntoCoord& p, const DString& texto, const char* separadores, int modo) {
  Vector<DString> campos;
  SplitFields(texto.Text(), separadores, campos, 3);
  return Lee_Lista_Campos(p, campos, 0, modo);
}

// ------------------------------------------------------------------ Typed coordinates

void Normaliza_Texto_Coordenada(DString& texto) {
  static constexpr struct {
    const char* de;
    const char* a;
  } kSignos[] = {
      {"\xE2\x80\xB2", "'"},        // prime
      {"\xE2\x80\x99", "'"},        // right single quotation mark
      {"\xE2\x80\x98", "'"},        // left single quotation mark
      {"\xC2\xB4", "'"},             // acute accent
      {"\xCA\xB9", "'"},             // modifier letter prime
      {"\xE2\x80\xB3", "\""},       // double prime
      {"\xE2\x80\x9D", "\""},       // right double quotation mark
      {"\xE2\x80\x9C", "\""},       // left double quotation mark
      {"\xCA\xBA", "\""},            // modifier letter double prime
      {"\xCB\x9A", "\xC2\xB0"},      // ring above, written for the degree sign
      {"\xC2\xA0", " "},             // no-break space
      {"\xE2\x80\xAF", " "},        // narrow no-break space
      {"\xE2\x80\x89", " "},        // thin space
      {"\xE2\x88\x92", "-"},        // minus sign
      {"\xE2\x80\x93", "-"},        // en dash, typed for a minus
      {"\xCB\x9D", "\""},            // double acute accent, written for the second sign
  };
  // Every one of them starts with a byte above 0x7F: plain ASCII is left as it is.
  const char* t = texto.Text();
  while (*t != '\0' && static_cast<unsigned char>(*t) < 0x80) ++t;
  if (*t == '\0') return;
  for (const auto& s : kSignos) texto.Replace(s.de, s.a);
}

bool Lee_Texto_Grados(const DString& texto, bool& latitud, double& valor, DString& error, TEjeSinLetra sin_letra) {
  DString t = texto;
  Normaliza_Texto_Coordenada(t);
  t.TrimBlanks();
  t.ToUpper(true);
  // A decimal comma, as other programs and keyboards give it, reads as the point.
  t.Replace(",", ".");
  const bool w = t.FindChar('W') >= 0, e = t.FindChar('E') >= 0, n = t.FindChar('N') >= 0, s = t.FindChar('S') >= 0;
  const bool con_letra = w || e || n || s;
  if (!con_letra && sin_letra == TEjeSinLetra::kNinguno) {
    error = kErrorFormato;
    error += "NO quadrant letter found: (N,S,E,W)";
    return false;
  }
  // Without letter the field typed in gives the axis, and the sign the hemisphere.
  const bool es_latitud = con_letra ? n || s : sin_letra == TEjeSinLetra::kLatitud;
  for (const char c : {'W', 'E', 'N', 'S', 'w', 'e', 'n', 's'}) t.RemoveChar(c);
  // The letter may come first and be followed by a blank ("N 41 30.75").
  t.TrimBlanks();
  // Degrees, minutes and seconds separated by blanks or by their signs; a text without
  // minute sign is read the same way, so "41 30 45" is never cut to its degrees.
  // The degree sign and the ordinal sign written for it are two bytes each.
  t.Replace("\xC2\xB0", " ");
  t.Replace("\xC2\xBA", " ");
  Vector<DString> campos;
  SplitFields(t.Text(), " '\t\"", campos);
  if (campos.Count() < 1 || campos.Count() > 3) {
    error = kErrorFormato;
    error += "degrees, minutes and seconds expected";
    return false;
  }
  double v[3] = {0, 0, 0};
  for (int i = 0; i < campos.Count(); ++i) {
    if (!Es_Numero(campos[i].Text(), i == 0)) {
      error = kErrorFormato;
      error += campos[i];
      return false;
    }
    v[i] = StringToDouble(campos[i].Text());
  }
  if (campos.Count() > 1 && (Fuera_De_Rango(v[1]) || Fuera_De_Rango(v[2]))) {
    error = LanguageText("ZarerADE", 115);
    return false;
  }
  const double r = std::fabs(v[0]) + v[1] * kUnSesentavo + v[2] * kUnTresMilSeiscientosavo;
  if (!En_Rango(r, es_latitud)) {
    error = kErrorFormato;
    error += es_latitud ? "latitude beyond 90 degrees" : "longitude beyond 180 degrees";
    return false;
  }
  // A minus sign, a letter S or W, or both ("-41.5 S") all mean south or west; the
  // sign counts for the minutes and seconds too ("-2 10 26" is 2.174 degrees west).
  const bool negativo = v[0] < 0 || campos[0].CharAt(0) == '-' || w || s;
  latitud = es_latitud;
  valor = negativo ? -r : r;
  return true;
}

// Whether a typed coordinate names its hemisphere.
static bool Tiene_Letra(const DString& texto) { return std::strpbrk(texto.Text(), "NSEWnsew") != nullptr; }

bool Lee_Texto_LatLon(TPuntoGrados& p, const DString& texto1, const DString& texto2, DString& error) {
  bool lat1 = true, lat2 = false;
  double v1, v2;
  // A value without letter takes the axis the other one leaves; two of them are the
  // latitude and then the longitude, as they are written.
  if (Tiene_Letra(texto1) || !Tiene_Letra(texto2)) {
    if (!Lee_Texto_Grados(texto1, lat1, v1, error, TEjeSinLetra::kLatitud) ||
        !Lee_Texto_Grados(texto2, lat2, v2, error, lat1 ? TEjeSinLetra::kLongitud : TEjeSinLetra::kLatitud))
      return false;
  } else if (!Lee_Texto_Grados(texto2, lat2, v2, error, TEjeSinLetra::kLongitud) ||
             !Lee_Texto_Grados(texto1, lat1, v1, error, lat2 ? TEjeSinLetra::kLongitud : TEjeSinLetra::kLatitud)) {
    return false;
  }
  if (lat1 == lat2) {
    error = kErrorFormato;
    error += lat1 ? "two latitudes given" : "two longitudes given";
    return false;
  }
  p.y = lat1 ? v1 : v2;
  p.x = lat1 ? v2 : v1;
  return true;
}

void Campos_Grados(double valor, bool latitud, int formato, DString& grados, DString& minutos, DString& segundos,
                   char& hemisferio) {
  const double v = std::fabs(valor);
  grados.Clear();
  minutos.Clear();
  segundos.Clear();
  hemisferio = Letra(latitud, valor);
  if (!En_Rango(v, latitud)) return;
  switch (Formato_Actual(formato)) {
    case 1:
      grados.Format("%d", Grados_Minutos(v, minutos));
      break;
    case 2: {
      int m;
      grados.Format("%d", Grados_Minutos_Segundos(v, m, segundos));
      minutos.Format("%02d", m);
      break;
    }
    case 3: {
      const double g = Grados_Centesimales(valor, latitud);
      grados.Format("%.7f", std::fabs(g));
      hemisferio = Letra(latitud, g);
      break;
    }
    default:
      grados.Format("%.7f", v);
      break;
  }
}

bool Lee_Campos_Grados(const DString& grados, const DString& minutos, const DString& segundos, int signo,
                       bool latitud, int formato, double& valor, DString& error) {
  const auto numero = [](DString t) {
    Normaliza_Texto_Coordenada(t);
    return t.ToDouble();
  };
  const double g = numero(grados), m = numero(minutos), s = numero(segundos);
  if (!std::isfinite(g) || !std::isfinite(m) || !std::isfinite(s)) {
    error = LanguageText("ZarerADE", 115);
    return false;
  }
  double v;
  switch (Formato_Actual(formato)) {
    case 0:
    case 4:
      v = g;
      break;
    case 1:
      if (Fuera_De_Rango(m)) {
        error = LanguageText("ZarerADE", 115);
        return false;
      }
      v = Entero_De(g) + m / 60;
      break;
    case 2:
      if (Fuera_De_Rango(m) || Fuera_De_Rango(s)) {
        error = LanguageText("ZarerADE", 115);
        return false;
      }
      v = Entero_De(g) + Entero_De(m) / 60.0 + s / 3600;
      break;
    case 3:
      // The sign belongs to the grads; a longitude then goes back to Greenwich.
      v = (signo < 0 ? -g : g) * 0.9;
      v = latitud ? v : v + kMeridianoParis;
      if (!En_Rango(v, latitud)) {
        error = LanguageText("ZarerADE", 115);
        return false;
      }
      valor = v;
      return true;
    default:
      return false;
  }
  if (!En_Rango(v, latitud)) {
    error = LanguageText("ZarerADE", 115);
    return false;
  }
  valor = signo < 0 ? -v : v;
  return true;
}

bool Lee_Campos_LatLon(TPuntoGrados& p, const DString (&lon)[3], int signo_lon, const DString (&lat)[3],
                       int signo_lat, int formato, DString& error) {
  double x, y;
  if (!Lee_Campos_Grados(lon[0], lon[1], lon[2], signo_lon, false, formato, x, error) ||
      !Lee_Campos_Grados(lat[0], lat[1], lat[2], signo_lat, true, formato, y, error))
    return false;
  p.x = x;
  p.y = y;
  return true;
}

bool Lee_Texto_DMS_Puntos(TPuntoGrados& p, const DString& entrada) {
  DString texto = entrada;
  Normaliza_Texto_Coordenada(texto);
  Vector<DString> campos;
  SplitFieldsTrimmed(texto.Text(), ",", campos);
  if (campos.Count() != 2) return false;
  bool hay_lat = false, hay_lon = false;
  double lat = 0, lon = 0;
  for (int i = 0; i < 2; ++i) {
    DString c = campos[i];
    const int n = c.Length();
    const char letra = static_cast<char>(n > 0 ? c.CharAt(n - 1) & ~0x20 : 0);
    const bool es_lat = letra == 'N' || letra == 'S';
    if (!es_lat && letra != 'E' && letra != 'W') return false;
    Vector<DString> partes;
    SplitFields(c.Substring(0, n - 1).Text(), ".", partes, -1, true);
    if (partes.Count() != 3) return false;
    for (int k = 0; k < 3; ++k)
      if (partes[k].IsEmpty() || partes[k].Length() > 3 || !Solo_Digitos(partes[k].Text(), partes[k].Length()))
        return false;
    const double m = partes[1].ToInt(), s = partes[2].ToInt();
    if (Fuera_De_Rango(m) || Fuera_De_Rango(s)) return false;
    double v = partes[0].ToInt() + m / 60 + s / 3600;
    if (!En_Rango(v, es_lat)) return false;
    if (letra == 'S' || letra == 'W') v = -v;
    if (es_lat ? hay_lat : hay_lon) return false;
    (es_lat ? hay_lat : hay_lon) = true;
    (es_lat ? lat : lon) = v;
  }
  p.x = lon;
  p.y = lat;
  return true;
}

// ------------------------------------------------------------------------------- IGC

void Texto_IGC_LatLon(const TPuntoGrados& p, DString& out) {
  out.Clear();
  if (!Es_Posicion(p.x, p.y) || !En_Rango(p.x, false)) return;
  int gla, mla, glo, mlo;
  Partes_IGC(std::fabs(p.y), gla, mla);
  Partes_IGC(std::fabs(p.x), glo, mlo);
  // By hand: flight logs write one of these per fix.
  char b[18];
  const auto digitos = [&b](int at, int v, int n) {
    for (int i = n - 1; i >= 0; --i, v /= 10) b[at + i] = static_cast<char>('0' + v % 10);
  };
  digitos(0, gla, 2);
  digitos(2, mla, 5);
  b[7] = Letra_Hemisferio_Lat(p);
  digitos(8, glo, 3);
  digitos(11, mlo, 5);
  b[16] = Letra_Hemisferio_Lon(p);
  b[17] = 0;
  out.Assign(b, 17);
}

bool Lee_IGC_LatLon(TPuntoGrados& p, const char* t) {
  if (t == nullptr || strnlen(t, 17) < 17) return false;
  if (!Solo_Digitos(t, 7) || !Solo_Digitos(t + 8, 8)) return false;
  if ((t[7] != 'N' && t[7] != 'S') || (t[16] != 'E' && t[16] != 'W')) return false;
  const int gla = Entero(t, 2), mla = Entero(t + 2, 5), glo = Entero(t + 8, 3), mlo = Entero(t + 11, 5);
  // Some loggers round 59.9995 minutes up to 60.000 without carrying into the degrees;
  // exactly 60 minutes is read as the next degree.
  if (mla > 60000 || mlo > 60000) return false;
  const double lat = gla + mla * 1.6666666666666667e-05, lon = glo + mlo * 1.6666666666666667e-05;
  if (lat > 90 || lon > 180) return false;
  p.y = t[7] == 'N' ? lat : -lat;
  p.x = t[16] == 'E' ? lon : -lon;
  return true;
}
