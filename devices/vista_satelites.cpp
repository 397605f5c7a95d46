#include "devices/vista_satelites.h"

#include <algorithm>
#include <cstring>

#include "core/dstring_parse.h"

namespace {

// The sentence that starts at `p` (after its "$"), cut at the line end, at the next
// "$" and at the checksum.
DString Sentencia(const char* p) {
  DString s;
  s.Assign(p, static_cast<int>(std::strcspn(p, "\r\n$*")));
  return s;
}

// "$" + two talker letters + the type (GSV, GSA), or the start of the text: the next
// such sentence from `desde`, or null.
const char* Busca(const char* desde, const char* tipo) {
  for (const char* p = std::strchr(desde, '$'); p != nullptr; p = std::strchr(p + 1, '$')) {
    if (p[1] != '\0' && p[2] != '\0' && std::strncmp(p + 3, tipo, 3) == 0) return p + 1;
  }
  return nullptr;
}

double Numero(const char* campo) { return StringToDouble(campo); }

// The bar of a signal in dB-Hz, as every source gives it (NMEA's SNR): 0 to 100,
// full from 50 dB-Hz.
double Barra(double db_hz) { return std::clamp(db_hz * 2.0, 0.0, 100.0); }

// The system of a sentence's talker ("GP", "GL" ...); unknown for "GN" (several).
int SistemaDelEmisor(const char* sentencia) {
  static const struct {
    const char* emisor;
    int sistema;
  } kEmisores[] = {{"GP", kSistemaGPS},    {"GL", kSistemaGLONASS}, {"GA", kSistemaGalileo}, {"GB", kSistemaBeiDou},
                   {"BD", kSistemaBeiDou}, {"GQ", kSistemaQZSS},    {"GI", kSistemaNavIC}};
  for (const auto& e : kEmisores)
    if (std::strncmp(sentencia, e.emisor, 2) == 0) return e.sistema;
  return kSistemaDesconocido;
}

// The system id that NMEA 4.10 (and 4.11, for QZSS and NavIC) puts last in a GSA, or
// unknown. Some receivers put one more DOP there ("1.2"), which names no system.
int SistemaDelCampo(const char* campo) {
  const size_t n = std::strlen(campo);
  if (n == 0 || std::strspn(campo, "0123456789") != n) return kSistemaDesconocido;
  const int id = DString(campo).ToInt();
  return id >= kSistemaGPS && id <= kSistemaNavIC ? id : kSistemaDesconocido;
}

// A satellite's system and number within it. BeiDou receivers number their
// satellites 1-37 in one sentence and 201-237 (or 401-437) in another, and the
// numbers 201-237 of a sentence that names no system are BeiDou's, as gpsd maps
// them.
struct Identidad {
  int sistema;
  int numero;
};
// A number whose sentence names no system ("GN" talker, NMEA 4.00) belongs to the
// system its range says, as gpsd reads them: 1-64 GPS and its augmentation, 65-96
// GLONASS, 193-200 QZSS, 201-237 and 401-437 BeiDou, 301-336 Galileo.
Identidad IdentidadSatelite(int sistema, int prn) {
  if (sistema == kSistemaDesconocido) {
    if (prn >= 1 && prn <= 64) return {kSistemaGPS, prn};
    if (prn >= 65 && prn <= 96) return {kSistemaGLONASS, prn};
    if (prn >= 193 && prn <= 200) return {kSistemaQZSS, prn};
    if (prn >= 201 && prn <= 237) return {kSistemaBeiDou, prn - 200};
    if (prn >= 301 && prn <= 336) return {kSistemaGalileo, prn - 300};
    if (prn >= 401 && prn <= 437) return {kSistemaBeiDou, prn - 400};
    return {sistema, prn};
  }
  if (sistema == kSistemaBeiDou && prn > 200 && prn < 300) return {sistema, prn - 200};
  if (sistema == kSistemaBeiDou && prn > 400 && prn < 500) return {sistema, prn - 400};
  if (sistema == kSistemaGalileo && prn > 300 && prn < 400) return {sistema, prn - 300};
  return {sistema, prn};
}

// The same satellite: the same number within the same system; numbers that no range
// places match by number alone.
bool MismoSatelite(Identidad a, Identidad b) {
  const bool sistemas = a.sistema == b.sistema || (a.sistema == kSistemaDesconocido && b.sistema == kSistemaDesconocido);
  return sistemas && a.numero == b.numero;
}

}  // namespace

void TVistaSatelites::Lee_NMEA(const char* texto, bool fix, bool datos) {
  hay_fix = fix;
  hay_datos = datos;
  satelites_.RemoveAll();
  if (texto == nullptr) return;
  if (const char* propia = std::strstr(texto, "$QJXSIRFGSV")) {
    Lee_Propia(propia + 1);
    return;
  }
  for (const char* p = Busca(texto, "GSV"); p != nullptr; p = Busca(p, "GSV")) Lee_GSV(p);
  bool primera = true;
  for (const char* p = Busca(texto, "GSA"); p != nullptr; p = Busca(p, "GSA")) Lee_GSA(p, primera);
}

// $GPGSA,A,3,03,06,15,16,18,19,21,22,,27,29,,1.6,0.9,1.3: mode, fix type, 12 PRNs used,
// PDOP, HDOP, VDOP. Receivers of several systems send one per system; the first one's
// fix and DOPs stand for all, and each marks its own satellites used.
void TVistaSatelites::Lee_GSA(const char* sentencia, bool& primera) {
  DString s = Sentencia(sentencia);
  TokenSplitter f(s, ",", -1, true);
  if (f.Count() <= 17) return;
  if (primera) {
    const int tipo = DString(f[2]).ToInt();
    hay_fix = tipo > 1;
    fix_3d = tipo == 3;
    modo_manual = std::strcmp(f[1], "A") != 0;
    pdop = Numero(f[15]);
    hdop = Numero(f[16]);
    vdop = Numero(f[17]);
    primera = false;
  }
  // NMEA 4.10 and later end the sentence with the system id; before it, the talker
  // says it ("GN": any system, told apart by their number ranges).
  int sistema = f.Count() > 18 ? SistemaDelCampo(f[18]) : kSistemaDesconocido;
  if (sistema == kSistemaDesconocido) sistema = SistemaDelEmisor(sentencia);
  for (int i = 3; i <= 14; ++i) {
    if (f[i][0] == '\0') continue;
    const Identidad usado = IdentidadSatelite(sistema, DString(f[i]).ToInt());
    for (int k = 0; k < satelites_.Count(); ++k) {
      TInfoSatelite& sat = *satelites_.At(k);
      if (MismoSatelite(IdentidadSatelite(sat.sistema, sat.prn), usado)) sat.used = 1;
    }
  }
}

// $GPGSV,3,2,12,18,50,135,50,19,15,291,46,...: per satellite PRN, elevation, azimuth, SNR (dB)
void TVistaSatelites::Lee_GSV(const char* sentencia) {
  DString s = Sentencia(sentencia);
  TokenSplitter f(s, ",", -1, true);
  const int sistema = SistemaDelEmisor(sentencia);
  for (int g = 4; g + 3 < f.Count() && g <= 16; g += 4) {
    if (f[g][0] == '\0') continue;  // an empty group pads the last sentence of a series
    auto* sat = new TInfoSatelite();
    sat->prn = DString(f[g]).ToInt();
    sat->sistema = sistema;
    sat->elevation = Numero(f[g + 1]);
    sat->azimuth = Numero(f[g + 2]);
    sat->snr = Numero(f[g + 3]);
    sat->signal = Barra(sat->snr);
    satelites_.Insert(sat, -1);
  }
}

// QJXSIRFGSV,,n,prn,elevation,azimuth,signal (dB-Hz),used,...
void TVistaSatelites::Lee_Propia(const char* sentencia) {
  DString s;
  s.Assign(sentencia, static_cast<int>(std::strcspn(sentencia, "\r\n")));
  TokenSplitter f(s, ",", -1, true);
  const int n = DString(f.Count() > 2 ? f[2] : "").ToInt();
  if (n <= 0 || n > 1000 || f.Count() < 3 + 5 * n) return;
  for (int i = 0; i < n; ++i) {
    const int b = 3 + 5 * i;
    const int prn = DString(f[b]).ToInt();
    if (prn <= 0) continue;
    auto* sat = new TInfoSatelite();
    sat->prn = prn;
    sat->elevation = Numero(f[b + 1]);
    sat->azimuth = Numero(f[b + 2]);
    sat->snr = Numero(f[b + 3]);
    sat->signal = Barra(sat->snr);
    sat->used = DString(f[b + 4]).ToInt() != 0;
    satelites_.Insert(sat, -1);
  }
}

TVistaSatelites& VistaSatelites() {
  static TVistaSatelites vista;
  return vista;
}
