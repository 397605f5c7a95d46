#pragma once
// Wind from circling flight. While an aircraft circles at a steady airspeed in a
// steady wind, its ground-velocity vectors lie on a circle whose centre is the wind
// vector and whose radius is the airspeed. One recent sample is kept per heading
// sector of 22.5 degrees; once 13 sectors are filled, the centre is found as the
// least-squares intersection of the perpendicular bisectors of successive velocity
// chords and accepted only when it lies inside the box spanned by the samples'
// velocities (a centre outside it is a fit to noise, not a circle).
//
// Units: speeds in any one unit (the outputs take it); angles in radians.
#include "core/containers.h"
#include "core/temps.h"
#include "core/vectores.h"

// One ground-velocity sample and the bisector equation a1 Wx + a2 Wy = b it adds.
class TDatoPuntVel {
 public:
  vector2D velocidad;     // x = v cos(course), y = v sin(course)
  vector2D medio_cuerda;  // (velocity + previous velocity) / 2
  vector2D normal_cuerda; // perpendicular of (velocity - previous velocity): (d.y, -d.x)
  double a1 = 0.0;        // normal y
  double a2 = 0.0;        // minus normal x
  double b = 0.0;         // middle x * normal y - middle y * normal x
  int32_t sector = 0;     // 0..15
  TTemps tiempo;
};

class TEstimadorViento {
 public:
  // Samples older than this (seconds) are dropped.
  static constexpr double kEdadMaxima = 18000.0;
  // The fewest samples (sectors) that give an estimate.
  static constexpr int kMinimoMuestras = 13;

  TEstimadorViento() = default;
  TEstimadorViento(const TEstimadorViento&) = delete;
  TEstimadorViento& operator=(const TEstimadorViento&) = delete;

  // Adds the ground velocity of a fix (speed, course clockwise from north in
  // radians, time) and, when an estimate is accepted, writes the wind speed (unit of
  // the ground speed) and the direction the wind comes from (radians, in the
  // mathematical sense of the velocity vectors). Otherwise the outputs stay.
  // True when an estimate was written.
  bool Anyade_Muestra(double velocidad, double rumbo, double& viento_velocidad, double& viento_direccion,
                      const TTemps& tiempo);

  int Num_Muestras() const { return muestras_.Count(); }

 private:
  bool Estima(vector2D& viento) const;

  bool iniciado_ = false;
  vector2D anterior_;
  VectorP<TDatoPuntVel> muestras_{100, 100};
};
