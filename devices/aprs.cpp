#include "devices/aprs.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/dstring_parse.h"
#include "core/error_pr.h"
#include "devices/datos_gps_actual.h"
#include "devices/lector_nmea.h"
#include "devices/sentencia_nmea.h"
#include "devices/texto_dispositivo.h"
#include "services/config_puertos.h"

namespace {

constexpr double kNudoAKmh = 1.852;
constexpr double kPieAMetro = 0.3048;
constexpr int kMaxNombre = 16;

bool EsDigito(char c) { return c >= '0' && c <= '9'; }

// Every form's position is held to the globe once, where the forms meet: a
// packet is an outsider's claim, and its digits may say anything.
bool EnElGlobo(double lat, double lon) {
  return std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90.0 && std::fabs(lon) <= 180.0;
}

// The symbol table characters: primary, alternate, and the overlays.
bool EsTabla(char c) { return c == '/' || c == '\\' || (c >= 'A' && c <= 'Z') || EsDigito(c); }

// "/A=dddddd" in a comment: the altitude in feet.
void LeeAltitudComentario(const std::string& comentario, TPosicionAPRS& p) {
  const size_t a = comentario.find("/A=");
  if (a == std::string::npos || a + 9 > comentario.size()) return;
  const std::string v = comentario.substr(a + 3, 6);
  for (size_t i = 0; i < v.size(); ++i)
    if (!EsDigito(v[i]) && !(i == 0 && v[i] == '-')) return;
  p.altitud = std::stoi(v) * kPieAMetro;
}

// "DDMM.hhN/DDDMM.hhW$" (19 characters) at `t`, then an optional "ccc/sss" course
// and speed. Blanks for digits (position ambiguity) take the middle of the span
// they leave open, for both coordinates.
bool LeeSinComprimir(const std::string& t, TPosicionAPRS& p) {
  if (t.size() < 19 || t[4] != '.' || t[14] != '.' || !EsTabla(t[8])) return false;
  std::string lat = t.substr(0, 7), lon = t.substr(9, 8);
  int ambiguedad = 0;
  for (int i : {6, 5, 3, 2})
    if (lat[static_cast<size_t>(i)] == ' ') ++ambiguedad;
  for (char& c : lat)
    if (c == ' ') c = '0';
  for (char& c : lon)
    if (c == ' ') c = '0';
  for (size_t i = 0; i < lat.size(); ++i)
    if (i != 4 && !EsDigito(lat[i])) return false;
  for (size_t i = 0; i < lon.size(); ++i)
    if (i != 5 && !EsDigito(lon[i])) return false;
  const char ns = t[7], ew = t[17];
  if (ns != 'N' && ns != 'n' && ns != 'S' && ns != 's') return false;
  if (ew != 'E' && ew != 'e' && ew != 'W' && ew != 'w') return false;
  static const double kMitad[] = {0, 0.05, 0.5, 5, 30};  // minutes
  const double mitad = kMitad[ambiguedad];
  if (std::stoi(lat.substr(2, 2)) >= 60 || std::stoi(lon.substr(3, 2)) >= 60) return false;
  double la = std::stoi(lat.substr(0, 2)) + (StringToDouble(lat.substr(2).c_str()) + mitad) / 60.0;
  double lo = std::stoi(lon.substr(0, 3)) + (StringToDouble(lon.substr(3).c_str()) + mitad) / 60.0;
  if (ns == 'S' || ns == 's') la = -la;
  if (ew == 'W' || ew == 'w') lo = -lo;
  p.lat = la;
  p.lon = lo;
  p.tabla = t[8];
  p.simbolo = t[18];
  std::string resto = t.substr(19);
  if (resto.size() >= 7 && resto[3] == '/' && EsDigito(resto[0]) && EsDigito(resto[1]) && EsDigito(resto[2]) &&
      EsDigito(resto[4]) && EsDigito(resto[5]) && EsDigito(resto[6])) {
    p.rumbo = std::stoi(resto.substr(0, 3));
    p.velocidad = std::stoi(resto.substr(4, 3)) * kNudoAKmh;
    resto.erase(0, 7);
  }
  p.comentario = Texto_Recibido(resto.data(), static_cast<int>(resto.size()));
  LeeAltitudComentario(resto, p);
  return true;
}

// A base-91 number of n characters ('!' is 0).
bool Base91(const std::string& t, size_t desde, int n, double& v) {
  v = 0;
  for (int i = 0; i < n; ++i) {
    const int c = static_cast<unsigned char>(t[desde + static_cast<size_t>(i)]) - 33;
    if (c < 0 || c > 90) return false;
    v = v * 91 + c;
  }
  return true;
}

// The 13 characters of a compressed position at `t`: table, 4 of latitude, 4 of
// longitude, symbol, course/speed (or altitude, or range) and the compression type.
bool LeeComprimida(const std::string& t, TPosicionAPRS& p) {
  if (t.size() < 13) return false;
  const char tabla = t[0];
  if (!(tabla == '/' || tabla == '\\' || (tabla >= 'A' && tabla <= 'Z') || (tabla >= 'a' && tabla <= 'j')))
    return false;
  double y = 0, x = 0;
  if (!Base91(t, 1, 4, y) || !Base91(t, 5, 4, x)) return false;
  p.lat = 90.0 - y / 380926.0;
  p.lon = -180.0 + x / 190463.0;
  p.tabla = tabla >= 'a' && tabla <= 'j' ? static_cast<char>(tabla - 'a' + '0') : tabla;  // overlay digits
  p.simbolo = t[9];
  p.comprimida = true;
  const char c = t[10], s = t[11];
  const int tipo = static_cast<unsigned char>(t[12]) - 33;
  if (c != ' ' && c >= '!' && c <= 'z' && s >= '!' && s <= '{') {
    if (tipo >= 0 && ((tipo >> 3) & 3) == 2) {
      // The altitude of a GGA source, in feet.
      p.altitud = std::pow(1.002, (c - 33) * 91 + (s - 33)) * kPieAMetro;
    } else if (c != '{') {
      const int rumbo = (c - 33) * 4;
      p.rumbo = rumbo == 0 ? 360 : rumbo;
      p.velocidad = (std::pow(1.08, s - 33) - 1.0) * kNudoAKmh;
    }
  }
  const std::string resto = t.substr(13);
  p.comentario = Texto_Recibido(resto.data(), static_cast<int>(resto.size()));
  if (!p.altitud) LeeAltitudComentario(resto, p);
  return true;
}

// Mic-E: the latitude, north/south, the longitude offset and east/west in the six
// characters of the destination; longitude, speed, course and symbol in the
// information field.
bool LeeMicE(const std::string& destino, const std::string& info, TPosicionAPRS& p) {
  if (destino.size() < 6 || info.size() < 9) return false;
  int d[6];
  for (int i = 0; i < 6; ++i) {
    const char c = destino[static_cast<size_t>(i)];
    if (EsDigito(c)) d[i] = c - '0';
    else if (c >= 'A' && c <= 'J') d[i] = c - 'A';
    else if (c >= 'P' && c <= 'Y') d[i] = c - 'P';
    else if (c == 'K' || c == 'L' || c == 'Z') d[i] = 0;  // ambiguity blanks
    else return false;
  }
  const auto alto = [&](int i) { return destino[static_cast<size_t>(i)] >= 'P'; };
  // The destination's digits are as free as the information field's: "960180"
  // would be 96 degrees south, and minutes go to 99.
  if (d[2] * 10 + d[3] >= 60) return false;
  double lat = d[0] * 10 + d[1] + (d[2] * 10 + d[3] + (d[4] * 10 + d[5]) / 100.0) / 60.0;
  if (!alto(3)) lat = -lat;
  const auto b = [&](size_t i) { return static_cast<unsigned char>(info[i]) - 28; };
  int grados = b(1);
  if (alto(4)) grados += 100;
  if (grados >= 180 && grados <= 189) grados -= 80;
  else if (grados >= 190 && grados <= 199) grados -= 190;
  int minutos = b(2);
  if (minutos >= 60) minutos -= 60;
  const int centesimas = b(3);
  if (grados < 0 || grados > 179 || minutos < 0 || minutos >= 60 || centesimas < 0 || centesimas > 99) return false;
  double lon = grados + (minutos + centesimas / 100.0) / 60.0;
  if (alto(5)) lon = -lon;
  if (!EsTabla(info[8])) return false;
  int velocidad = b(4) * 10 + b(5) / 10;
  int rumbo = (b(5) % 10) * 100 + b(6);
  if (velocidad >= 800) velocidad -= 800;
  if (rumbo >= 400) rumbo -= 400;
  p.lat = lat;
  p.lon = lon;
  p.simbolo = info[7];
  p.tabla = info[8];
  p.velocidad = velocidad * kNudoAKmh;
  p.rumbo = rumbo;
  p.mic_e = true;
  std::string resto = info.substr(9);
  // A radio's type byte, then an optional altitude "xxx}" (base 91, metres above -10 km).
  if (!resto.empty() && (resto[0] == '>' || resto[0] == ']' || resto[0] == '`' || resto[0] == '\''))
    resto.erase(0, 1);
  if (resto.size() >= 4 && resto[3] == '}') {
    double v = 0;
    if (Base91(resto, 0, 3, v)) p.altitud = v - 10000.0;
    resto.erase(0, 4);
  }
  p.comentario = Texto_Recibido(resto.data(), static_cast<int>(resto.size()));
  return true;
}

// An uncompressed or a compressed position at `t`, told apart by its first character.
bool LeePosicion(const std::string& t, TPosicionAPRS& p) {
  if (t.empty()) return false;
  if (EsDigito(t[0]) || t[0] == ' ') return LeeSinComprimir(t, p);
  return LeeComprimida(t, p);
}

// The sentence a packet carries is a whole cycle: the packet's end completes it.
bool LeeNMEA(const std::string& info, TPosicionAPRS& p) {
  TLectorNMEA lector;
  lector.registra = false;
  TDatosGPSActual fix;
  const TConfigPuerto config;
  const bool completo = lector.Toma_Linea(info.c_str(), fix, config, {}) > 0 || lector.Cierra_Ciclo();
  if (!completo || !fix.fix_valid) return false;
  p.lat = fix.position.lat;
  p.lon = fix.position.lon;
  if (fix.speed) p.velocidad = *fix.speed * 3.6;
  if (fix.course) p.rumbo = *fix.course * 180.0 / M_PI;
  if (fix.altitude) p.altitud = *fix.altitude;
  p.nmea = true;
  return true;
}

}  // namespace

DString Nombre_APRS_Seguro(const char* texto) {
  DString out;
  for (const char* c = texto; *c != '\0' && out.Length() < kMaxNombre; ++c) {
    const bool bueno = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || EsDigito(*c) ||
                       std::strchr("-_./ ", *c) != nullptr;
    if (bueno) out += *c;
  }
  out.Trim();
  return out;
}

bool Decodifica_APRS(const char* linea, TPosicionAPRS& p) {
  std::string l = linea;
  while (!l.empty() && (l.back() == '\r' || l.back() == '\n')) l.pop_back();
  while (!l.empty() && (l.front() == '\r' || l.front() == '\n')) l.erase(0, 1);
  const size_t mayor = l.find('>');
  if (mayor == std::string::npos || mayor == 0) return false;
  const size_t dos_puntos = l.find(':', mayor);
  if (dos_puntos == std::string::npos) return false;
  const std::string fuente = l.substr(0, mayor);
  const std::string ruta = l.substr(mayor + 1, dos_puntos - mayor - 1);
  const std::string destino = ruta.substr(0, ruta.find(','));
  const std::string info = l.substr(dos_puntos + 1);
  if (info.empty()) return false;
  p = TPosicionAPRS();
  p.fuente = Nombre_APRS_Seguro(fuente.c_str());
  p.nombre = p.fuente;
  bool ok = false;
  switch (info[0]) {
    case '!':
    case '=':
      ok = LeePosicion(info.substr(1), p);
      break;
    case '/':
    case '@':  // a 7-character time stamp first
      ok = info.size() > 8 && LeePosicion(info.substr(8), p);
      break;
    case ';':  // object: 9-character name, live '*' or killed '_', time stamp
      if (info.size() > 18 && (info[10] == '*' || info[10] == '_')) {
        ok = LeePosicion(info.substr(18), p);
        p.objeto = true;
        p.nombre = Nombre_APRS_Seguro(info.substr(1, 9).c_str());
      }
      break;
    case '$':
      ok = LeeNMEA(info, p);
      break;
    case '`':
    case '\'':
    case 0x1c:
    case 0x1d:
      ok = LeeMicE(destino, info, p);
      break;
    default: {
      // Older trackers put text before the position: a '!' within the first 40.
      const size_t excl = info.find('!');
      ok = excl != std::string::npos && excl < 40 && LeePosicion(info.substr(excl + 1), p);
    }
  }
  return ok && EnElGlobo(p.lat, p.lon) && !(std::fabs(p.lat) < 0.0001 && std::fabs(p.lon) < 0.0001);
}

bool Lee_Paquete_APRS(const char* linea, TDatosGPSActual& fix, const TConfigPuerto& config) {
  TPosicionAPRS p;
  if (!Decodifica_APRS(linea, p)) return false;
  fix.position.lat = p.lat;
  fix.position.lon = p.lon;
  // Only the uncompressed form may be in the datum the user set for the port.
  if (!p.comprimida && !p.mic_e && !p.nmea && config.datum >= 0) fix.position.Cambia_Datum(config.datum, -1);
  fix.fix_valid = 1;
  fix.status = kEstadoRecibiendo;
  fix.mobile_name = p.nombre;
  fix.mobile_unverified = 1;
  fix.time.SetNow();
  fix.altitude.reset();
  if (p.altitud) fix.altitude = static_cast<float>(*p.altitud);
  fix.speed.reset();
  if (p.velocidad) fix.speed = *p.velocidad / 3.6;
  fix.course.reset();
  if (p.rumbo) fix.course = std::fmod(*p.rumbo, 360.0) * M_PI / 180.0;
  fix.extra_text_1 = p.comentario;
  fix.sentence_text = linea;
  return true;
}
