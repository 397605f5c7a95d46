#include "tracks/puntos_track.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "geodesy/distancias.h"
#include "geodesy/puntos.h"
#include "geodesy/tm_serie.h"
#include "services/config.h"
#include "services/monitor.h"
#include "tracks/distancia_track.h"

namespace {

// Seconds since 1970 of 1990-01-01 00:00:00: points before it have no real time.
constexpr double k1990 = 631152000.0;
constexpr double kGradRad = 0.017453292519943295;

// A point's UTM coordinates in its own zone. Exactly what a plane vector between two
// positions projects, so a pass can project each point once and pair it many times.
struct TProyectado {
  TPuntoUTM utm;
  bool valido = false;
};

TProyectado Proyecta(const TPuntoCoord& p) {
  TProyectado r;
  r.valido = UTM_Reciente(p, r.utm);
  return r;
}

bool Vector_Entre(const TProyectado& a, const TProyectado& b, vector2D& out) {
  if (!a.valido || !b.valido) return false;
  try {
    return Vector_A(a.utm, b.utm, out);
  } catch (...) {
    out = vector2D(0, 0);
    return false;
  }
}

// Velocity about point i (see Vector_Velocidad); `proyectado(k)` gives point k's
// projection.
template <class Proyeccion>
void Velocidad_En(const VectorQ<TPuntVol>& puntos, int i, Proyeccion&& proyectado, vector2D& out) {
  out = vector2D();
  const int n = puntos.Count();
  if (i < 0 || i >= n || n < 2) return;
  const int a = i == 0 ? 0 : (i == n - 1 ? n - 2 : i - 1);
  const int b = i == 0 ? 1 : (i == n - 1 ? n - 1 : i + 1);
  // Plane vectors in the UTM zone of the first end: a local metric frame that does
  // not depend on the projection the track was last drawn in.
  const TProyectado pa = proyectado(a), pb = proyectado(b);
  vector2D v;
  if (!Vector_Entre(pa, pb, v)) return;
  if (b - a == 2) {
    vector2D u, w;
    const double cuerda = std::hypot(v.x, v.y);
    if (cuerda > 1.0) {
      const TProyectado pi = proyectado(i);
      if (Vector_Entre(pa, pi, u) && Vector_Entre(pi, pb, w)) {
        const double f = (std::hypot(u.x, u.y) + std::hypot(w.x, w.y)) / cuerda;
        v = vector2D(v.x * f, v.y * f);
      }
    }
  }
  const double dt = puntos[b].Segundos() - puntos[a].Segundos();
  if (dt < 0.001) return;
  out = vector2D(v.x / dt, v.y / dt);
}

// The per-point formulas read the points through a view that fixes the altitude
// mode once (the setting is read once per call or pass, not per point).
struct VistaDirecta {
  const VectorQ<TPuntVol>& p;
  int modo;
  int n() const { return p.Count(); }
  double t(int i) const { return p[i].Segundos(); }
  double alt(int i) const { return p[i].Altura(modo); }
  float cum(int i) const { return p[i].distancia; }
  float vel(int i) const { return p[i].Velocidad().value_or(0.0f); }
  float var(int i) const { return p[i].vario; }
  const TPuntoCoord& pos(int i) const { return p[i].posicion; }
  bool unido(int i) const { return p[i].conectado != 0; }
};

// The same points as they were before point `sin` was inserted.
struct VistaSin {
  const VectorQ<TPuntVol>& p;
  int modo;
  int sin;
  const TPuntVol& q(int i) const { return p[i < sin ? i : i + 1]; }
  int n() const { return p.Count() - 1; }
  double t(int i) const { return q(i).Segundos(); }
  double alt(int i) const { return q(i).Altura(modo); }
  float cum(int i) const { return q(i).distancia; }
  float vel(int i) const { return q(i).Velocidad().value_or(0.0f); }
  float var(int i) const { return q(i).vario; }
  const TPuntoCoord& pos(int i) const { return q(i).posicion; }
  bool unido(int i) const { return q(i).conectado != 0; }
};

template <class V>
double Velocidad(const V& v, int i, int h) {
  const int n = v.n();
  if (n == 0) return 0.0;
  const int a = std::clamp(i - h, 0, n - 1), b = std::clamp(i + h, 0, n - 1);
  if (a == b) return 0.0;
  const double ca = v.cum(a), cb = v.cum(b);
  double d = cb - ca;
  // A distance not computed on either side (below -0.9) or going backwards: measure.
  if (ca < -0.9 || cb < -0.9 || d < 0) d = Distancia_Track(v.pos(a), v.pos(b));
  const double dt = v.t(b) - v.t(a);
  if (dt < 0.001) return 0.0;
  const double s = d / dt;
  return s > 1000.0 ? 0.0 : s;
}

template <class V>
double Velocidad_En(const V& v, int i) {
  if (i < 0 || i >= v.n()) return 0.0;
  const float g = v.vel(i);
  return g > 0 ? g : Velocidad(v, i, 1);
}

template <class V>
double Vario(const V& v, int i, int h) {
  const int n = v.n();
  if (i < 0 || i >= n) return 0.0;
  const int alto = i + h < n && i + h >= 0 ? i + h : i;
  const int bajo = i - h;
  if (bajo < 0 || bajo >= n) return 0.0;
  const double a1 = v.alt(alto), a0 = v.alt(bajo);
  if (a1 < -1000 || a0 < -1000) return 0.0;
  const double dt = v.t(alto) - v.t(bajo);
  if (std::fabs(dt) < 0.001) return 0.0;
  return (a1 - a0) / dt;
}

template <class V>
double Vario_En(const V& v, int i) {
  if (i < 0 || i >= v.n()) return 0.0;
  const float w = v.var(i);
  return w > -100 ? w : Vario(v, i, 1);
}

template <class V>
double Potencia(const V& v, int i, double masa, double arrastre) {
  const double s = Velocidad_En(v, i);
  const double p = masa * Vario(v, i, 4) * TPuntosTrack::kGravedad + arrastre * s * s * s;
  return p < 0 ? 0.0 : p;
}

// Slope between the ends of the stretch about 100 m either side of point k.
template <class V>
double Pendiente_Entre(const V& v, int k, int atras, int adelante) {
  const double db = v.cum(k) - v.cum(atras), df = v.cum(adelante) - v.cum(k);
  if (db + df < 0.001) return 0.0;
  return std::clamp((v.alt(adelante) - v.alt(atras)) / (db + df), -2.0, 2.0);
}

template <class V>
double Pendiente_En(const V& v, int k) {
  const int n = v.n();
  if (k <= 0 || k >= n) return 0.0;
  const float c = v.cum(k);
  int b = k, f = k;
  while (b > 0 && c - v.cum(b) < 100.0f) --b;
  while (f < n - 1 && v.cum(f) - c < 100.0f) ++f;
  return Pendiente_Entre(v, k, b, f);
}

// What a joined point k adds to the second pass of the statistics (`pend`, its
// slope, found by the caller).
struct Termino_Estadistica {
  bool cuenta = false;
  double vario = 0, velocidad = 0, dt = 0, energia = 0, pendiente = 0;
};

template <class V>
Termino_Estadistica Termino_En(const V& v, int k, double masa, double arrastre, double pend) {
  Termino_Estadistica r;
  if (!v.unido(k)) return r;
  r.cuenta = true;
  r.vario = Vario_En(v, k);
  r.dt = v.t(k) - v.t(k - 1);
  r.velocidad = Velocidad_En(v, k);
  r.energia = Potencia(v, k, masa, arrastre) * r.dt;
  if (r.energia < 0) r.energia = 0;
  r.pendiente = pend;
  return r;
}

// A term counted in the statistics (signo 1) or taken away (-1).
void Anota_Termino(const Termino_Estadistica& t, double parado, int signo, TPuntosTrack::TSumasEstadistica& s) {
  if (!t.cuenta) return;
  s.cimas[0].Anota(t.vario, signo);
  s.cimas[1].Anota(-t.vario, signo);
  s.cimas[2].Anota(t.velocidad, signo);
  s.cimas[3].Anota(t.pendiente, signo);
  s.cimas[4].Anota(-t.pendiente, signo);
  if (t.velocidad < parado) s.parado.Suma(t.dt, signo);
  s.energia.Suma(t.energia, signo);
  if (t.vario > 0.01) {
    s.tiempo_ascenso.Suma(t.dt, signo);
    s.energia_ascenso.Suma(t.energia, signo);
  }
}

}  // namespace

// ---- Per-point quantities ----

#define VISTA VistaDirecta{puntos, Config().Altitude_Mode_Baro_GPS.Value()}

double TPuntosTrack::Calcula_Velocidad(int i, int h) const { return Velocidad(VISTA, i, h); }
double TPuntosTrack::Velocidad_Punto(int i) const { return Velocidad_En(VISTA, i); }
double TPuntosTrack::Calcula_Vario(int i, int h) const { return Vario(VISTA, i, h); }
double TPuntosTrack::Vario_Punto(int i) const { return Vario_En(VISTA, i); }
double TPuntosTrack::Pendiente(int i) const { return Pendiente_En(VISTA, i); }
double TPuntosTrack::Potencia_Punto(int i) const { return Potencia(VISTA, i, masa, coef_arrastre); }

double TPuntosTrack::Calcula_Rumbo(int i) const {
  if (i <= 0 || i >= puntos.Count()) return 0.0;
  const bool ultimo = i == Ultimo();
  const TPuntoCoord& a = puntos[ultimo ? i - 1 : i].posicion;
  const TPuntoCoord& b = puntos[ultimo ? i : i + 1].posicion;
  const double r = Rumbo_Reciente(a, b);
  return r < 0 ? 0.0 : r;
}

double TPuntosTrack::Rumbo_Punto(int i) const {
  if (!Valido(i)) return 0.0;
  const std::optional<float> h = puntos[i].Rumbo();
  // The recorded heading is kept in degrees; the track's courses are radians.
  if (h && *h > -0.5f && *h < 360.1f) return *h * kGradRad;
  return Calcula_Rumbo(i);
}

double TPuntosTrack::Planeo(int i, int h) const {
  const double v = Calcula_Velocidad(i, h), w = Calcula_Vario(i, h);
  if (std::fabs(w) < 0.01 || v < 0.5) return 0.0;
  return v / -w;
}

double TPuntosTrack::Planeo_Punto(int i) const {
  const double w = Vario_Punto(i);
  if (std::fabs(w) < 0.01) return 0.0;
  return Velocidad_Punto(i) / -w;
}

void TPuntosTrack::Vector_Velocidad(vector2D& out, int i) const {
  Velocidad_En(puntos, i, [this](int k) { return Proyecta(puntos[k].posicion); }, out);
}

void TPuntosTrack::Aceleraciones(int i, double& radio, double& lateral, double& longitudinal, bool ancha,
                                 vector2D& media) const {
  radio = lateral = longitudinal = 0.0;
  media = vector2D();
  if (i <= 1 || i > Ultimo()) return;
  const int mitad = ancha ? 4 : 3;
  int lo = std::max(1, i - mitad), hi = std::min(i + mitad, Ultimo());
  if (!ancha && hi > lo &&
      (puntos[hi].Segundos() - puntos[lo].Segundos()) / (hi - lo) > 1.5) {
    lo = i - 1;
    hi = std::min(i + 1, Ultimo());
  }
  // Each velocity pairs a point with its neighbours: project every point of the
  // window once (at most 2 * 4 + 3 of them) instead of twice per pairing.
  std::array<std::optional<TProyectado>, 11> proyecciones;
  const auto proyectado = [&](int k) -> const TProyectado& {
    std::optional<TProyectado>& c = proyecciones[static_cast<size_t>(k - (lo - 1))];
    if (!c) c = Proyecta(puntos[k].posicion);
    return *c;
  };
  vector2D suma;
  int cuenta = 0;
  vector2D previa;
  Velocidad_En(puntos, lo, proyectado, previa);
  for (int j = lo + 1; j <= hi; ++j) {
    vector2D v;
    Velocidad_En(puntos, j, proyectado, v);
    const double dt = puntos[j].Segundos() - puntos[j - 1].Segundos();
    if (dt > 0.001) {
      suma = vector2D(suma.x + (v.x - previa.x) / dt, suma.y + (v.y - previa.y) / dt);
      ++cuenta;
    }
    previa = v;
  }
  if (cuenta == 0) return;
  media = vector2D(suma.x / cuenta, suma.y / cuenta);
  const double a = AngleFromNorth(Calcula_Rumbo(i));
  const double cx = std::cos(a), cy = std::sin(a);
  // Left of the heading is (-sin a, cos a).
  lateral = -(media.x * -cy + media.y * cx);
  longitudinal = media.x * cx + media.y * cy;
  if (std::fabs(lateral) < 0.0001) return;
  const double v = Calcula_Velocidad(i, 1);
  radio = v / lateral * v;
}

double TPuntosTrack::Potencia_Entre(int i, int j) const {
  if (!Valido(i) || !Valido(j)) return 0.0;
  const double dt = puntos[j].Segundos() - puntos[i].Segundos();
  if (dt < 0.5) return 0.0;
  return (puntos[j].Altura() - puntos[i].Altura()) * masa * kGravedad / dt;
}

namespace {
// The point where a walk back over points without wind (negative speed) stops: at
// most 39 points back, never before point 0.
int Punto_Con_Viento(const VectorQ<TPuntVol>& p, int i) {
  int j = i;
  for (int pasos = 0; j > 0 && pasos < 39 && p[j].Viento_Velocidad() < 0; ++pasos) --j;
  return j;
}
}  // namespace

double TPuntosTrack::Viento_Velocidad_Punto(int i) const {
  if (!Valido(i)) return -1.0;
  return puntos[Punto_Con_Viento(puntos, i)].Viento_Velocidad();
}

double TPuntosTrack::Viento_Direccion_Punto(int i) const {
  if (!Valido(i)) return -1.0;
  return puntos[Punto_Con_Viento(puntos, i)].Viento_Direccion();
}

double TPuntosTrack::Velocidad_Ruta(int i) const {
  const int n = puntos.Count();
  if (n <= 3) return 0.0;
  const int j = std::min(i, n - 1);
  if (j < 1) return 0.0;
  const double dt = puntos[j].Segundos() - puntos[j - 1].Segundos();
  if (dt < 0.001) return 0.0;
  const double v = (puntos[j].distancia_ruta - puntos[j - 1].distancia_ruta) / dt;
  return v > 1000.0 ? 0.0 : v;
}

// ---- Whole-track sums ----

double TPuntosTrack::Desnivel_Acumulado(int primero, int ultimo, bool ascenso) const {
  return Desnivel_Acumulado(primero, ultimo, ascenso, Config().Minumum_Altitude_Acumulation.Value());
}

double TPuntosTrack::Desnivel_Acumulado(int primero, int ultimo, bool ascenso, double umbral) const {
  const int n = puntos.Count();
  if (n < 2) return 0.0;
  primero = std::max(primero, 0);
  if (ultimo < 0 || ultimo >= n) ultimo = n - 1;
  if (primero >= n) return 0.0;
  const int modo = Config().Altitude_Mode_Baro_GPS.Value();
  double ref_alt = puntos[primero].Altura(modo), ref_t = puntos[primero].Segundos();
  float ref_d = puntos[primero].distancia;
  double racha = 0, caida = 0, total = 0;
  for (int k = primero + 1; k <= ultimo; ++k) {
    const TPuntVol& p = puntos[k];
    const double t = p.Segundos();
    const bool es_ultimo = k == ultimo;
    if (!(t - ref_t > 10.0 || p.distancia - ref_d > 50.0f || es_ultimo)) continue;
    const double alt = p.Altura(modo);
    double dz = alt - ref_alt;
    if (!ascenso) dz = -dz;
    if (dz > -umbral) {
      racha += dz;
      if (dz < 0)
        caida += -dz;
      else
        caida = 0;
    }
    if (dz < -umbral || caida > umbral || es_ultimo) {
      if (racha > umbral) total += racha;
      racha = 0;
    }
    ref_alt = alt;
    ref_t = t;
    ref_d = p.distancia;
  }
  return total;
}

double TPuntosTrack::Area() const {
  const int n = puntos.Count();
  if (n < 3) return 0.0;
  TParametrosTM tm;
  tm.lon_origin = puntos[0].posicion.lon;
  // Each point is projected once, as it is reached; the closing leg starts at the last.
  const auto plano = [&](int i) {
    const TPuntoCoord& c = puntos[i].posicion;
    vector2D xy;
    if (!Grados_a_TM_Serie(TPuntoGrados(c.lon, c.lat), xy, -1, tm)) xy = vector2D();
    return xy;
  };
  vector2D a = plano(n - 1);
  double s = 0;
  for (int i = 0; i < n; ++i) {
    const vector2D b = plano(i);
    s += (b.x - a.x) * (b.y + a.y) * 0.5;
    a = b;
  }
  return s;
}

double TPuntosTrack::Velocidad_Media(bool todo) const {
  double d = Duracion();
  if (!todo) d -= estadisticas.tiempo_parado.value;
  if (d <= 1.0) return 0.0;
  return estadisticas.longitud / d;
}

// ---- Times ----

TTemps TPuntosTrack::Hora_Inicio() const {
  if (hora_inicio_explicita.IsValid()) return hora_inicio_explicita;
  if (puntos.Count() > 0) return puntos[0].Tiempo();
  return TTemps();
}

TTemps TPuntosTrack::Hora_Final() const {
  if (puntos.Count() > 0) return puntos[Ultimo()].Tiempo();
  return TTemps();
}

double TPuntosTrack::Duracion() const { return SecondsBetween(Hora_Final(), Hora_Inicio()).value; }

// ---- Statistics ----

void TPuntosTrack::Normaliza_Puntos() {
  // A file that knows no breaks: every point joins its predecessor.
  const int n = puntos.Count();
  for (int k = 1; k < n; ++k)
    if (puntos[k].conectado) return;
  for (int k = 0; k < n; ++k) puntos[k].conectado = 1;
}

namespace {

// Running state of the first pass.
struct Sumas {
  double l2 = 0, l3 = 0, t = 0;
  int tramos = 0, viejos = 0, registros = 0;
  bool nombrados = false, monotona = true;
  double lon_min = 1e9, lon_max = -1e9, lat_min = 1e9, lat_max = -1e9;
};

// Longer side of the working box in metres.
double Lado_Mayor(const Sumas& s) {
  if (s.lon_min > s.lon_max) return 0.0;
  const double medio = (s.lat_min + s.lat_max) * 0.5 * kGradRad;
  const double ancho = (s.lon_max - s.lon_min) * kGradRad * kRadioTrack * std::cos(medio);
  const double alto = (s.lat_max - s.lat_min) * kGradRad * kRadioTrack;
  return std::max(ancho, alto);
}

}  // namespace

namespace {

void Anota_Bordes(TPuntosTrack::TCajaValida& caja, const TPuntoCoord& c, int signo) {
  const double v[3] = {c.lon, c.lat, c.altitud};
  for (int k = 0; k < 3; ++k) {
    caja.bordes[k].Anota(v[k], signo);
    caja.bordes[k + 3].Anota(-v[k], signo);
  }
}

}  // namespace

bool TPuntosTrack::Quita_De_Caja_Valida(const TPuntoCoord& c) {
  if (!c.Valida() || !caja_valida.hay) return true;
  Anota_Bordes(caja_valida, c, -1);
  double tope[6];
  for (int k = 0; k < 6; ++k)
    if (!caja_valida.bordes[k].Tope(tope[k])) return false;
  if (caja_valida.bordes[0].n == 0) {
    caja_valida = TCajaValida();  // no valid position left
    return true;
  }
  TPuntoCoord& b = caja_valida.bajo;
  TPuntoCoord& a = caja_valida.alto;
  a.lon = tope[0];
  a.lat = tope[1];
  a.altitud = static_cast<float>(tope[2]);
  b.lon = -tope[3];
  b.lat = -tope[4];
  b.altitud = static_cast<float>(-tope[5]);
  return true;
}

void TPuntosTrack::Extiende_Caja_Valida(const TPuntoCoord& c) {
  if (!c.Valida()) return;
  Anota_Bordes(caja_valida, c, 1);
  if (!caja_valida.hay) {
    caja_valida.bajo = caja_valida.alto = c;
    caja_valida.hay = true;
    return;
  }
  TPuntoCoord& b = caja_valida.bajo;
  TPuntoCoord& a = caja_valida.alto;
  b.lon = std::min(b.lon, c.lon);
  b.lat = std::min(b.lat, c.lat);
  b.altitud = std::min(b.altitud, c.altitud);
  a.lon = std::max(a.lon, c.lon);
  a.lat = std::max(a.lat, c.lat);
  a.altitud = std::max(a.altitud, c.altitud);
}

// Two passes straight over the points, with nothing allocated: the first sums the
// legs, writes every point's cumulative distance and finds the extremes; the second
// reads its neighbours through the same view as the per-point operations.
bool TPuntosTrack::Calcula_Estadisticas(int altitud_maxima_reportada, const TMonitorProc* monitor) {
  const int n = puntos.Count();
  const int modo = Config().Altitude_Mode_Baro_GPS.Value();
  const double parado = Config().Stopped_Points_Speed.Value();
  TEstadisticasTrack& e = estadisticas;
  const int32_t dibujado = e.ultimo_dibujado;
  e = TEstadisticasTrack();
  e.ultimo_dibujado = dibujado;
  e.altitud_maxima = altitud_maxima_reportada > 0 ? static_cast<float>(altitud_maxima_reportada) : 0.0f;
  caja_valida = TCajaValida();

  const VistaDirecta v{puntos, modo};
  Sumas s;
  double cos_previo = 0, t_previo = 0;
  float alt_previa = 0, cum_previa = 0;
  const TPuntoCoord* pos_previa = nullptr;
  for (int k = 0; k < n; ++k) {
    if (Cancelado_En(monitor, k)) return false;
    TPuntVol& p = puntos[k];
    const double t = p.Segundos();
    const float alt = p.Altura(modo);
    const bool unido = k > 0 && p.conectado;
    const double cos_k = Coseno_Latitud(p.posicion);
    double d = 0;
    if (unido) {
      d = Distancia_Track_Cos(*pos_previa, cos_previo, p.posicion, cos_k);
      if (d < kTramoMaximo) s.l2 += d;
      const double dz = alt - alt_previa;
      s.l3 += std::sqrt(d * d + dz * dz);
      s.t += t - t_previo;
      ++s.tramos;
    }
    cos_previo = cos_k;
    if (!distancias_guardadas || p.distancia < 0) p.distancia = k == 0 ? 0.0f : Acumula(cum_previa, d, unido);
    if (k > 0 && p.distancia < cum_previa) s.monotona = false;
    if (p.Altitud_GPS().value_or(0.0f) > 0) e.tiene_gps = 1;
    if (p.Altitud_Baro().value_or(0.0f) > 0) e.tiene_baro = 1;
    if (p.posicion.Definida()) {
      s.lon_min = std::min(s.lon_min, p.posicion.lon);
      s.lon_max = std::max(s.lon_max, p.posicion.lon);
      s.lat_min = std::min(s.lat_min, p.posicion.lat);
      s.lat_max = std::max(s.lat_max, p.posicion.lat);
    }
    Extiende_Caja_Valida(p.posicion);
    if (alt >= 0) {
      e.altitud_maxima = std::max(e.altitud_maxima, alt);
      e.altitud_minima = std::min(e.altitud_minima, alt);
    }
    if (t < k1990) ++s.viejos;
    if (const TDatosTramoTrack* r = p.Empieza_Tramo() ? p.Tramo() : nullptr) {
      ++s.registros;
      if (!r->nombre.IsEmpty()) s.nombrados = true;
    }
    t_previo = t;
    alt_previa = alt;
    cum_previa = p.distancia;
    pos_previa = &p.posicion;
  }
  // A file that gave (nearly) every point its own segment: no segments at all.
  if (s.registros * 1.1 > n) {
    for (int k = 0; k < n; ++k)
      if (puntos[k].Empieza_Tramo()) puntos[k].Borra_Tramo();
    s.nombrados = false;
  }
  e.tramos_con_nombre = s.nombrados ? 1 : 0;

  // Second pass: vertical speeds, speeds, stopped time, energy, climbing, slopes. The
  // stretch of the slope slides along with k while the cumulative distances only grow.
  sumas_ = TSumasEstadistica();
  int atras = 0, adelante = 0;
  for (int k = 1; k < n; ++k) {
    if (Cancelado_En(monitor, k)) return false;
    const TPuntVol& p = puntos[k];
    if (s.monotona) {
      const float c = p.distancia;
      while (atras + 1 <= k && c - v.cum(atras + 1) >= 100.0f) ++atras;
      adelante = std::max(adelante, k);
      while (adelante < n - 1 && v.cum(adelante) - c < 100.0f) ++adelante;
    }
    if (!p.conectado) continue;
    const double pend = s.monotona ? Pendiente_Entre(v, k, atras, adelante) : Pendiente_En(v, k);
    Anota_Termino(Termino_En(v, k, masa, coef_arrastre, pend), parado, 1, sumas_);
  }
  Pon_Sumas();
  viejos_ = s.viejos;
  registros_ = s.registros * 1.1 > n ? 0 : s.registros;

  e.extension_valida = Lado_Mayor(s) > 1.0 ? 1 : 0;
  e.longitud = s.l2;
  e.longitud_3d = s.l3;
  e.intervalo_medio = s.tramos >= 1 ? s.t / s.tramos : -1.0;
  e.espaciado_medio = s.tramos >= 1 ? s.l2 / s.tramos : 0.0;

  Pon_Indicadores_Tiempo(s.viejos);
  return true;
}

void TPuntosTrack::Pon_Indicadores_Tiempo(int viejos) {
  const int n = puntos.Count();
  sin_datos_tiempo = 0;
  if (viejos > n / 2) {
    tiempos_invalidos = 1;
  } else {
    tiempos_invalidos = 0;
    const double d = Duracion();
    if (d > -1.0 && d < 0.1 && n > 2) sin_datos_tiempo = 1;
  }
}

void TPuntosTrack::TSumaExacta::Suma(double x, int signo) {
  if (Exacto(x)) {
    fijo += signo * static_cast<Entero>(std::nearbyint(std::ldexp(x, 32)));
  } else {
    aparte += signo;
    resto += signo * x;
  }
}

double TPuntosTrack::TSumaExacta::Valor() const { return std::ldexp(static_cast<double>(fijo), -32) + resto; }

bool TPuntosTrack::Pon_Sumas() {
  double topes[5];
  for (int x = 0; x < 5; ++x)
    if (!sumas_.cimas[x].Tope(topes[x])) return false;
  TEstadisticasTrack& e = estadisticas;
  e.vario_maximo = topes[0];
  e.vario_minimo = -topes[1] + 0.0;  // no negative zero
  e.velocidad_maxima = topes[2];
  e.pendiente_maxima = topes[3];
  e.pendiente_minima = -topes[4] + 0.0;
  e.tiempo_parado = TDifTemps(sumas_.parado.Valor());
  e.energia = sumas_.energia.Valor();
  e.energia_ascenso = sumas_.energia_ascenso.Valor();
  e.tiempo_ascenso = TDifTemps(sumas_.tiempo_ascenso.Valor());
  return true;
}

void TPuntosTrack::TCimas::Cuenta(double x, int signo) {
  // x is above every value not counted and the extreme's start (Anota).
  // A new highest value, every point of a climb: straight to the top.
  if (signo > 0 && (n == 0 || x > At(0).valor)) {
    if (n == kCimas) fuera = At(--n).valor;
    primera_ = (primera_ + kCimas - 1) & (kCimas - 1);
    ++n;
    At(0) = {x, 1};
    return;
  }
  // Its place: below every value kept, or the first one from the top not above it.
  int i = 0;
  if (n > 0 && x < At(n - 1).valor)
    i = n;
  else
    while (i < n && At(i).valor > x) ++i;
  const bool esta = i < n && At(i).valor == x;
  if (signo < 0) {
    if (esta && --At(i).cuantos == 0) Cierra(i);
    return;
  }
  if (esta) {
    ++At(i).cuantos;
  } else if (i == kCimas) {
    fuera = x;  // no room below the lowest kept
  } else {
    if (n == kCimas) fuera = At(--n).valor;  // the lowest goes out
    Abre(i);
    At(i) = {x, 1};
  }
}

void TPuntosTrack::TCimas::Abre(int i) {
  if (i < n - i) {
    primera_ = (primera_ + kCimas - 1) & (kCimas - 1);
    for (int j = 0; j < i; ++j) At(j) = At(j + 1);
  } else {
    for (int j = n; j > i; --j) At(j) = At(j - 1);
  }
  ++n;
}

void TPuntosTrack::TCimas::Cierra(int i) {
  if (i < n - 1 - i) {
    for (int j = i; j > 0; --j) At(j) = At(j - 1);
    primera_ = (primera_ + 1) & (kCimas - 1);
  } else {
    for (int j = i; j + 1 < n; ++j) At(j) = At(j + 1);
  }
  --n;
}

bool TPuntosTrack::TCimas::Tope(double& tope) const {
  if (n == 0 && fuera > suelo) return false;
  tope = n > 0 ? At(0).valor : suelo;
  return true;
}

bool TPuntosTrack::Sigue_Nuevo_Tramo(int k) {
  const int n = puntos.Count();
  if (k < 2 || k >= n) return false;
  const TPuntVol& nuevo = puntos[k];
  const int registros = registros_ + (nuevo.Empieza_Tramo() ? 1 : 0);
  // The whole pass would drop every segment record.
  if (registros * 1.1 > n || nuevo.conectado) return false;
  const int modo = Config().Altitude_Mode_Baro_GPS.Value();
  const double parado = Config().Stopped_Points_Speed.Value();
  // The terms that change: those whose neighbours (four either side) or
  // slope stretch reach the new point; one more either side costs nothing.
  // Worked on copies: nothing changes when only the whole pass can tell.
  const int desde = std::max(1, k - 5);
  TSumasEstadistica sumas = sumas_;
  const auto exacto = [](const Termino_Estadistica& t) {
    return !t.cuenta || (TSumaExacta::Exacto(t.dt) && TSumaExacta::Exacto(t.energia));
  };
  const VistaSin antes{puntos, modo, k};
  for (int j = desde; j <= std::min(k + 4, n - 2); ++j) {
    const Termino_Estadistica t = Termino_En(antes, j, masa, coef_arrastre, Pendiente_En(antes, j));
    if (!exacto(t)) return false;
    Anota_Termino(t, parado, -1, sumas);
  }
  const VistaDirecta despues{puntos, modo};
  for (int j = desde; j <= std::min(k + 5, n - 1); ++j) {
    const Termino_Estadistica t = Termino_En(despues, j, masa, coef_arrastre, Pendiente_En(despues, j));
    if (!exacto(t)) return false;
    Anota_Termino(t, parado, 1, sumas);
  }
  // An extreme whose values kept ran out: the whole pass finds the next one.
  std::swap(sumas_, sumas);
  if (!Pon_Sumas()) {
    std::swap(sumas_, sumas);
    return false;
  }
  // The first pass gives what it gave: the new point repeats the one before it
  // and joins nothing; its cumulative distance is that point's.
  puntos[k].distancia = puntos[k - 1].distancia;
  registros_ = registros;
  if (nuevo.Segundos() < k1990) ++viejos_;
  if (nuevo.Empieza_Tramo() && !nuevo.Tramo()->nombre.IsEmpty()) estadisticas.tramos_con_nombre = 1;
  Pon_Indicadores_Tiempo(viejos_);
  return true;
}
