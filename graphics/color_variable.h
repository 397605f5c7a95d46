#pragma once
// Colour ramps: a number turned into a colour by interpolating between ordered
// colour steps. A step is absolute (it keeps its own value) or relative (its
// value is placed by Pon_Rango between its absolute neighbours and the ends of
// the range).
//
// The hypsometric ramp that colours elevation models is one global object,
// read from "ipsometric_colors.dat" in the program folder or, when that cannot
// be read, built in. Every ramp has its own lock: the operations below take it
// for their whole run, except Color_Valor_Entero, whose caller (the elevation
// filter) holds it around a whole picture.
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/color.h"
#include "core/dstring.h"

// One step of a ramp.
struct TColorDeg {
  TColorIG color;
  double valor_absoluto = 0.0;  // the value when absolute
  double valor_situado = 0.0;   // the value when relative, placed by Pon_Rango
  bool absoluto = false;

  double Valor() const { return absoluto ? valor_absoluto : valor_situado; }
};

class TColorVariableParams {
 public:
  // The layout version of the ramp file.
  static constexpr int kVersionFichero = 1;

  // Starts with Rampa_Inicial; the range is 0 to 1 until Pon_Rango or a ramp
  // file sets it.
  TColorVariableParams();
  virtual ~TColorVariableParams() = default;
  TColorVariableParams(const TColorVariableParams&) = delete;
  TColorVariableParams& operator=(const TColorVariableParams&) = delete;

  // The ramp's own defaults: nothing here; the hypsometric ramp rebuilds itself.
  virtual void Pon_Por_Defecto() {}
  // Writes the ramp to its file; the plain ramp has none (false).
  virtual bool Guarda(DString& error);

  // Sets the range (the smaller value is the minimum) and places the relative
  // steps: the first at the minimum, the last at the maximum, those between
  // spread evenly towards the next absolute step; then the steps are sorted.
  void Pon_Rango(double a, double b);
  // The colour of a value: blended between the two steps around it (8-bit
  // fraction), the first step's colour below the ramp, the last step's at and
  // above it; black with fewer than two steps.
  TColorIG Color_Valor(double value);
  // The same in integers (step values truncated), without the lock: for a
  // caller that holds Bloqueo() around many calls.
  TColorIG Color_Valor_Entero(int value) const;

  // Built-in ramps; each replaces every step.
  // Blue, cyan, green, yellow, orange, red; all relative.
  void Rampa_Inicial();
  // Blue (relative), cyan and yellow (absolute, at 0), red (relative): below 0
  // blue to cyan, from 0 up yellow to red.
  void Rampa_Por_Defecto();
  // Altitudes in metres from -10000 (black) through the sea blues, the greens
  // of the lowlands, yellow, brown and white to cyan at 4000; all absolute.
  void Rampa_Hipsometrica();

  // Inserts a step in ascending order of value, before any step of equal value.
  void Inserta_Paso(const TColorDeg& paso);
  void Vacia_Pasos();

  // Reads a ramp file: every step is deleted first; the range and the placed
  // values are taken as stored. False with the reason in `error`.
  bool Lee_Rampa(const char* ruta, DString& error);
  // Writes the ramp in the file layout; false with the reason in `error`.
  bool Escribe_Rampa(const char* ruta, DString& error);

  std::recursive_mutex& Bloqueo() { return lock_; }
  // Copies, taken under the lock.
  std::vector<TColorDeg> Pasos();
  double Minimo();
  double Maximo();

 private:
  void Ordena(int lo, int hi);

  std::vector<TColorDeg> pasos_;
  double minimo_ = 0.0, maximo_ = 1.0;
  std::recursive_mutex lock_;
};

// The hypsometric ramp: read from its file in the program folder, else
// Rampa_Hipsometrica over 0 to 4000 m.
class TColorVariableHipsometrico : public TColorVariableParams {
 public:
  static constexpr const char* kFichero = "ipsometric_colors.dat";

  TColorVariableHipsometrico();
  // Rampa_Hipsometrica, then the range 0 to 4000.
  void Pon_Por_Defecto() override;
  // Writes the ramp file into the user's program folder.
  bool Guarda(DString& error) override;
};

// The global hypsometric ramp, made on first use and kept until exit.
TColorVariableHipsometrico& ColorHipsometrico();
