#include "graphics/color_variable.h"

#include <algorithm>


namespace {

int Mezcla(int a, int b, double f) { return static_cast<int>(a + (b - a) * f + 0.5); }

}  // namespace

void TColorVariableParams::Rampa_Por_Defecto() {
  Pon_Pasos({{0.0, 0, TColorIG(40, 140, 60)},
             {0.2, 0, TColorIG(150, 200, 90)},
             {0.4, 0, TColorIG(235, 220, 130)},
             {0.6, 0, TColorIG(200, 140, 70)},
             {0.8, 0, TColorIG(140, 90, 60)},
             {1.0, 0, TColorIG(255, 255, 255)}});
}

void TColorVariableParams::Pon_Rango(double min, double max) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  min_ = min, max_ = max;
  for (Paso& p : pasos_) p.valor = min_ + (max_ - min_) * p.relativo;
}

void TColorVariableParams::Pon_Pasos(const std::vector<Paso>& pasos) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  pasos_ = pasos;
  Pon_Rango(min_, max_);
}

TColorIG TColorVariableParams::Color_Valor(double value) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  TColorIG out;
  Color_Valor_SinBloqueo(out, value);
  return out;
}

void TColorVariableParams::Color_Valor_SinBloqueo(TColorIG& out, double value) const {
  if (pasos_.size() < 2) {
    out = TColorIG();
    return;
  }
  if (value <= pasos_.front().valor) {
    out = pasos_.front().color;
    return;
  }
  const auto upper = std::find_if(pasos_.begin(), pasos_.end(), [value](const Paso& p) { return p.valor >= value; });
  if (upper == pasos_.end()) {
    out = pasos_.back().color;
    return;
  }
  const Paso& hi = *upper;
  const Paso& lo = *(upper - 1);
  const double f = hi.valor > lo.valor ? (value - lo.valor) / (hi.valor - lo.valor) : 1.0;
  out = TColorIG(Mezcla(lo.color.red(), hi.color.red(), f), Mezcla(lo.color.green(), hi.color.green(), f),
                 Mezcla(lo.color.blue(), hi.color.blue(), f));
}

TColorVariableHipsometrico::TColorVariableHipsometrico() {
  Pon_Rango(0, 3000);
  Rampa_Por_Defecto();
}

TColorVariableHipsometrico& ColorHipsometrico() {
  static TColorVariableHipsometrico ramp;
  return ramp;
}
