// Flight downloads from the scripted MLR logger and Aircotec instrument (the
// encoder of the device tests) on a pseudo-terminal paced at 115200 baud, each
// against the line itself: a reader that only drains the same paced bytes. The
// ratio (line time / download time) must stay at 1/1.2 or above. Beside them the
// decoding of the same 50,000 points in memory, whose rate is printed against
// what the line can carry (line_ceiling_per_s).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "bench/datum_list.h"
#include "bench/ratio_report.h"
#include "devices/aircotec_lineas.h"
#include "devices/mlr_paquetes.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "tests/devices/codificador_instrumentos.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

namespace {

// Used by the three flight builders, by the count the scripted logger answers and by the checks
// after each run, so it has to remain one constant: a count differing between them would end in
// "points missing".
constexpr int kPuntos = 50000;
// Ten bits travel for each byte (start, eight data, stop), so 115200 baud carries 11520 bytes a
// second.
constexpr double kBytesPorSegundo = 115200.0 / 10.0;

std::string Vuelo_MLR() {
  std::vector<devtest::PuntoMLR> p;
  for (int i = 0; i < kPuntos; ++i)
    p.push_back({1000000000u + static_cast<uint32_t>(i), 46.0 + i * 1e-5, 7.0 + i * 1e-5, 15000 + i % 500, 0});
  return devtest::TransferenciaTrackMLR(p, 30);
}

// Only latitude, longitude and altitude are passed for a position, so the header is the one place
// where a time is given.
std::string Vuelo_PWC() {
  std::string s = devtest::CabeceraPWC("@tn", "V12", 77, 23, 8, 1, 12, 30, 0, 0, kPuntos);
  for (int i = 0; i < kPuntos; ++i) s += devtest::PosicionPWC(45.0 + i * 1e-5, 6.0, 900 + i % 700);
  return s;
}

// Unlike the PWC flight, this one needs a closing record after its positions.
std::string Vuelo_TNCOM() {
  std::string s = devtest::CabeceraTNCOM(0x1234, "V7", 9, 24, 7, 15, 10, 0, 23, 59, 0, "PLACE", 3000, 35, 42);
  for (int i = 0; i < kPuntos; ++i)
    s += devtest::PosicionTNCOM(46.5 + i * 1e-5, 7.25, 1500 + i % 700, 1.5, 40.0, 0x50);
  return s + devtest::FinTNCOM();
}

// The device side of a pseudo-terminal: waits for a line starting with `orden`
// (none: starts at once), answers the track-point query on the way, then sends
// `bytes` paced at the line rate.
class Instrumento {
 public:
  // The thread starts last because Corre uses maestro_, orden_ and bytes_ straight away. openpty
  // fills nombre with the path of the slave side, which is what the benchmark opens as its serial
  // port.
  Instrumento(std::string bytes, std::string orden) : bytes_(std::move(bytes)), orden_(std::move(orden)) {
    char nombre[256];
    if (::openpty(&maestro_, &esclavo_, nombre, nullptr, nullptr) != 0) std::abort();
    ruta_ = nombre;
    hilo_ = std::thread([this] { Corre(); });
  }
  // The order matters: fin_ lets the loops of Corre and Escribe end, join waits for them, and only
  // then are the descriptors closed, as the thread uses maestro_ until it returns.
  ~Instrumento() {
    fin_ = true;
    hilo_.join();
    ::close(maestro_);
    ::close(esclavo_);
  }
  const std::string& Ruta() const { return ruta_; }

 private:
  void Corre() {
    std::string entrada;
    // With an empty order this loop is skipped and sending begins at once. The 50 ms limit of poll
    // makes a silent host no obstacle to noticing fin_.
    while (!orden_.empty() && !fin_) {
      pollfd p{maestro_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char b[256];
      const ssize_t n = ::read(maestro_, b, sizeof b);
      if (n <= 0) return;
      // A command may arrive split over several reads, so the text is accumulated and searched as
      // a whole.
      entrada.append(b, static_cast<size_t>(n));
      if (entrada.find("$PMLR,58,00,") != std::string::npos) {
        Escribe("$PMLR,NUMTRACKPOINTS," + std::to_string(kPuntos) + "*00\r\n");
        // Without this the same query would be found again at the next read and answered twice.
        // The order is then looked for only in what arrives afterwards.
        entrada.clear();
      }
      if (entrada.find(orden_) != std::string::npos) {
        // The receiver switches its rate after the host has.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        break;
      }
    }
    // 10 ms slices on an absolute schedule: the line's rate, no drift.
    const size_t trozo = static_cast<size_t>(kBytesPorSegundo / 100.0);
    auto siguiente = std::chrono::steady_clock::now();
    for (size_t i = 0; i < bytes_.size() && !fin_; i += trozo) {
      Escribe(bytes_.substr(i, trozo));
      // The deadline advances from the previous deadline, not from the present time. A slice that
      // was written late is followed by a shorter sleep, or none, until the schedule is caught up.
      siguiente += std::chrono::milliseconds(10);
      std::this_thread::sleep_until(siguiente);
    }
  }
  // A write may take only part of the text, so i advances by what was accepted and the rest is
  // offered again. A write that takes nothing is retried after 1 ms, until fin_ is set.
  void Escribe(const std::string& s) {
    for (size_t i = 0; i < s.size() && !fin_;) {
      const ssize_t n = ::write(maestro_, s.data() + i, s.size() - i);
      if (n > 0) i += static_cast<size_t>(n);
      else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::string bytes_, orden_, ruta_;
  int maestro_ = -1, esclavo_ = -1;
  // Atomic because the destructor sets it from the benchmark's thread while Corre and Escribe read
  // it in theirs.
  std::atomic<bool> fin_{false};
  std::thread hilo_;
};

// These values are the benchmark arguments and so become part of the registered names
// (BM_Descarga/0 is the MLR one). Reordering them would change which device each pair in main
// stands for.
enum Dispositivo { kMLR, kPWC, kTNCOM };

std::string Bytes_De(int d) { return d == kMLR ? Vuelo_MLR() : d == kPWC ? Vuelo_PWC() : Vuelo_TNCOM(); }

// Each pass gets a new instrument and port, built with the clock stopped. Only the MLR logger
// waits for an order; the other two begin sending when constructed, so their first bytes can
// already be queued when timing resumes.
void BM_Descarga(benchmark::State& state) {
  const int d = static_cast<int>(state.range(0));
  const std::string bytes = Bytes_De(d);
  for (auto _ : state) {
    state.PauseTiming();
    Instrumento instrumento(bytes, d == kMLR ? "$PMLR,24,02," : "");
    TPuertoCom puerto;
    if (!puerto.Open_Device(instrumento.Ruta().c_str(), 4800, false)) std::abort();
    puerto.baudios_config = 115200;
    TProtocolo_Tracklogger logger;
    TProtocoloTOP_Rapido pwc;
    TProtocoloTOP tncom;
    // The cast gives the outer conditional a common type, TProtocolo*, to which the other branch
    // converts.
    TProtocolo* p = d == kMLR ? static_cast<TProtocolo*>(&logger) : d == kPWC ? &pwc : &tncom;
    state.ResumeTiming();
    TCancelacion cancel{0};
    VectorI<TVolGPS> tracks(1, 1, true);
    try {
      p->Descarga_Tracks(nullptr, tracks, puerto, cancel);
    } catch (const TErrorPr& e) {
      state.SkipWithError((std::string(e.message.Text()) + " " + e.detail.Text()).c_str());
    }
    // The count is tested first so that At(0) isn't reached when the download brought no track.
    if (tracks.Count() != 1 || tracks.At(0)->Num_Puntos() != kPuntos) state.SkipWithError("points missing");
  }
  // Seconds the flight needs at the nominal 11520 bytes a second, calculated and not measured.
  state.counters["line_s"] = static_cast<double>(bytes.size()) / kBytesPorSegundo;
}

// The reference: the same paced bytes drained as they come.
void BM_Linea(benchmark::State& state) {
  const int d = static_cast<int>(state.range(0));
  const std::string bytes = Bytes_De(d);
  for (auto _ : state) {
    state.PauseTiming();
    // The order is empty even for the MLR bytes, so this reference contains neither the query and
    // order exchange nor the 300 ms pause that the MLR download goes through.
    Instrumento instrumento(bytes, "");
    TPuertoCom puerto;
    if (!puerto.Open_Device(instrumento.Ruta().c_str(), 4800, false)) std::abort();
    state.ResumeTiming();
    size_t leidos = 0;
    char buf[4096];
    while (leidos < bytes.size()) {
      const int n = puerto.ReadAvailable(3000, buf, sizeof buf, false);
      // A read that brings nothing ends the loop instead of waiting forever; the comparison below
      // then reports the shortfall.
      if (n <= 0) break;
      leidos += static_cast<size_t>(n);
    }
    if (leidos != bytes.size()) state.SkipWithError("bytes missing");
  }
}
// Iterations(1) limits each case to a single transfer, which lasts as long as the paced line. It
// also adds "/iterations:1" to the name, which the pairs in main must spell out.
BENCHMARK(BM_Descarga)->Arg(kMLR)->Arg(kPWC)->Arg(kTNCOM)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_Linea)->Arg(kMLR)->Arg(kPWC)->Arg(kTNCOM)->Iterations(1)->Unit(benchmark::kSecond);

// Bytes in memory as the packet source.
class Memoria : public TFuenteMLR {
 public:
  // Only a reference is kept, so the string has to outlive the object.
  explicit Memoria(const std::string& b) : b_(b) {}
  int Lee(uint8_t* d, int n) override {
    // Near the end fewer than n bytes are given, and 0 once all are consumed; the minimum keeps
    // memcpy inside the string.
    const size_t k = std::min(static_cast<size_t>(n), b_.size() - i_);
    std::memcpy(d, b_.data() + i_, k);
    i_ += k;
    return static_cast<int>(k);
  }
  // Reports cancellation once the bytes run out, as there is no user to cancel and nothing more
  // can arrive.
  bool Cancelado() const override { return i_ >= b_.size(); }

 private:
  const std::string& b_;
  size_t i_ = 0;
};

void BM_Decodifica_MLR(benchmark::State& state) {
  const std::string bytes = Vuelo_MLR();
  for (auto _ : state) {
    Memoria m(bytes);
    TVolGPS track(nullptr);
    TPaqueteMLR p;
    Espera_Inicio_MLR(m, 'T', p);
    // The end packet is what leaves this loop; every other packet may hold several points, each
    // read into a new TPuntVol that is handed to the track.
    for (;;) {
      Lee_Paquete_MLR(m, false, p);
      if (p.papel == TPaqueteMLR::kFin) break;
      for (int i = 0; i < p.datos.Count(); ++i) {
        auto* punto = new TPuntVol();
        Lee_Punto_MLR(*p.datos.At(i), *punto, false);
        track.Anyade_Punto(punto, false);
      }
    }
    if (track.Num_Puntos() != kPuntos) state.SkipWithError("points missing");
  }
  state.SetItemsProcessed(state.iterations() * kPuntos);
  // Points a second the line could deliver: 11520 divided by the average bytes a point. At 40
  // bytes a point, for instance, it would be 288. It is to be compared with the items per second
  // set above.
  state.counters["line_ceiling_per_s"] = kBytesPorSegundo * kPuntos / static_cast<double>(bytes.size());
}

void BM_Decodifica_PWC(benchmark::State& state) {
  const std::string bytes = Vuelo_PWC();
  for (auto _ : state) {
    TVolGPS track(nullptr);
    // Skips the header, which is the first line, so that a stands at the first position.
    size_t a = bytes.find('\n') + 1;
    double segundos = -1;
    while (a < bytes.size()) {
      // Every position must end in '\n', since the next one is taken to start at b + 1. After the
      // last, b + 1 equals the size and the loop ends; a missing newline would give npos, and b +
      // 1 would wrap to 0.
      const size_t b = bytes.find('\n', a);
      auto* punto = new TPuntVol();
      Lee_Posicion_PWC(bytes.substr(a, b - a), 1e9, segundos, *punto);
      track.Anyade_Punto(punto, false);
      a = b + 1;
    }
    if (track.Num_Puntos() != kPuntos) state.SkipWithError("points missing");
  }
  state.SetItemsProcessed(state.iterations() * kPuntos);
  state.counters["line_ceiling_per_s"] = kBytesPorSegundo * kPuntos / static_cast<double>(bytes.size());
}
BENCHMARK(BM_Decodifica_MLR)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decodifica_PWC)->Unit(benchmark::kMillisecond);

}  // namespace

// Texts and datums are loaded before any benchmark runs, and the program stops with 1 if they
// can't be.
int main(int argc, char** argv) {
  if (!bench::LoadTextsAndDatums()) return 1;
  // In each pair our benchmark comes first and its reference second.
  return bench::RunWithRatios(argc, argv,
                              {{"BM_Descarga/0/iterations:1", "BM_Linea/0/iterations:1"},
                               {"BM_Descarga/1/iterations:1", "BM_Linea/1/iterations:1"},
                               {"BM_Descarga/2/iterations:1", "BM_Linea/2/iterations:1"}});
}
