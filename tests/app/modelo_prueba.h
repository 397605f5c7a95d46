#pragma once
// The data model as the tests of this layer use it: it counts the refreshes
// asked of the viewer and reports the free memory the test sets.
#include <cstdint>

#include "app/datos_tarvolin.h"
#include "services/config.h"
#include "tests/elements/elements_util.h"
#include "tests/geodesy/proyecciones_util.h"

class ModeloPrueba : public TDatos_Tarvolin {
 public:
  void Actualiza(int, TElementoGPS*) override { ++actualizaciones; }
  void Redibuja(void*, int) override {}
  int actualizaciones = 0;
  uint64_t memoria = 0;

 protected:
  bool Memoria_Libre(uint64_t& bytes) override {
    bytes = memoria;
    return true;
  }
};

// What a model test starts from: the projection list, the datums and test
// language, several waypoint files at once, WGS 84 as the datum.
inline void Prepara_Modelo() {
  geotest::CargaProyecciones();
  elemtest::CargaEntorno();
  Config().Multiples_WaypointFiles.Set(true);
  Config().Datum.Set(0);
}
