#include "elements/gpx_kml.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/containers.h"
#include "core/dstring_parse.h"
#include "core/temps.h"
#include "elements/item_xml.h"
#include "geodesy/puntos.h"
#include "geodesy/rect_proy.h"

namespace {

constexpr const char* kGpxNamespace = "http://www.topografix.com/GPX/1/1";

DString Grados6(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.6f", value);
  return DString(text);
}

// Seconds east of UTC of a zone suffix such as "+02:00", "-0530" or "+01"
// starting at text; 0 when there is none.
int ZoneOffset(const char* text) {
  const char* sign = nullptr;
  for (const char* p = text; *p; ++p) {
    if (*p == '+' || *p == '-') {
      sign = p;
      break;
    }
  }
  if (sign == nullptr) return 0;
  int digits[4] = {0, 0, 0, 0};
  int n = 0;
  for (const char* p = sign + 1; *p && n < 4; ++p) {
    if (*p >= '0' && *p <= '9') digits[n++] = *p - '0';
    else if (*p != ':') break;
  }
  if (n != 2 && n != 4) return 0;
  const int seconds = (digits[0] * 10 + digits[1]) * 3600 + (digits[2] * 10 + digits[3]) * 60;
  return *sign == '-' ? -seconds : seconds;
}

void Anyade_Limites(TItemXML& metadata, const TLimitesGrados& box) {
  TItemXML* bounds = metadata.Anyade_Elemento("bounds");
  bounds->Anyade_Valor("maxlat", Grados6(box.norte), true);
  bounds->Anyade_Valor("maxlon", Grados6(box.este), true);
  bounds->Anyade_Valor("minlat", Grados6(box.sur), true);
  bounds->Anyade_Valor("minlon", Grados6(box.oeste), true);
}

}  // namespace

void Escribe_Cabecera_GPX(TItemXML& root) {
  root.Anyade_Valor("xmlns", kGpxNamespace, true);
  root.Anyade_Valor("creator", "Tarvolin", true);
  root.Anyade_Valor("version", "1.1", true);
  root.Anyade_Valor("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance", true);
  root.Anyade_Valor("xsi:schemaLocation", DString(kGpxNamespace) + " " + kGpxNamespace + "/gpx.xsd",
                    true);
}

void Escribe_Metadata_GPX(TItemXML& root, const TTemps& time, const TLimitesGrados* box) {
  Escribe_Cabecera_GPX(root);
  TItemXML* metadata = root.Anyade_Elemento("metadata");
  TItemXML* link = metadata->Anyade_Elemento("link");
  link->Anyade_Valor("href", kEnlaceGPX, true);
  link->Anyade_Valor("text", kNombreEnlaceGPX, false);
  // The moment of writing, to the second.
  TTemps segundo = time;
  segundo.seconds = std::floor(segundo.seconds);
  metadata->Anyade_Valor("time", Texto_Hora_GPX(segundo), false);
  if (box != nullptr) Anyade_Limites(*metadata, *box);
}

void Anyade_Limites_Punto(const TItemXML& punto, TLimitesGrados& box, bool& hay) {
  const TItemXML* lat = punto.Busca_Hijo("lat");
  const TItemXML* lon = punto.Busca_Hijo("lon");
  if (lat == nullptr || lon == nullptr) return;
  const double y = lat->texto.ToDouble(), x = lon->texto.ToDouble();
  if (!hay || y > box.norte) box.norte = y;
  if (!hay || y < box.sur) box.sur = y;
  if (!hay || x > box.este) box.este = x;
  if (!hay || x < box.oeste) box.oeste = x;
  hay = true;
}

DString Numero_Decimales_GPX(double v, int minimo, int maximo) {
  char text[400];  // the largest double with its decimals
  const int n = std::snprintf(text, sizeof text, "%.*f", maximo, v);
  if (n <= 0 || n >= static_cast<int>(sizeof text)) return DString(text);
  const char* punto = std::strchr(text, '.');
  if (punto == nullptr) return DString(text);
  int fin = n;
  while (fin - 1 - static_cast<int>(punto - text) > minimo && text[fin - 1] == '0') --fin;
  if (text[fin - 1] == '.') --fin;
  text[fin] = '\0';
  return DString(text);
}

DString Texto_Hora_GPX(const TTemps& time) {
  // Milliseconds, as the points hold them; a fraction only when there is one,
  // so a time of whole seconds reads as it always did.
  long ms = std::lround(static_cast<double>(time.seconds) * 1000.0);
  ms = std::clamp(ms, 0L, 59999L);
  char text[64];
  if (ms % 1000 == 0) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", time.year, time.month, time.day, time.hour,
                  time.minute, static_cast<int>(ms / 1000));
  } else {
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", time.year, time.month, time.day,
                  time.hour, time.minute, static_cast<int>(ms / 1000), static_cast<int>(ms % 1000));
  }
  return DString(text);
}

namespace {

// The milliseconds of the fraction of a second whose digits start at `s` and
// run to the first character that is not a digit (rounded, at most 999: a
// fraction never carries into the next second).
float Fraccion_Segundo(const char* s) {
  double f = 0, peso = 0.1;
  for (; *s >= '0' && *s <= '9' && peso > 1e-9; ++s, peso *= 0.1) f += (*s - '0') * peso;
  return static_cast<float>(std::min(std::round(f * 1000.0), 999.0) / 1000.0);
}

// The common form "yyyy-mm-ddThh:mm:ss[.fff]Z" read at once; false for any
// other text or a field out of its range (the general reader then decides).
bool Hora_GPX_Comun(const char* s, int n, TTemps& time) {
  const auto dig = [s](int i, int k) {
    int v = 0;
    for (int j = i; j < i + k; ++j) {
      if (s[j] < '0' || s[j] > '9') return -1;
      v = v * 10 + (s[j] - '0');
    }
    return v;
  };
  if (n < 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s[n - 1] != 'Z')
    return false;
  const int year = dig(0, 4), month = dig(5, 2), day = dig(8, 2), hour = dig(11, 2), minute = dig(14, 2),
            sec = dig(17, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59 || sec < 0 || sec > 59)
    return false;
  if (n > 20) {
    if (s[19] != '.' || n == 21) return false;
    for (int j = 20; j < n - 1; ++j)
      if (s[j] < '0' || s[j] > '9') return false;
  }
  time = TTemps(year, month, day, hour, minute, sec);
  if (n > 20) time.seconds += Fraccion_Segundo(s + 20);
  return true;
}

}  // namespace

bool Lee_Hora_GPX(const DString& text, TTemps& time) {
  if (Hora_GPX_Comun(text.Text(), text.Length(), time)) return true;
  TTemps read;
  if (!read.ParseDateTimeIso(text, "TZ:-")) return false;
  // The zone, when written, follows the time of day: look after the 'T'. The
  // date reader stops at the fraction of the second ("hh:mm:ss.fff").
  const int t = text.FindChar('T');
  if (t >= 0) {
    const char* punto = std::strchr(text.Text() + t, '.');
    if (punto != nullptr && punto[1] >= '0' && punto[1] <= '9') read.seconds += Fraccion_Segundo(punto + 1);
    const int offset = ZoneOffset(text.Text() + t);
    if (offset != 0) read -= TDifTemps(offset);
  }
  time = read;
  return true;
}

bool Lee_Punto_KML(const TItemXML& point, TPuntoCoord& p, bool& con_altitud) {
  const TItemXML* coordinates = nullptr;
  for (int i = 0; i < point.Num_Hijos() && coordinates == nullptr; ++i)
    if (!point.Hijo(i).Es_Atributo() && point.Hijo(i).comentario == 0) coordinates = &point.Hijo(i);
  if (coordinates == nullptr || coordinates->nombre != "coordinates") return false;
  Vector<DString> parts(4, 4);
  SplitFields(coordinates->texto.Text(), ",", parts);
  int n = 0;
  double v[3] = {0, 0, 0};
  for (int i = 0; i < parts.Count() && n < 3; ++i) {
    DString part = parts[i];
    part.TrimBlanks();
    if (!part.IsEmpty()) v[n++] = part.ToDouble();
  }
  if (n < 2) return false;
  p.lon = v[0];
  p.lat = v[1];
  con_altitud = n > 2;
  if (con_altitud) p.altitud = static_cast<float>(v[2]);
  return true;
}
