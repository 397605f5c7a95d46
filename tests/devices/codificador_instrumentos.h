#pragma once
// What the scripted MLR loggers and Aircotec instruments of the device tests send,
// encoded from the protocol tables (packet layouts, record fields, units), apart
// from the program's decoders. Header-only: the benchmarks use it too.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace devtest {

// ---------------------------------------------------------------- MLR

// "%04X" of the sum of the characters (the "$PMLR" rule).
inline std::string SumaPMLR(const std::string& s) {
  unsigned suma = 0;
  for (unsigned char c : s) suma += c;
  char b[16];
  std::snprintf(b, sizeof b, "%04X", suma);
  return b;
}

inline void Be(std::string& out, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Degrees in units of 180 / 2^31.
inline uint32_t UnidadesMLR(double grados) {
  return static_cast<uint32_t>(static_cast<int32_t>(std::llround(grados * 2147483648.0 / 180.0)));
}

struct PuntoMLR {
  uint32_t segundos;  // since 1980-01-06
  double lat, lon;
  int decimetros;     // altitude, tenths of a metre (signed 24-bit)
  uint8_t estado;     // high nibble status value, low nibble 0 = valid
};

inline std::string RegistroTrackMLR(int numero, const PuntoMLR& p) {
  std::string r;
  Be(r, static_cast<uint32_t>(numero), 2);
  Be(r, p.segundos, 4);
  Be(r, UnidadesMLR(p.lat), 4);
  Be(r, UnidadesMLR(p.lon), 4);
  Be(r, static_cast<uint32_t>(p.decimetros) & 0xFFFFFF, 3);
  r += static_cast<char>(p.estado);
  return r;
}

// Name bytes as the receiver stores them: a space is 0x19.
inline std::string RegistroBalizaMLR(const std::string& nombre, double lat, double lon, int decimetros) {
  std::string r;
  for (size_t i = 0; i < 6; ++i) r += i < nombre.size() ? (nombre[i] == ' ' ? '\x19' : nombre[i]) : '\x19';
  r += std::string(4, '\0');
  Be(r, UnidadesMLR(lat), 4);
  Be(r, UnidadesMLR(lon), 4);
  Be(r, static_cast<uint32_t>(decimetros) & 0xFFFFFF, 3);
  r += '\0';
  return r;
}

inline std::string CabeceraMLR(int numero, char tipo, int sub) {
  return std::string{'\x8B', static_cast<char>(numero), tipo, static_cast<char>(sub)};
}
inline std::string InicioMLR(char tipo) {
  return CabeceraMLR(0, tipo, 1) + "DEBUT" + std::string(tipo == 'R' ? 12 : 4, '\x07');
}
inline std::string FinMLR(int numero, char tipo) { return CabeceraMLR(numero, tipo, 1) + "FIN"; }
// A data packet of records already encoded (all of one size).
inline std::string DatosMLR(int numero, char tipo, const std::string& registros, int cuantos) {
  return CabeceraMLR(numero, tipo, 2) + '\0' + static_cast<char>(cuantos) + registros + std::string(4, '\x55');
}

// A whole track transfer: start, packets of up to `por_paquete` records, end.
inline std::string TransferenciaTrackMLR(const std::vector<PuntoMLR>& puntos, int por_paquete = 30) {
  std::string s = InicioMLR('T');
  int numero = 1;
  for (size_t i = 0; i < puntos.size(); i += static_cast<size_t>(por_paquete)) {
    std::string r;
    int n = 0;
    for (size_t j = i; j < puntos.size() && n < por_paquete; ++j, ++n) r += RegistroTrackMLR(static_cast<int>(j), puntos[j]);
    s += DatosMLR(numero++, 'T', r, n);
  }
  return s + FinMLR(numero, 'T');
}

// ---------------------------------------------------------------- Aircotec

// `n` hexadecimal digits (upper case) of a value, two's complement when negative.
inline std::string Hex(long v, int n) {
  static const char* d = "0123456789ABCDEF";
  std::string s(static_cast<size_t>(n), '0');
  unsigned long u = static_cast<unsigned long>(v);
  for (int i = n - 1; i >= 0; --i, u >>= 4) s[static_cast<size_t>(i)] = d[u & 0xF];
  return s;
}
inline std::string Dec2(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v % 100);
  return b;
}
inline long Centesimas(double grados) { return std::lround(grados * 6000.0); }

// The TNCOM header (78 characters + CR: 79 once the LF is cut).
inline std::string CabeceraTNCOM(int instrumento, const std::string& version, int vuelo, int aa, int mes, int dia,
                                 int h0, int m0, int h1, int m1, int datum, const std::string& lugar,
                                 int altitud_max, int ascenso10, int descenso10) {
  std::string s = "TNCOM";                                    // 0-4
  s += Hex(instrumento, 4) + version.substr(0, 2) + "00";     // 5-8, 9-10, 11-12
  s += Hex(vuelo, 2);                                         // 13-14
  s += Dec2(aa) + Dec2(mes) + Dec2(dia) + Dec2(h0) + Dec2(m0) + Dec2(h1) + Dec2(m1);  // 15-28
  s += Hex(datum, 2);                                         // 29-30
  std::string l = lugar;
  l.resize(12, ' ');
  s += l;                                                     // 31-42
  s += std::string(11, '0');                                  // 43-53
  s += Hex(altitud_max, 4);                                   // 54-57
  s += std::string(8, '0');                                   // 58-65
  s += Hex(ascenso10, 2) + Hex(descenso10, 2);                // 66-67, 68-69
  s.resize(78, '0');
  return s + "\r\n";
}
// A position line: 30 characters + CR.
inline std::string PosicionTNCOM(double lat, double lon, int alt, double vario, double aire_kmh, int suelo_codigo) {
  std::string s = Hex(Centesimas(lat), 6) + Hex(Centesimas(lon), 6) + Hex(alt, 4);
  s += Hex(std::lround(std::fabs(vario) * 10), 2) + Hex(std::lround(aire_kmh * 2), 2) + Hex(suelo_codigo, 2);
  s += "00" + std::string("123") + "00";  // 22-28: not read, course/temperature
  s += vario >= 0 ? 'B' : '@';          // bit 1 set: climbing
  return s + "\r\n";
}
inline std::string HoraVientoTNCOM(int h, int m, int s, double viento_kmh, int direccion) {
  return Dec2(h) + Dec2(m) + Dec2(s) + Hex(std::lround(viento_kmh * 2), 2) + Hex(direccion / 2, 2) + "0000\r\n";
}
inline std::string FinTNCOM() { return "FFFF\r\n"; }

// A PWC header: 33 characters (3-character version) or 39 (4 characters, d = 1)
// once the LF is cut.
inline std::string CabeceraPWC(const std::string& prefijo, const std::string& version, int instrumento, int aa, int mes,
                               int dia, int h, int m, int s, int datum, int lineas) {
  std::string c = prefijo + version + Hex(instrumento, 4) + "00" + Dec2(aa) + Dec2(mes) + Dec2(dia) + Dec2(h) +
                  Dec2(m) + Dec2(s) + Hex(datum, 2) + Hex(lineas, 4);
  c.resize(version.size() == 4 ? 38 : 32, '0');
  return c + "\r\n";
}
// A short PWC position line (23 characters once the LF is cut).
inline std::string PosicionPWC(double lat, double lon, int alt) {
  return "P000" + Hex(Centesimas(lat), 6) + Hex(Centesimas(lon), 6) + Hex(alt, 4) + "00\r\n";
}
// A long one: seconds from the header's time, positions in 0.0025 arc-minute.
inline std::string PosicionPWCLarga(int segundos, double lat, double lon, int alt) {
  return "L000" + Hex(segundos, 4) + "00" + Hex(std::lround(lat * 60 / 0.0025), 6) +
         Hex(std::lround(lon * 60 / 0.0025), 6) + Hex(alt, 4) + "00\r\n";
}

inline void Le24(std::string& out, long v) {
  for (int i = 0; i < 3; ++i) out += static_cast<char>((static_cast<unsigned long>(v) >> (8 * i)) & 0xFF);
}
// A waypoint packet with its check byte and CR LF (31 bytes).
inline std::string PaqueteWP(const std::string& nombre, double lat, double lon, int alt) {
  std::string p = "@@WP";
  p += '\xC1';
  p += static_cast<char>((alt >> 8) & 0xFF);
  p += static_cast<char>(alt & 0xFF);
  std::string n = nombre;
  n.resize(11, ' ');
  p += n + "DE" + '\x04' + '\0';
  Le24(p, Centesimas(lat));
  Le24(p, Centesimas(lon));
  uint8_t x = 0;
  for (size_t i = 2; i < 28; ++i) x ^= static_cast<uint8_t>(p[i]);
  p += static_cast<char>(x);
  return p + "\r\n";
}
inline std::string PaqueteRT(int n) {
  std::string p = "@@RT";
  p += static_cast<char>(n);
  p += static_cast<char>('R' ^ 'T' ^ n);
  return p + "\r\n";
}
inline const std::string& AcuseOK() {
  static const std::string a("@@OK\x04\r\n", 7);
  return a;
}

}  // namespace devtest
