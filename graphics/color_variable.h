#pragma once
// Colour ramps: colours at steps placed over a value range, interpolated
// between the steps. The hypsometric ramp that colours elevation tiles is one
// global object with its own lock: the raster layer edits it under the lock,
// and the elevation filter holds the lock for a whole tile.
#include <mutex>
#include <vector>

#include "core/color.h"

class TColorVariableParams {
 public:
  // A step: its place from 0 to 1 in the range, and its value once placed.
  struct Paso {
    double relativo = 0;
    double valor = 0;
    TColorIG color;
  };

  TColorVariableParams() = default;
  virtual ~TColorVariableParams() = default;

  // The default steps of a relief: green lowlands, yellow, ochre and brown
  // heights, white summits.
  void Rampa_Por_Defecto();
  // Places the steps over [min, max].
  void Pon_Rango(double min, double max);
  // Replaces the steps (places from 0 to 1, ascending) and places them over the
  // current range.
  void Pon_Pasos(const std::vector<Paso>& pasos);
  // The colour at a value, taking the lock: the nearest step's colour outside
  // the range, interpolated inside; 0 with fewer than two steps.
  TColorIG Color_Valor(double value);
  // The same for a caller that holds the lock.
  void Color_Valor_SinBloqueo(TColorIG& out, double value) const;

  std::recursive_mutex& Bloqueo() { return lock_; }
  int Num_Pasos() const { return static_cast<int>(pasos_.size()); }

 private:
  std::vector<Paso> pasos_;
  double min_ = 0, max_ = 1;
  std::recursive_mutex lock_;
};

// The hypsometric ramp: the default steps over 0 to 3000 m.
class TColorVariableHipsometrico : public TColorVariableParams {
 public:
  TColorVariableHipsometrico();
};

// The global hypsometric ramp, made on first use.
TColorVariableHipsometrico& ColorHipsometrico();
