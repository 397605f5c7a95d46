#pragma once
// The scene of the editing tests: the coarse map open, the view on UTM zone
// 31 at 10 m a pixel with (500000, 4600000) at the screen point (240, 320).
#include <cmath>

#include "tests/app/visor_prueba.h"

namespace visortest {

class EscenaEdicion : public PruebaVisor {
 protected:
  void Abre_Escena(VisorPrueba& v) {
    v.Indice_Mapas = Indice();
    ASSERT_NE(v.Abre_Mapa(grueso_.c_str(), 0, false, true), nullptr);
    v.Coloca(Utm(500000, kNorte), 0.1);
  }
  // The screen point of a UTM position, as the scene places it.
  static PointI Punto(double este, double norte) {
    return PointI(static_cast<int>(std::lround(240 + (este - 500000) / 10)),
                  static_cast<int>(std::lround(320 - (norte - kNorte) / 10)));
  }
};

}  // namespace visortest
