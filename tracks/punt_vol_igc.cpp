// The B record of one track point and the L records that follow it in IGC files.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "elements/fitxcont.h"
#include "elements/valcampo.h"
#include "geodesy/coord_texto.h"
#include "geodesy/datum.h"
#include "tracks/bloque_extensiones.h"
#include "tracks/campo_punt_vol.h"
#include "tracks/campos_punto.h"
#include "tracks/punt_vol.h"

namespace {

constexpr double kDia = 86400.0;
// A fix this long before the running time lies on the next day (midnight UTC).
constexpr double kSaltoMedianoche = 82800.0;
// A new date record is written when a point lies this long after the previous one.
constexpr double kRepiteFecha = 43200.0;

int Digitos(const char* p, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) v = v * 10 + (p[i] - '0');
  return v;
}

bool Son_Digitos(const char* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] < '0' || p[i] > '9') return false;
  return true;
}

// A five-column altitude: digits, or a minus sign and digits; false otherwise.
bool Altitud_B(const char* p, int& v) {
  if (p[0] == '-') {
    if (!Son_Digitos(p + 1, 4)) return false;
    v = -Digitos(p + 1, 4);
    return true;
  }
  if (!Son_Digitos(p, 5)) return false;
  v = Digitos(p, 5);
  return true;
}

// n decimal digits of v (0 <= v), the higher ones dropped.
void Digitos_En(char* p, int v, int n) {
  for (int i = n - 1; i >= 0; --i, v /= 10) p[i] = static_cast<char>('0' + v % 10);
}

// Whole metres for the B record: truncated, 0 when negative, at most five digits.
int Metros_B(double v) {
  if (!(v > 0)) return 0;
  return v > 99999 ? 99999 : static_cast<int>(v);
}

void Lineas_L(std::string& out, const char* prefijo, const DString& texto) {
  const char* p = texto.Text();
  while (*p) {
    const size_t n = std::strcspn(p, "\r\n");
    if (n > 0) {
      out += prefijo;
      out.append(p, n);
      out += "\r\n";
    }
    p += n;
    while (*p == '\r' || *p == '\n') ++p;
  }
}

bool Es_Instrumento(int campo) {
  return campo == campos_punto::kVelocidadAire || campo == campos_punto::kVientoVelocidad ||
         campo == campos_punto::kVientoDireccion || campo == campos_punto::kTemperatura;
}

void Fecha_H(std::string& out, const TTemps& t) {
  char b[24];
  std::snprintf(b, sizeof b, "HFDTE%02d%02d%02d\r\n", t.day % 100, t.month % 100, ((t.year % 100) + 100) % 100);
  out += b;
}

}  // namespace

double TPuntVol::Valor_Extension(int campo) const {
  switch (campo) {
    case campos_punto::kVelocidad: return Velocidad().value_or(0.0f);
    case campos_punto::kVelocidadAire: return Velocidad_Aire();
    case campos_punto::kAltitud:
    case campos_punto::kAltitudGPS: return Altitud_GPS().value_or(0.0f);
    case campos_punto::kVientoVelocidad: return Viento_Velocidad();
    case campos_punto::kVientoDireccion: return Viento_Direccion();
    case campos_punto::kVario: return vario;
    case campos_punto::kTemperatura: return Temperatura();
    case campos_punto::kSatelites: return satelites;
    case campos_punto::kDistancia: return distancia;
    case campos_punto::kRumbo: return Rumbo().value_or(0.0f);
    case campos_punto::kAltitudBaro: return Altitud_Baro().value_or(0.0f);
    default: {
      TValCampo v;
      if (Retorna_Val_Campo(campo, v)) return v.valor;
      // A field the point has no place for lives in its row alone.
      double r;
      return TBloqueExtensiones::Valor(Fila_Extensiones(), campo, r) ? r : 0.0;
    }
  }
}

bool TPuntVol::Extensiones_De_Fila(const TBloqueExtensiones* propio, const Vector<TCampoPuntVol>& extensiones,
                                   std::string& out) const {
  const uint64_t ref = Fila_Extensiones();
  if (propio == nullptr || TBloqueExtensiones::De(ref) != propio) return false;
  int largo;
  const char* fila = TBloqueExtensiones::Fila(ref, largo);
  constexpr int kColumna = TCampoPuntVol::kPrimeraColumna;
  // Columns 36 on: the row, then what the point changed; I record columns end at 99.
  char linea[TBloqueExtensiones::kAnchoMaximo + 100];
  std::memcpy(linea, fila, static_cast<size_t>(largo));
  int fin = largo;
  const int propias = propio->Disposicion().Count();
  for (int i = 0; i < extensiones.Count(); ++i) {
    const TCampoPuntVol& e = extensiones[i];
    if (e.campo < 0 || e.Ancho() < 1) continue;
    const double v = Valor_Extension(e.campo);
    // The row's text stays where the point holds the value it gives.
    if (i < propias && static_cast<float>(v) == static_cast<float>(e.Lee_Valor_B(fila, largo, kColumna))) continue;
    char texto[TCampoPuntVol::kTextoValorB];
    e.Texto_Valor_B(v, texto);
    const int desde = e.col_inicio - kColumna, hasta = e.col_fin - kColumna + 1;
    while (fin < hasta) linea[fin++] = ' ';
    std::memcpy(linea + desde, texto, static_cast<size_t>(hasta - desde));
  }
  out.append(linea, static_cast<size_t>(fin));
  return true;
}

void TPuntVol::Valores_B(std::string& out, const Vector<TCampoPuntVol>& extensiones) const {
  DString linea;
  linea.Assign(out.data() + out.size() - (TCampoPuntVol::kPrimeraColumna - 1), TCampoPuntVol::kPrimeraColumna - 1);
  for (int i = 0; i < extensiones.Count(); ++i)
    extensiones[i].Escribe_Valor_B(Valor_Extension(extensiones[i].campo), linea);
  out.resize(out.size() - (TCampoPuntVol::kPrimeraColumna - 1));
  out += linea.Text();
}

bool TPuntVol::Guarda_IGC(std::string& out, const Vector<TCampoPuntVol>& extensiones, double& corriente,
                          DString& error, const TBloqueExtensiones* propio) const {
  TPuntoGrados g(posicion.lon, posicion.lat);
  if (Datum_Actual_Indice() != 0 && !Transforma_Grados_Datum(g, -1, 0, error)) return false;
  DString coordenadas;
  Texto_IGC_LatLon(g, coordenadas);
  if (coordenadas.Length() != 17) {
    error = "Position out of range for IGC";
    return false;
  }
  const double t = Segundos();
  // Only a gap the readers cannot infer gets a date record: crossing midnight
  // within a flight is read from the time running backwards, and a date record
  // there makes other readers add the day twice.
  if (corriente >= 0 && t - corriente >= kRepiteFecha && std::floor(t / kDia) != std::floor(corriente / kDia))
    Fecha_H(out, Tiempo());
  corriente = t;

  // No altitude is written as 0, the B record's only way to say it.
  const std::optional<float> gps = Altitud_GPS(), baro = Altitud_Baro();
  int gnss = gps ? Metros_B(*gps) : 0;
  if (!baro && !gps && posicion.altitud >= 0) gnss = Metros_B(posicion.altitud);
  char b[64];
  b[0] = 'B';
  // The time of day straight from the count (whole seconds, truncated).
  const int64_t ms = Milisegundos();
  const int64_t dia = ms >= 0 ? (ms / 1000) % 86400 : ((ms - 999) / 1000 % 86400 + 86400) % 86400;
  Digitos_En(b + 1, static_cast<int>(dia / 3600), 2);
  Digitos_En(b + 3, static_cast<int>(dia / 60 % 60), 2);
  Digitos_En(b + 5, static_cast<int>(dia % 60), 2);
  std::memcpy(b + 7, coordenadas.Text(), 17);
  b[24] = Validez_IGC();
  Digitos_En(b + 25, baro ? Metros_B(*baro) : 0, 5);
  Digitos_En(b + 30, gnss, 5);
  b[35] = 0;
  if (extensiones.Count() == 0) {
    out += b;
  } else if (propio != nullptr && Fila_Extensiones() != TBloqueExtensiones::kSinFila) {
    out += b;
    if (!Extensiones_De_Fila(propio, extensiones, out)) Valores_B(out, extensiones);
  } else {
    out += b;
    Valores_B(out, extensiones);
  }
  out += "\r\n";

  const TDatosTramoTrack* tramo = Tramo();
  if (tramo != nullptr && tramo->comentario) {
    // Another logger's comment lines go back out as they came.
    Lineas_L(out, "L", tramo->nombre);
    if (!conectado) out += "LXQV     TRX0\r\n";
  } else if (tramo != nullptr) {
    Lineas_L(out, "LXQV     TRC", tramo->nombre);
    if (tramo->color != -1 || tramo->ancho > 0 || tramo->ancho_metros > 0 || tramo->estilo >= 0) {
      std::snprintf(b, sizeof b, "LXQV     TRX%d,%u,%d,%d,%.1f\r\n", conectado ? 1 : 0,
                    static_cast<unsigned>(tramo->color), tramo->ancho, tramo->estilo, tramo->ancho_metros);
      out += b;
    } else if (!conectado) {
      // A segment record with nothing of its own still carries the break.
      out += "LXQV     TRX0\r\n";
    }
    if (tramo->adjuntos != nullptr && tramo->adjuntos->Count() > 0) {
      DString a;
      tramo->adjuntos->Escribe_IGC(a, true);
      out += a.Text();
      out += "\r\n";
    }
  } else if (!conectado) {
    out += "LXQV     TRX0\r\n";
  }
  if (Adjuntos() != nullptr && Adjuntos()->Count() > 0) {
    DString a;
    Adjuntos()->Escribe_IGC(a, false);
    out += a.Text();
    out += "\r\n";
  }
  return true;
}

bool TPuntVol::Lee_IGC(const char* l, int n, double& corriente, const Vector<TCampoPuntVol>& extensiones,
                       TBloqueExtensiones* bloque) {
  if (n < 35) return false;
  if (!Son_Digitos(l + 1, 6)) return false;
  TPuntoGrados g;
  if (!Lee_IGC_LatLon(g, l + 7)) return false;
  int baro, gnss;
  if (!Altitud_B(l + 25, baro) || !Altitud_B(l + 30, gnss)) return false;
  if (Datum_Actual_Indice() != 0) {
    DString error;
    if (!Transforma_Grados_Datum(g, 0, -1, error)) return false;
  }
  posicion.lon = g.x;
  posicion.lat = g.y;
  Pon_Altitud_GPS(static_cast<float>(gnss));
  Pon_Altitud_Baro(static_cast<float>(baro));
  posicion.altitud = Altura();

  const double hms = Digitos(l + 1, 2) * 3600.0 + Digitos(l + 3, 2) * 60.0 + Digitos(l + 5, 2);
  if (corriente >= 0) {
    double t = std::floor(corriente / kDia) * kDia + hms;
    if (t < corriente - kSaltoMedianoche) t += kDia;
    Pon_Segundos(t);
    corriente = t;
  } else {
    Borra_Tiempo();
  }
  Pon_Validez_IGC(l[24]);
  conectado = 1;
  if (bloque != nullptr) Pon_Fila_Extensiones(bloque->Anyade(l, n));
  for (int i = 0; i < extensiones.Count(); ++i) {
    const TCampoPuntVol& e = extensiones[i];
    if (e.campo < 0) continue;
    // The instrument values few tracks carry are answered from the row.
    if (bloque != nullptr && Es_Instrumento(e.campo)) continue;
    TValCampo v;
    v.valor = e.Lee_Valor_B(l, n, 1);
    Asigna_Val_Campo(e.campo, v);
  }
  return true;
}

void TPuntVol::Lee_Tramo_IGC(const char* texto) {
  const char* p = texto;
  char* fin;
  conectado = std::strtol(p, &fin, 10) != 0 ? 1 : 0;
  if (*fin != ',') return;
  TDatosTramoTrack* tramo = Crea_Tramo();
  p = fin + 1;
  tramo->color = static_cast<int32_t>(std::strtoul(p, &fin, 10));
  if (*fin != ',') return;
  tramo->ancho = static_cast<int16_t>(std::strtol(fin + 1, &fin, 10));
  if (*fin != ',') return;
  tramo->estilo = static_cast<int16_t>(std::strtol(fin + 1, &fin, 10));
  if (*fin != ',') return;
  tramo->ancho_metros = std::strtof(fin + 1, &fin);
}
