#include "devices/sentencia_nmea.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>

#include "devices/texto_dispositivo.h"
#include "geodesy/datum.h"
#include "platform/codepage.h"

namespace {

bool EsDigito(char c) { return c >= '0' && c <= '9'; }

int HexDigito(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Characters that would end a field or the sentence, or that the standard reserves.
bool RompeSentencia(unsigned char c) {
  return c < 0x20 || c == 0x7F || std::strchr("$!*,\\^~", c) != nullptr;
}

}  // namespace

// ----------------------------------------------------------------------- building

TSentenciaNMEA::TSentenciaNMEA(const char* tipo) : type(tipo) {
  address = "GP";
  address += tipo;
  out_fields.Add(address);
}

TSentenciaNMEA::TSentenciaNMEA(const char* tipo, Brauniger) : type(tipo) {
  address = "PBR";
  address += tipo;
  out_fields.Add(address);
}

TSentenciaNMEA::TSentenciaNMEA(const char* direccion, Direccion) : address(direccion) {
  type = address.Length() > 3 ? address.Substring(2, address.Length()) : address;
  out_fields.Add(address);
}

void TSentenciaNMEA::Anyade_Campo(const char* texto) { out_fields.Add(DString(texto)); }

DString Texto_Seguro(const char* texto, int maxLen) {
  DString ascii(texto);
  ascii.StripAccents();
  DString limpio;
  limpio.Reserve(ascii.Length());
  for (const char* p = ascii.Text(); *p && (maxLen < 0 || limpio.Length() < maxLen); ++p)
    if (!RompeSentencia(static_cast<unsigned char>(*p))) limpio += *p;
  return limpio;
}

void TSentenciaNMEA::Anyade_Int(int v) {
  DString s;
  s.AppendInt(v);
  out_fields.Add(s);
}

void TSentenciaNMEA::Anyade_Double(double v, int decimales) {
  DString s;
  s.Format("%.*f", decimales, v);
  out_fields.Add(s);
}

void TSentenciaNMEA::Trunca_Campos(int desde) {
  for (int i = out_fields.Count() - 1; i >= desde && i >= 0; --i) out_fields.RemoveAt(i);
}

void TSentenciaNMEA::Genera(DString& out) const {
  DString cuerpo;
  for (int i = 0; i < out_fields.Count(); ++i) {
    if (i > 0) cuerpo += ',';
    cuerpo += *out_fields.At(i);
  }
  out = "$";
  out += cuerpo;
  DString cs;
  cs.Format("*%02X\r\n", Checksum_NMEA(cuerpo.Text(), cuerpo.Text() + cuerpo.Length()));
  out += cs;
}

void TSentenciaNMEA::Escribe_Coordenada(const TPuntoCoord& pos, int datum, int decimales) {
  TPuntoGrados g(pos.lon, pos.lat, pos.altitud);
  if (datum >= 0 && datum != Datum_Actual_Indice()) {
    DString error;
    if (!Transforma_Grados_Datum(g, -1, datum, error)) g = TPuntoGrados(pos.lon, pos.lat, pos.altitud);
  }
  DString t;
  Texto_Grados_Minutos(g.y, false, t, decimales);
  out_fields.Add(t);
  out_fields.Add(DString(g.y < 0 ? "S" : "N"));
  Texto_Grados_Minutos(g.x, true, t, decimales);
  out_fields.Add(t);
  out_fields.Add(DString(g.x < 0 ? "W" : "E"));
}

// ----------------------------------------------------------------------- parsing

bool TSentenciaNMEA::Lee(const char* texto, TErrorPr& error) {
  fields.Reset();
  checksum_text.Clear();
  checksum_ok = 0;
  checksum = 0;
  const char* dolar = texto ? std::strchr(texto, '$') : nullptr;
  if (dolar == nullptr) {
    error = TErrorPr(TErrorPr::kFailed, "Wrong NMEA message. ($ symbol not found)", texto);
    raw_text.Clear();
    body.Clear();
    return false;
  }
  raw_text = dolar + 1;
  const char* raw = raw_text.Text();
  const int fin = static_cast<int>(std::strcspn(raw, "\r\n"));
  const char* asterisco = static_cast<const char*>(std::memchr(raw, '*', fin));
  const int largo = asterisco ? static_cast<int>(asterisco - raw) : fin;
  if (asterisco != nullptr) {
    // The checksum: the (at most two) characters after "*", before the line end.
    const int resto = fin - largo - 1;
    checksum_text.Assign(asterisco + 1, resto < 2 ? resto : 2);
  }
  if (platform::IsValidUtf8(std::string_view(raw, static_cast<size_t>(largo)))) body.Assign(raw, largo);
  else body = Texto_Recibido(raw, largo);
  texto_campos_ = body;
  fields.Split(texto_campos_, ",", -1, true);
  address.Assign(fields.Token(0));
  const int la = address.Length();
  type.Assign(la > 3 ? address.Text() + 2 : address.Text());
  if (asterisco == nullptr) return true;
  if (largo > 0 && checksum_text.Length() == 2) {
    const int hi = HexDigito(checksum_text.CharAt(0)), lo = HexDigito(checksum_text.CharAt(1));
    checksum = Checksum_NMEA(raw, asterisco);
    checksum_ok = hi >= 0 && lo >= 0 && hi * 16 + lo == checksum;
    return true;
  }
  error = TErrorPr(TErrorPr::kFailed, "Error in NMEA message in checksum section", texto);
  return false;
}

double TSentenciaNMEA::Campo_Double(int i) const { return StringToDouble(Campo(i)); }

int TSentenciaNMEA::Campo_Int(int i) const {
  const double v = Campo_Double(i);
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
  if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
  return static_cast<int>(v);
}

bool TSentenciaNMEA::Campo_Empieza(int i, char c) const {
  const char f = Campo(i)[0];
  return f != '\0' && (f | 0x20) == (c | 0x20);
}

bool TSentenciaNMEA::Campo_Es(int i, const char* texto) const { return std::strcmp(Campo(i), texto) == 0; }

uint8_t Checksum_NMEA(const char* begin, const char* end) {
  uint8_t x = 0;
  for (const char* p = begin; p < end; ++p) x ^= static_cast<uint8_t>(*p);
  return x;
}

// ----------------------------------------------------------------------- coordinates

bool Lee_Grados_Minutos(const char* texto, const char* hemisferio, double& grados) {
  const char* punto = std::strchr(texto, '.');
  if (punto == nullptr || punto == texto || punto - texto > 9) return false;
  long long n = 0;
  for (const char* p = texto; p < punto; ++p) {
    if (!EsDigito(*p)) return false;
    n = n * 10 + (*p - '0');
  }
  // The fraction of a minute, digit by digit (no more than a double can hold).
  double fraccion = 0, escala = 1;
  const char* p = punto + 1;
  for (int k = 0; EsDigito(*p); ++p, ++k)
    if (k < 17) {
      escala *= 0.1;
      fraccion += (*p - '0') * escala;
    }
  if (*p != '\0') return false;
  const long long g = n / 100, minutos = n - 100 * g;
  if (minutos >= 60) return false;
  double v = g + (minutos + fraccion) / 60.0;
  if (hemisferio[0] == 'S' || hemisferio[0] == 'W') v = -v;
  grados = v;
  return true;
}

bool Lee_Coordenada(const char* lat, const char* hemLat, const char* lon, const char* hemLon, int datum,
                    TPuntoCoord& pos) {
  double la = 0, lo = 0;
  if (!Lee_Grados_Minutos(lat, hemLat, la) || !Lee_Grados_Minutos(lon, hemLon, lo)) return false;
  if (std::fabs(la) > 90.0 || std::fabs(lo) > 180.0) return false;
  pos.lat = la;
  pos.lon = lo;
  if (datum >= 0) pos.Cambia_Datum(datum, -1);
  return true;
}

void Texto_Grados_Minutos(double grados, bool longitud, DString& out, int decimales) {
  static constexpr long long kPotencias[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
  decimales = decimales < 1 ? 1 : decimales > 7 ? 7 : decimales;
  const long long escala = kPotencias[decimales];
  double a = std::fabs(grados);
  int g = static_cast<int>(a);
  // The minutes' fraction in units of the last decimal, rounded half up; 60 minutes
  // carry into the degrees.
  long long fraccion = static_cast<long long>(std::floor((a - g) * 60.0 * static_cast<double>(escala) + 0.5));
  if (fraccion >= 60 * escala) {
    ++g;
    fraccion = 0;
  }
  out.Format(longitud ? "%03d%02d.%0*lld" : "%02d%02d.%0*lld", g, static_cast<int>(fraccion / escala), decimales,
             fraccion % escala);
}

// ----------------------------------------------------------------------- time

namespace {

// Two digits at p; -1 when either is not a digit.
int DosDigitos(const char* p) {
  if (!EsDigito(p[0]) || !EsDigito(p[1])) return -1;
  return (p[0] - '0') * 10 + (p[1] - '0');
}

}  // namespace

int Anyo_Dos_Cifras(int aa) {
  if (aa < 0 || aa > 99) aa = 0;
  return aa >= 80 ? 1900 + aa : 2000 + aa;
}

bool Lee_Hora_Fecha(const char* hora, const char* fecha, TTemps& tiempo) {
  if (hora[0] == '\0') {
    TTempsUTC ahora;
    ahora.SetNow();
    tiempo = ahora;
    return true;
  }
  const int h = DosDigitos(hora);
  const int m = h < 0 ? -1 : DosDigitos(hora + 2);
  if (h < 0 || m < 0 || h > 23 || m > 59 || !EsDigito(hora[4])) return false;
  const double s = StringToDouble(hora + 4);
  if (!(s >= 0.0 && s < 61.0)) return false;
  int d = 0, mes = 0, a = 0;
  const bool conFecha = fecha != nullptr && fecha[0] != '\0';
  if (conFecha) {
    d = DosDigitos(fecha);
    mes = d < 0 ? -1 : DosDigitos(fecha + 2);
    a = mes < 0 ? -1 : DosDigitos(fecha + 4);
    // A day the month does not have (31 February) is as damaged as a letter.
    if (mes < 1 || mes > 12 || a < 0 || d < 1 || d > DaysInMonth(mes, Anyo_Dos_Cifras(a))) return false;
  }
  tiempo.hour = h;
  tiempo.minute = m;
  tiempo.seconds = static_cast<float>(s);
  if (conFecha) {
    tiempo.day = d;
    tiempo.month = mes;
    tiempo.year = Anyo_Dos_Cifras(a);
  }
  return true;
}
