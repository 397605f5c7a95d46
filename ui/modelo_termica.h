#pragma once
// TModeloTermica: the sector model of the thermal-centring panel. The circle
// the aircraft flies is split into 16 sectors of 22.5 degrees; each keeps the
// vertical speed measured when the aircraft last passed it. Sectors not passed
// within the last full turn take the newest value, so a fresh circle fills at
// once (in either sense of circling). A change of turn direction, or six
// refreshes in a row without one, clears the ring; until then the kept
// direction places the aircraft on its circle.
//
// Threading: the UI thread only.
#include <array>

struct TDatoSectorCirculo {
  double valor = 0.0;   // the vertical speed recorded there
  double angulo = 0.0;  // circle angle (radians) at which it was recorded
  double marca = 0.0;   // accumulated turn at which it counts as visited
};

class TModeloTermica {
 public:
  static constexpr int kSectores = 16;
  // Refreshes without a turn direction tolerated before the ring is cleared.
  static constexpr int kRefrescosSinGiro = 5;

  // One refresh: `rumbo` the heading (radians from north, clockwise),
  // `sentido` the turn direction (-1 right, +1 left, 0 none), `vario` the
  // vertical speed.
  void Paso(double rumbo, int sentido, double vario);

  const std::array<TDatoSectorCirculo, kSectores>& Sectores() const { return sectores_; }
  double Angulo_Circulo() const { return angulo_; }
  double Giro_Acumulado() const { return giro_; }
  int Sentido() const { return sentido_; }
  // The strongest and weakest climb and where they were recorded; the angles
  // are -1 until the first circling refresh.
  double Maximo() const { return maximo_; }
  double Minimo() const { return minimo_; }
  double Angulo_Maximo() const { return angulo_maximo_; }
  double Angulo_Minimo() const { return angulo_minimo_; }

 private:
  void Reinicia_Sectores();
  void Busca_Extremos();

  std::array<TDatoSectorCirculo, kSectores> sectores_{};
  double angulo_ = 0.0;  // where the aircraft is on its circle (maths angle, [0, 2 pi))
  double giro_ = 0.0;    // sum of the angle steps, never reset
  double maximo_ = 0.0, minimo_ = 0.0;
  double angulo_maximo_ = -1.0, angulo_minimo_ = -1.0;
  int sentido_ = 0;
  int sin_giro_ = 0;  // consecutive refreshes without a direction
};
