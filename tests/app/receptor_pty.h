#pragma once
// The own receiver (source 0) of a viewer on a pseudo-terminal, read by its
// real-time thread through the NMEA protocol at the device's pace (real time:
// the protocol's read time-outs are).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/protocolos.h"
#include "platform/clock.h"
#include "platform/ui_queue.h"
#include "tests/live/thread_tiempo_real_util.h"

class TThreadTiempoReal;
class TVisor_Tarvolin_Comun;

namespace visortest {

struct ReceptorPty {
  platform::ScopedClock sistema{platform::SystemClock()};
  trtest::Pty pty;
  std::vector<std::string> guardados;
  TProtocoloNMEA nmea;
  std::shared_ptr<platform::UiQueue> cola = std::make_shared<platform::UiQueue>();
  TThreadTiempoReal* hilo = nullptr;
  int64_t base = 0;  // the receiver's first second, ms since 1970
  int s = 0;         // seconds sent

  ReceptorPty();
  ~ReceptorPty();
  // Starts source 0 of `v` on the pseudo-terminal and sends seconds at 48.1 N
  // 11.5 E and `altitud` until the source receives.
  void Arranca(TVisor_Tarvolin_Comun& v, float altitud);
};

}  // namespace visortest
