#include "tracks/estimador_viento.h"

#include <algorithm>
#include <cmath>

bool TEstimadorViento::Anyade_Muestra(double velocidad, double rumbo, double& viento_velocidad,
                                      double& viento_direccion, const TTemps& tiempo) {
  const vector2D v(velocidad * std::cos(rumbo), velocidad * std::sin(rumbo));
  if (muestras_.Count() == 0 && !iniciado_) {
    anterior_ = v;
    iniciado_ = true;
    return false;
  }
  double h = std::fmod(rumbo, 2 * kPi);
  if (h < 0) h += 2 * kPi;
  const int sector = std::min(15, static_cast<int>(h * 180.0 / kPi / 22.5));
  for (int i = muestras_.Count() - 1; i >= 0; --i) {
    const TDatoPuntVel& m = muestras_[i];
    if (m.sector == sector || SecondsBetween(tiempo, m.tiempo).value > kEdadMaxima) muestras_.Delete(i);
  }
  auto* m = new TDatoPuntVel;
  m->velocidad = v;
  m->sector = sector;
  m->tiempo = tiempo;
  m->medio_cuerda = vector2D((v.x + anterior_.x) * 0.5, (v.y + anterior_.y) * 0.5);
  const vector2D d(v.x - anterior_.x, v.y - anterior_.y);
  m->normal_cuerda = vector2D(d.y, -d.x);
  m->a1 = m->normal_cuerda.y;
  m->a2 = -m->normal_cuerda.x;
  m->b = m->medio_cuerda.x * m->normal_cuerda.y - m->medio_cuerda.y * m->normal_cuerda.x;
  muestras_.Insert(m);
  anterior_ = v;

  vector2D w;
  if (!Estima(w)) return false;
  viento_velocidad = std::sqrt(w.x * w.x + w.y * w.y);
  viento_direccion = std::atan2(w.y, w.x) + kPi;
  return true;
}

// W = (A^T A)^-1 A^T b over the sample rows, then the plausibility box.
bool TEstimadorViento::Estima(vector2D& viento) const {
  const int n = muestras_.Count();
  if (n < kMinimoMuestras) return false;
  double s11 = 0, s12 = 0, s22 = 0, t1 = 0, t2 = 0;
  double xmin = muestras_[0].velocidad.x, xmax = xmin, ymin = muestras_[0].velocidad.y, ymax = ymin;
  for (int i = 0; i < n; ++i) {
    const TDatoPuntVel& m = muestras_[i];
    s11 += m.a1 * m.a1;
    s12 += m.a1 * m.a2;
    s22 += m.a2 * m.a2;
    t1 += m.a1 * m.b;
    t2 += m.a2 * m.b;
    xmin = std::min(xmin, m.velocidad.x);
    xmax = std::max(xmax, m.velocidad.x);
    ymin = std::min(ymin, m.velocidad.y);
    ymax = std::max(ymax, m.velocidad.y);
  }
  const double det = s11 * s22 - s12 * s12;
  if (std::fabs(det) < 1e-12) return false;
  const vector2D w((s22 * t1 - s12 * t2) / det, (s11 * t2 - s12 * t1) / det);
  if (!(xmin < w.x && w.x < xmax && ymin < w.y && w.y < ymax)) return false;
  viento = w;
  return true;
}
