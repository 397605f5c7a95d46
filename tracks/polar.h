#pragma once
// Glider polars: the sink rate of a glider against its airspeed, read from the
// polar files of the "polars" folders. A polar file is WinPilot's text: lines
// starting with '*' are comments and blank lines are skipped; the first other
// line holds the dry gross mass (kg), the most water ballast (litres), three
// pairs of airspeed (km/h) and sink rate (m/s, negative) and optionally the
// wing area (m2). Lines after it (another program's flap settings) are not read.
// The sink rate between and beyond the three points is the parabola through them.
#include <string>
#include <vector>

#include "core/dstring.h"

class TPolar {
 public:
  // Reads a polar file; on failure `error` says why and the polar is unchanged.
  bool Carga(const char* fichero, DString& error);

  double Masa() const { return masa_; }
  double Lastre() const { return lastre_; }
  double Superficie() const { return superficie_; }  // 0 when the file gives none
  // The i-th measured point (0..2): airspeed in m/s and sink rate in m/s.
  double Velocidad(int i) const { return velocidad_[i]; }
  double Descenso_Medido(int i) const { return descenso_[i]; }
  // Sink rate (m/s, negative) at an airspeed in m/s.
  double Descenso(double velocidad) const { return (a_ * velocidad + b_) * velocidad + c_; }

  // The single current polar. Without `crea`, null when there is none; with it,
  // a missing polar is made from the file of setting `Default_Polar` and kept
  // only when that file reads.
  static TPolar* Polar_Actual(bool crea);
  // Loads the polar file of that name (found as Busca_Fichero finds it) as the
  // current polar; on failure the current polar stays and `error` says why.
  static bool Elige_Polar(const DString& nombre, DString& error);
  // The polar files offered: "*.pol" of the "polars" folder of the user
  // folder, then of the data folders; a name found earlier (compared without
  // case) hides the same name later.
  struct TFichero {
    DString nombre;
    std::string ruta;
  };
  static std::vector<TFichero> Ficheros();
  // The path of a polar file name among those, else empty.
  static std::string Busca_Fichero(const DString& nombre);
  // Forgets the current polar (tests and shutdown).
  static void Libera_Polar_Actual();

 private:
  double masa_ = 0, lastre_ = 0, superficie_ = 0;
  double velocidad_[3] = {}, descenso_[3] = {};
  double a_ = 0, b_ = 0, c_ = 0;
};
