// One request "F|0" and its reply "G|hello world!" over the user's message
// queues, as another program sees it: the interface for other programs (reader
// thread, UI queue, checks, reply) against a plain echo thread doing the same
// queue work with nothing in between. Each iteration is one round trip; the
// median round trip is printed as a counter. The rate bound is lifted here:
// at its default it would pace a sender past the first burst, which measures
// the bound and not the path. Every reply of both sides is checked to be
// "G|hello world!".
#include <fcntl.h>
#include <mqueue.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/datos_tarvolin.h"
#include "app/interfaz_programas.h"
#include "bench/ratio_report.h"
#include "platform/ui_queue.h"

namespace {

class Modelo : public TDatos_Tarvolin {
 public:
  void Actualiza(int, TElementoGPS*) override {}
  void Redibuja(void*, int) override {}
};

constexpr platform::WinHandle kVentana = 1;
constexpr uint32_t kFin = 1;

// Round trips through tx/rx, timed one by one; the median in microseconds.
// Every reply must be the expected one, on both sides.
void RoundTrips(benchmark::State& state, mqd_t tx, mqd_t rx) {
  static constexpr char kEsperada[] = "G|hello world!";
  std::vector<double> us;
  char reply[1024];
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    if (mq_send(tx, "F|0", 3, 0) != 0 || mq_receive(rx, reply, sizeof reply, nullptr) <= 0) {
      state.SkipWithError("queue failed");
      break;
    }
    if (std::memcmp(reply, kEsperada, sizeof kEsperada - 1) != 0) {
      state.SkipWithError("the reply is not \"G|hello world!\"");
      break;
    }
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  if (us.empty()) return;
  std::nth_element(us.begin(), us.begin() + static_cast<long>(us.size() / 2), us.end());
  state.counters["median_us"] = us[us.size() / 2];
}

void BM_ApiRoundTrip(benchmark::State& state) {
  Modelo modelo;
  platform::UiQueue cola;
  cola.OpenWindow(kVentana);
  TInterfazProgramas api(modelo, TServiciosPeticiones{}, platform::ReadBounds{1000000000, 1000000, 4});
  const std::string base = "/tarvo-bench-" + std::to_string(getpid());
  DString error;
  if (!api.Abre(base, error) || !api.Atiende(cola, kVentana, error)) {
    state.SkipWithError(error.Text());
    return;
  }
  std::thread ui([&] {
    platform::Message m;
    for (;;) {
      cola.Wait(platform::UiQueue::kInfinite, nullptr);
      while (cola.TakePosted(m)) {
        if (m.code == kFin) return;
        api.Procesa_Peticion(m);
      }
    }
  });
  const mqd_t tx = mq_open(TInterfazProgramas::Nombre_Peticiones(base).c_str(), O_WRONLY);
  const mqd_t rx = mq_open(TInterfazProgramas::Nombre_Respuestas(base).c_str(), O_RDONLY);
  RoundTrips(state, tx, rx);
  mq_close(tx);
  mq_close(rx);
  cola.Post(kVentana, kFin, 0, 0);
  ui.join();
}

// The reference: a thread that answers each request on plain queues.
void BM_PlainEcho(benchmark::State& state) {
  const std::string tx_name = "/tarvo-bench-echo-tx-" + std::to_string(getpid());
  const std::string rx_name = "/tarvo-bench-echo-rx-" + std::to_string(getpid());
  mq_attr attr{};
  attr.mq_maxmsg = 10;
  attr.mq_msgsize = 1024;
  const mqd_t tx = mq_open(tx_name.c_str(), O_CREAT | O_RDWR, 0600, &attr);
  const mqd_t rx = mq_open(rx_name.c_str(), O_CREAT | O_RDWR, 0600, &attr);
  std::thread echo([&] {
    char request[1024];
    for (;;) {
      const ssize_t n = mq_receive(tx, request, sizeof request, nullptr);
      if (n <= 0 || request[0] == 'X') return;
      mq_send(rx, "G|hello world!", 14, 0);
    }
  });
  RoundTrips(state, tx, rx);
  mq_send(tx, "X", 1, 0);
  echo.join();
  mq_close(tx);
  mq_close(rx);
  mq_unlink(tx_name.c_str());
  mq_unlink(rx_name.c_str());
}

BENCHMARK(BM_ApiRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainEcho)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv, {{"BM_ApiRoundTrip/real_time", "BM_PlainEcho/real_time"}});
}
