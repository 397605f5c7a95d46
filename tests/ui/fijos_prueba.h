#pragma once
// The own mobile of a test data model after three fixes a second apart from
// t0, climbing 2 m a second from 1234 m at 42N 1.5E (the panels' tests).
#include <gtest/gtest.h>

#include "app/datos_tarvolin.h"
#include "devices/datos_gps_actual.h"
#include "services/config.h"
#include "tests/common/test_env.h"

namespace uitest {

inline void Tres_Fijos(TDatos_Tarvolin& modelo, double t0) {
  Config().GravarTrack_MovingMap.Set(false);
  Config().Vuelos_moving_map.Set(testenv::ScratchDir().c_str());
  for (int i = 0; i < 3; ++i) {
    TDatosGPSActual f;
    f.position.lat = 42.0 + i * 1e-4;
    f.position.lon = 1.5;
    f.altitude = static_cast<float>(1234 + 2 * i);
    f.time.FromSeconds(t0 + i);
    f.fix_valid = 1;
    f.status = kEstadoRecibiendo;
    f.satellites = 7;
    ASSERT_TRUE(modelo.Flota.Anyade_Punto(0, f));
  }
}

}  // namespace uitest
