#pragma once
// The points of a track and everything computed from them: the statistics block,
// the per-point quantities (ground and vertical speed, course, slope, glide ratio,
// accelerations and turn radius, power, wind, speed along a route) and the
// whole-track sums (accumulated climb, enclosed area, mean speed).
//
// The track element (TVolGPS) is built on this part; it adds the element's record,
// the lock and the lazy recalculation around it. Nothing here takes a lock: the
// caller holds the track (see TVolGPS).
//
// Units: metres, seconds, metres per second, radians; per-point operations answer 0
// for an index that names no point and for a time step under 1 ms, so nothing
// divides by zero.
#include <cmath>
#include <cstdint>

#include "core/containers.h"
#include "core/temps.h"
#include "tracks/punt_vol.h"

class TMonitorProc;

// The statistics block (filled by TPuntosTrack::Calcula_Estadisticas).
struct TEstadisticasTrack {
  double intervalo_medio = 0.0;   // mean time between connected points; -1 with no connected leg
  double espaciado_medio = 0.0;   // mean length of a connected leg; 0 with none
  double longitud = 0.0;          // sum of the connected legs shorter than 100 km
  double longitud_3d = 0.0;       // with the altitude change of every connected leg
  double velocidad_maxima = 0.0;  // highest point ground speed
  uint8_t tiene_baro = 0;         // some point has a barometric altitude above 0
  uint8_t tiene_gps = 0;          // some point has a GPS altitude above 0
  uint8_t extension_valida = 0;   // the box of the points is larger than 1 m
  uint8_t reservado = 0;
  float altitud_minima = 10000.0f;  // lowest point altitude not below 0; 10,000 with none
  float altitud_maxima = 0.0f;      // highest point altitude not below 0
  double vario_maximo = 0.0;      // highest vertical speed, not below 0
  double vario_minimo = 0.0;      // lowest vertical speed, not above 0
  uint8_t tramos_con_nombre = 0;  // some segment record has a name
  double pendiente_maxima = 0.0;
  double pendiente_minima = 0.0;
  TDifTemps tiempo_parado;        // time spent below the stop speed
  int32_t ultimo_dibujado = -1;   // point up to which the live track was drawn; not a statistic
  double energia = 0.0;           // joules
  double energia_ascenso = 0.0;   // on legs climbing faster than 0.01 m/s
  TDifTemps tiempo_ascenso;
  float cadencia[2] = {0, 0};     // the two values of the RPM channel (no point keeps them: 0)
  float pulso[2] = {0, 0};        // the two values of the PUL channel (likewise 0)
};

class TPuntosTrack {
 public:
  // The cumulative distance of a point from its predecessor's: the leg counts when
  // it joins the two points and is shorter than kTramoMaximo. Kept in the point's
  // float, so the full recalculation and the live insertion give the same values.
  static float Acumula(float previa, double tramo, bool unido) {
    return static_cast<float>(previa + (unido && tramo < kTramoMaximo ? tramo : 0.0));
  }

  // The handheld ran the second statistics pass (maximum speed, stopped time, energy,
  // slopes) only below this many points; here it runs on every track, since it costs
  // a few neighbour reads per point.
  static constexpr int kLimiteSegundaPasadaPDA = 1000;
  // Legs this long or longer do not count in the length (metres).
  static constexpr double kTramoMaximo = 100000.0;
  // Standard gravity (m/s2) of the power formulas.
  static constexpr double kGravedad = 9.80665;

  TPuntosTrack() = default;
  TPuntosTrack(const TPuntosTrack&) = delete;
  TPuntosTrack& operator=(const TPuntosTrack&) = delete;
  virtual ~TPuntosTrack() = default;

  // ---- Per-point quantities ----
  double Calcula_Velocidad(int i, int h) const;
  double Velocidad_Punto(int i) const;
  double Calcula_Vario(int i, int h) const;
  double Vario_Punto(int i) const;
  // Course as a compass bearing in radians (clockwise from north); 0 for point 0.
  double Calcula_Rumbo(int i) const;
  // The recorded heading (degrees, turned into radians) when there is one, else
  // Calcula_Rumbo.
  double Rumbo_Punto(int i) const;
  // Altitude change over the track about 100 m either side, limited to -2 .. 2.
  double Pendiente(int i) const;
  double Planeo(int i, int h) const;
  double Planeo_Punto(int i) const;
  // Velocity (m/s, x east, y north) about point i: the chord of its neighbours,
  // lengthened to the path along them, over their time.
  void Vector_Velocidad(vector2D& out, int i) const;
  // Mean acceleration about point i and its lateral and longitudinal parts (m/s2)
  // and the signed turn radius (metres; 0 when flying straight).
  void Aceleraciones(int i, double& radio, double& lateral, double& longitudinal, bool ancha,
                     vector2D& media) const;
  double Potencia_Punto(int i) const;             // watts
  double Potencia_Entre(int i, int j) const;      // watts
  double Viento_Velocidad_Punto(int i) const;     // -1 for no point
  double Viento_Direccion_Punto(int i) const;     // whole degrees; -1 for no point
  double Velocidad_Ruta(int i) const;

  // ---- Whole-track sums ----
  // Altitude gained (or, with `ascenso` false, lost) from point `primero` to `ultimo`
  // (negative or past the end: the last point), in runs, so that noise below the
  // setting Minumum_Altitude_Acumulation does not add up.
  double Desnivel_Acumulado(int primero, int ultimo, bool ascenso) const;
  double Desnivel_Acumulado(int primero, int ultimo, bool ascenso, double umbral) const;
  // Signed area enclosed by the points (square metres; positive clockwise),
  // in a transverse Mercator plane centred on point 0.
  double Area() const;
  // Length over duration (less the stopped time unless `todo`); 0 for 1 s or less.
  double Velocidad_Media(bool todo) const;

  // ---- Times ----
  TTemps Hora_Inicio() const;  // the explicit start time when valid, else point 0's
  TTemps Hora_Final() const;
  double Duracion() const;     // seconds

  // ---- Statistics ----
  // A track whose points all start a new line (a file that knows no breaks) gets
  // every point joined. The caller holds the track exclusively.
  void Normaliza_Puntos();
  // Both passes over the points: fills the block, every point's cumulative distance
  // (stored distances are kept, missing ones filled) and the times flags, drops the
  // segment records of a file that gave (nearly) every point its own, and finds the
  // box of the valid positions. The caller holds the track exclusively. The maximum
  // altitude starts at the reported one when that is positive. With a monitor (a
  // file's reading), a cancel is heard every few thousand points: false, the block
  // left unfinished for the caller to compute again or to drop with the track.
  bool Calcula_Estadisticas(int altitud_maxima_reportada, const TMonitorProc* monitor = nullptr);

  // After a segment was started at point k (Nuevo_Tramo: point k, just
  // inserted, is a copy of point k - 1 that starts a new line) on statistics
  // that were up to date: they are brought up to date by what changed near k,
  // equal to what Calcula_Estadisticas would give (true); false, nothing
  // changed, where only the whole pass can tell (a maximum that may have gone,
  // a value too large for the exact sums, the segment records to be dropped).
  bool Sigue_Nuevo_Tramo(int k);

  VectorQ<TPuntVol> puntos{0, 1000, true};
  TEstadisticasTrack estadisticas;
  double masa = 80.0;            // kilograms
  double coef_arrastre = 0.0;    // drag factor of the power formula
  uint8_t distancias_guardadas = 0;  // cumulative distances come from the file: kept
  uint8_t tiempos_invalidos = 0;     // more than half the points lie before 1990
  uint8_t sin_datos_tiempo = 0;      // more than two points within 0.1 s
  TTemps hora_inicio_explicita;

  // A sum of values rounded to 2^-32 and kept as an integer: exact, so the same
  // whichever order the values come in, and a value taken away leaves the sum
  // it had before. Values that are not finite or of 2^60 and more are summed
  // apart as they come (`aparte`).
  struct TSumaExacta {
    __extension__ using Entero = __int128;
    static bool Exacto(double x) { return x > -0x1p60 && x < 0x1p60; }
    Entero fijo = 0;
    int aparte = 0;
    double resto = 0;
    void Suma(double x, int signo = 1);
    double Valor() const;
  };
  // The highest values above 0 among the terms of one extreme (a lowest one
  // keeps its values negated), each with how many terms reach it: taking away
  // the last term that reaches the extreme leaves the next one known, with no
  // pass over the track. Values that found no room are not counted: `fuera`
  // is the highest of them (0: none), below every value kept.
  // Terms at or below `suelo` (0 unless given) are not counted either. The
  // values are kept in a ring, so that a new highest one (every point of a
  // climb) or the highest taken away moves no other.
  struct TCimas {
    static constexpr int kCimas = 32;  // a power of two: the ring wraps with a mask
    explicit TCimas(double suelo = 0) : fuera(suelo), suelo(suelo) {}
    int n = 0;
    double fuera;
    double suelo;
    // A term of value x counted (signo 1) or taken away (-1). Most terms of
    // a long track are below every value kept: they cost one comparison.
    void Anota(double x, int signo) {
      if (x > fuera) Cuenta(x, signo);
    }
    // The extreme: the highest value kept, `suelo` with none; false when the
    // values kept ran out while some not counted remain.
    bool Tope(double& tope) const;

   private:
    void Cuenta(double x, int signo);
    struct Cima {
      double valor;
      int cuantos;
    };
    // The i-th highest value kept.
    Cima& At(int i) { return cimas_[(primera_ + i) & (kCimas - 1)]; }
    const Cima& At(int i) const { return cimas_[(primera_ + i) & (kCimas - 1)]; }
    // Makes room at position i, moving the shorter side, or closes it.
    void Abre(int i);
    void Cierra(int i);
    Cima cimas_[kCimas];
    int primera_ = 0;
  };
  // The sums of the second pass of the statistics, and the values of its
  // extremes (highest and lowest vertical speed, highest speed, highest and
  // lowest slope).
  struct TSumasEstadistica {
    TSumaExacta parado, energia, energia_ascenso, tiempo_ascenso;
    TCimas cimas[5];
  };

  // The box of the valid positions: the smallest and the largest longitude,
  // latitude and altitude, found by the last Calcula_Estadisticas and followed
  // by the edits. Each edge keeps the values next to it, so that taking away
  // the points on an edge (every point, when the altitude never changes)
  // seldom needs a pass over the track.
  struct TCajaValida {
    TPuntoCoord bajo, alto;
    bool hay = false;
    // The highest longitude, latitude and altitude, then the lowest ones negated.
    TCimas bordes[6]{TCimas(-HUGE_VAL), TCimas(-HUGE_VAL), TCimas(-HUGE_VAL),
                     TCimas(-HUGE_VAL), TCimas(-HUGE_VAL), TCimas(-HUGE_VAL)};
  };
  TCajaValida caja_valida;

 protected:
  int Ultimo() const { return puntos.Count() - 1; }
  void Extiende_Caja_Valida(const TPuntoCoord& c);
  // Takes the position of a point gone (or moved) out of the box; false when
  // an edge it held is no longer known: the box is then made from every point.
  bool Quita_De_Caja_Valida(const TPuntoCoord& c);
  bool Valido(int i) const { return i >= 0 && i < puntos.Count(); }

 private:
  // What the last whole pass kept for following a change: the sums of the
  // second pass, points before 1990, segment records.
  TSumasEstadistica sumas_;
  int viejos_ = 0, registros_ = 0;
  // The statistics block from the sums; false (the extremes unchanged) when
  // an extreme is no longer known from them.
  bool Pon_Sumas();
  // The time flags from the count of points before 1990.
  void Pon_Indicadores_Tiempo(int viejos);
};
