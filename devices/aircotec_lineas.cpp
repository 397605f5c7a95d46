/*
 * Turns Aircotec text lines and binary packets into flight headers, track points and waypoints,
 * and builds the waypoint and route packets that go the other way. Each reader checks the length
 * first and then takes fields from fixed columns, so the length check has to cover the last column
 * read. Failures leave through LanzaError, while the waypoint builder reports an unusable position
 * by returning false. The readers keep no state between calls: the running time of PWC points
 * lives in the caller's variable and must be passed back for each line.
 */
#include "devices/aircotec_lineas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/error_pr.h"
#include "devices/protocolos.h"
#include "devices/sentencia_nmea.h"
#include "devices/texto_dispositivo.h"
#include "elements/baliza.h"
#include "geodesy/puntos.h"
#include "services/idioma.h"
#include "tracks/punt_vol.h"

namespace {

constexpr double kKmhAMs = 1.0 / 3.6;

[[noreturn]] void Longitud(const std::string& linea) {
  LanzaError(TErrorPr::kFailed, LanguageText("Comunicaciones", 1).Text(), "Wrong packet length",
             linea.c_str());
}

// Sets a minimum only; longer lines pass. The raw pointer reads that follow depend on it.
void Exige(const std::string& linea, size_t n) {
  if (linea.size() < n) Longitud(linea);
}

int Decimal(const std::string& linea, size_t desde, size_t n) { return DString(linea.substr(desde, n).c_str()).ToInt(); }

// Hundredths of an arc-minute as degrees.
double Grados(int32_t v) { return v * 0.01 / 60.0; }

// Bit 23 is the sign, so FF FF FF gives 0xFFFFFF - 0x1000000 = -1.
int32_t Le24(const uint8_t* b) {
  int32_t v = int32_t{b[0]} | (int32_t{b[1]} << 8) | (int32_t{b[2]} << 16);
  if (v & 0x800000) v -= 0x1000000;
  return v;
}

void Pon_Le24(std::string& out, int32_t v) {
  for (int i = 0; i < 3; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Degrees as signed hundredths of an arc-minute, within 24 bits.
int32_t Centesimas(double grados) {
  // 90 degrees becomes 540000 and 180 becomes 1080000, both well inside the 24-bit limits.
  const double v = std::round(grados * 60.0 * 100.0);
  return static_cast<int32_t>(std::clamp(v, -8388608.0, 8388607.0));
}

}  // namespace

// Copies a fixed number of bytes without looking for a terminator, so the caller must have checked
// that they exist. The zeroed buffer ends the text.
int32_t Hex_Con_Signo(const char* texto, int n) {
  char buf[9] = {};
  std::memcpy(buf, texto, static_cast<size_t>(std::clamp(n, 0, 8)));
  return Texto_Hex_A_Entero(buf);
}

// The two leading zeros keep the top bit clear: "FF" is read as "00FF", 255. They also leave room
// for six digits at most.
int32_t Hex_Sin_Signo(const char* texto, int n) {
  char buf[9] = {'0', '0'};
  std::memcpy(buf + 2, texto, static_cast<size_t>(std::clamp(n, 0, 6)));
  return Texto_Hex_A_Entero(buf);
}

int Anyo_Aircotec(int aa) { return aa < 91 ? 2000 + aa : 1900 + aa; }

void Lee_Cabecera_TNCOM(const std::string& l, TCabeceraTNCOM& c) {
  Exige(l, 70);
  c.instrumento.Clear();
  c.instrumento.AppendInt(Hex_Sin_Signo(l.c_str() + 5, 4));
  c.version = l.substr(9, 2).c_str();
  const int anyo = Anyo_Aircotec(Decimal(l, 15, 2)), mes = Decimal(l, 17, 2), dia = Decimal(l, 19, 2);
  c.inicio = TTemps(anyo, mes, dia, Decimal(l, 21, 2), Decimal(l, 23, 2), 0);
  c.fin = TTemps(anyo, mes, dia, Decimal(l, 25, 2), Decimal(l, 27, 2), 0);
  c.datum = Hex_Sin_Signo(l.c_str() + 29, 2);
  std::string lugar = l.substr(31, 12);
  // The search starts at 1, so a text that begins with ".0" is not cut to nothing.
  const size_t punto = lugar.find(".0", 1);
  if (punto != std::string::npos) lugar.resize(punto);
  c.lugar = lugar.c_str();
  // The values are not stored in column order, and only the last one is signed.
  c.valores_v[0] = Hex_Sin_Signo(l.c_str() + 68, 2);
  c.valores_v[1] = Hex_Sin_Signo(l.c_str() + 66, 2);
  c.valores_v[2] = Hex_Sin_Signo(l.c_str() + 13, 2);
  c.valores_v[3] = Hex_Con_Signo(l.c_str() + 54, 4);
}

void Lee_Posicion_TNCOM(const std::string& l, TPuntVol& p) {
  Exige(l, 30);
  p.posicion.lat = Grados(Hex_Con_Signo(l.c_str(), 6));
  p.posicion.lon = Grados(Hex_Con_Signo(l.c_str() + 6, 6));
  const auto alt = static_cast<float>(Hex_Con_Signo(l.c_str() + 12, 4));
  p.posicion.altitud = alt;
  p.Pon_Altitud_Baro(alt);
  // Tests a bit of the raw character code, not of a hexadecimal digit. The vertical speed itself
  // is unsigned tenths, so this bit alone gives its sign: "19" is 2.5 up or down.
  const bool sube = (static_cast<unsigned char>(l[29]) & 0x02) != 0;
  const float vario = static_cast<float>(Hex_Sin_Signo(l.c_str() + 16, 2)) / 10.0f;
  p.vario = sube ? vario : -vario;
  p.Pon_Velocidad_Aire(static_cast<float>(Hex_Sin_Signo(l.c_str() + 18, 2) * 0.5 * kKmhAMs));
  const int m = Hex_Sin_Signo(l.c_str() + 20, 2);
  // Steps are half a km/h up to 127 and a whole km/h above: 127 gives 63.5, 128 gives 65 and 255
  // gives 192.
  const double kmh = m <= 127 ? m * 0.5 : m - 63.0;
  p.Pon_Velocidad(static_cast<float>(kmh * kKmhAMs));
}

void Lee_Hora_Viento_TNCOM(const std::string& l, int& hora, int& minuto, int& segundo, float& viento,
                           int& direccion) {
  Exige(l, 10);
  hora = Decimal(l, 0, 2);
  minuto = Decimal(l, 2, 2);
  segundo = Decimal(l, 4, 2);
  viento = static_cast<float>(Hex_Sin_Signo(l.c_str() + 6, 2) * 0.5 * kKmhAMs);
  // One byte holds the direction in steps of two degrees: "5A" is 90, giving 180.
  direccion = Hex_Sin_Signo(l.c_str() + 8, 2) * 2;
}

void Lee_Cabecera_PWC(const std::string& l, bool version_larga, TCabeceraPWC& c) {
  // Lines over 37 characters have every field after the version one column further on. This shift
  // depends on length alone, while version_larga only sets how many version characters are kept.
  const size_t d = l.size() > 37 ? 1 : 0;
  Exige(l, d + 30);
  c.prefijo = l.substr(0, 3).c_str();
  c.version = l.substr(3, version_larga ? 4 : 3).c_str();
  c.instrumento.Clear();
  c.instrumento.AppendInt(Hex_Sin_Signo(l.c_str() + d + 6, 4));
  c.inicio = TTemps(Anyo_Aircotec(Decimal(l, d + 12, 2)), Decimal(l, d + 14, 2), Decimal(l, d + 16, 2),
                    Decimal(l, d + 18, 2), Decimal(l, d + 20, 2), Decimal(l, d + 22, 2));
  c.datum = Hex_Sin_Signo(l.c_str() + d + 24, 2);
  c.lineas = Hex_Sin_Signo(l.c_str() + d + 26, 4);
}

void Lee_Posicion_PWC(const std::string& l, double inicio, double& segundos, TPuntVol& p) {
  if (l.size() <= 22) Longitud(l);
  const bool larga = l.size() > 25;
  const char* t = l.c_str();
  float alt;
  // The long form carries its own offset from the header time, so the previous value of segundos
  // is ignored. Its last field ends at column 26, hence the length test.
  if (larga) {
    segundos = inicio + Hex_Sin_Signo(t + 4, 4);
    // Units of 0.0025 arc-minute.
    p.posicion.lat = Hex_Con_Signo(t + 10, 6) * 0.0025 / 60.0;
    p.posicion.lon = Hex_Con_Signo(t + 16, 6) * 0.0025 / 60.0;
    alt = static_cast<float>(Hex_Con_Signo(t + 22, 4));
  } else {
    // The short form has no time: points are 10 seconds apart. A negative segundos marks the first
    // point, which gets inicio; the next gets inicio + 10.
    segundos = segundos < 0 ? inicio : segundos + 10.0;
    p.posicion.lat = Grados(Hex_Con_Signo(t + 4, 6));
    p.posicion.lon = Grados(Hex_Con_Signo(t + 10, 6));
    alt = static_cast<float>(Hex_Con_Signo(t + 16, 4));
  }
  p.Pon_Segundos(segundos);
  p.posicion.altitud = alt;
  p.Pon_Altitud_Baro(alt);
}

uint8_t Xor_Aircotec(const uint8_t* bytes, int desde, int hasta) {
  uint8_t x = 0;
  for (int i = desde; i < hasta; ++i) x ^= bytes[i];
  return x;
}

void Lee_Paquete_WP(const uint8_t* b, int n, TBaliza& baliza) {
  const DString error = LanguageText("Comunicaciones", 1);
  // The length is checked before the check byte at index 28 is read. The waypoint is written only
  // after all the checks, so a refused packet leaves it unchanged.
  if (n < kTamPaqueteWP) LanzaError(TErrorPr::kFailed, error.Text(), LanguageText("Comunicaciones", 105).Text());
  if (std::memcmp(b, "@@WP", 4) != 0)
    LanzaError(TErrorPr::kFailed, error.Text(), LanguageText("Comunicaciones", 106).Text());
  if (Xor_Aircotec(b, 2, 28) != b[28])
    LanzaError(TErrorPr::kFailed, error.Text(), LanguageText("Comunicaciones", 107).Text());
  const char* crudo = reinterpret_cast<const char*>(b) + 7;
  // The name need not end in a zero byte; the bound of 11 stops the scan before the next field.
  DString nombre = Texto_Recibido(crudo, static_cast<int>(strnlen(crudo, 11)));
  for (int i = 0; i < nombre.Length(); ++i)
    if (static_cast<unsigned char>(nombre.CharAt(i)) < 0x20) nombre.At(i) = ' ';
  nombre.Trim();
  const double lat = Grados(Le24(b + 22));
  // The instrument's own rule: an 'X' inside a name marks damaged coordinates.
  const int x = nombre.FindText("X");
  // 24 bits can hold almost 1400 degrees, so the latitude needs its own limit. An 'X' that starts
  // the trimmed name is accepted.
  if (std::fabs(lat) > 90.0 || x > 0)
    LanzaError(TErrorPr::kFailed, error.Text(), "Wrong coordinates received. y>90º ! ");
  baliza.nombre = nombre;
  baliza.posicion.lat = lat;
  baliza.posicion.lon = Grados(Le24(b + 25));
  baliza.posicion.altitud = static_cast<float>((b[5] << 8) | b[6]);
}

bool Genera_Paquete_WP(const TBaliza& baliza, std::string& out) {
  TPuntoGrados g;
  // Returns before out is touched, so the caller's text survives a false result.
  if (!baliza.posicion.A_Grados(g) || !baliza.posicion.Definida()) return false;
  out = "@@WP";
  out += static_cast<char>(0xC1);
  // The field is unsigned 16-bit, so heights below zero are sent as 0.
  const int alt = static_cast<int>(std::clamp(std::round(static_cast<double>(baliza.posicion.altitud)), 0.0, 65535.0));
  out += static_cast<char>(alt >> 8);
  out += static_cast<char>(alt & 0xFF);
  // The name goes as the instrument shows it: plain upper-case, no control bytes.
  std::string nombre = Texto_Seguro(baliza.Nombre_ASCII().Text(), 11).Text();
  // Padding to exactly 11 keeps the coordinates at offsets 22 and 25, where Lee_Paquete_WP expects
  // them.
  nombre.resize(11, ' ');
  out += nombre;
  out += "DE";
  out += '\x04';
  // Added as a character, since a string literal would append nothing.
  out += '\0';
  Pon_Le24(out, Centesimas(g.y));
  Pon_Le24(out, Centesimas(g.x));
  // Exactly 28 bytes are in place here; the check skips the two '@' and must come before CR LF.
  out += static_cast<char>(Xor_Aircotec(reinterpret_cast<const uint8_t*>(out.data()), 2, 28));
  out += "\r\n";
  return true;
}

std::string Genera_Paquete_RT(int balizas) {
  std::string out = "@@RT";
  out += static_cast<char>(std::clamp(balizas, 0, 255));
  // For two waypoints: 'R' ^ 'T' is 0x06, and 0x06 ^ 2 gives 0x04.
  out += static_cast<char>(Xor_Aircotec(reinterpret_cast<const uint8_t*>(out.data()), 2, 5));
  out += "\r\n";
  return out;
}

// The 0x04 is the check byte, 'O' ^ 'K', so it must change if those letters do.
const std::string kAcuseAircotec = std::string("@@OK\x04\r\n", 7);
