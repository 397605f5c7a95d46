/*
 * Runs a viewer's source 0 against a pseudo-terminal and feeds it NMEA seconds until its thread
 * reports that it is receiving. The constructor saves the serial device patterns, Arranca replaces
 * them and the destructor restores them.
 */
#include "tests/app/receptor_pty.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

#include "app/visor_base.h"
#include "live/thread_tiempo_real.h"
#include "platform/evento_gps.h"
#include "platform/serial.h"
#include "tests/common/wait.h"

namespace visortest {

ReceptorPty::ReceptorPty() : guardados(platform::SerialDevicePatterns()) {}

ReceptorPty::~ReceptorPty() { platform::SetSerialDevicePatterns(guardados); }

void ReceptorPty::Arranca(TVisor_Tarvolin_Comun& v, float altitud) {
  ASSERT_GE(pty.master, 0);
  platform::SetSerialDevicePatterns({pty.ruta});
  TConfigPuerto config;
  config.puerto = 0;
  // Opened before the source starts, whose events are addressed to window 1.
  cola->OpenWindow(1);
  v.Flota.Arranca_Fuente(std::make_unique<TThreadTiempoReal>(0, &v.Flota, config, &nmea),
                         std::make_shared<TEventoGPShWin>(cola, 1));
  // Thirty seconds back, cut to a whole second: 1700000012345 gives 1699999982000.
  base = (platform::NowUtcMillis() / 1000 - 30) * 1000;
  hilo = v.Flota.Hilo(0);
  ASSERT_NE(hilo, nullptr);
  // Seconds until the source listens (the connection wait drops what came before).
  ASSERT_TRUE(testenv::WaitUntil([&] {
    // Each attempt sends a new second, so s ends as the next one to send.
    const std::string t = trtest::Segundo_NMEA(base + 1000 * s++, 48.1, 11.5, altitud, true);
    if (::write(pty.master, t.data(), t.size()) < 0) return false;
    return testenv::WaitUntil([&] { return hilo->Actual().status == kEstadoRecibiendo; },
                              std::chrono::milliseconds(100));
  }));
}

}  // namespace visortest
