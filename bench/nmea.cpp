// Receiver sentences per second: the bytes of a capture file through the links'
// stream reader into the current fix, as the real-time reading takes them. The reference
// (gpsdecode on the same bytes) is timed by bench/nmea_gpsdecode.sh, which runs this
// program and prints the ratio; before timing it compares each capture's fixes,
// which this program prints with --fixes (time of day in ms, latitude,
// longitude), with gpsdecode's.
#include <benchmark/benchmark.h>

#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "devices/datos_gps_actual.h"
#include "devices/lector_nmea.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "services/config.h"
#include "services/config_puertos.h"

namespace {

std::string g_bytes;

// The bytes through the links' stream reader, as the real-time read takes them from
// a port (in chunks of a read's size).
void BM_NMEA_Fijos(benchmark::State& state) {
  TConfigPuerto config;
  TDatosGPSActual fix;
  TLectorNMEA lector;
  constexpr size_t kTrozo = 100;
  int64_t fijos = 0, lineas = 0;
  const int limite = Config().Num_Mensajes_NMEA_Error.Value();
  for (auto _ : state) {
    for (size_t i = 0; i < g_bytes.size(); i += kTrozo) {
      lector.Anyade(g_bytes.data() + i, std::min(kTrozo, g_bytes.size() - i));
      for (int r; (r = lector.Siguiente(fix, config, limite, [&](const std::string&, int) { ++lineas; })) >= 0;)
        fijos += r;
    }
  }
  benchmark::DoNotOptimize(fijos);
  state.SetItemsProcessed(lineas);
}
BENCHMARK(BM_NMEA_Fijos)->Unit(benchmark::kMillisecond);

// A pseudo-terminal pair with the protocol's link on its slave.
struct Pty {
  int master = -1, slave = -1;
  TPuertoCom puerto;
  Pty() {
    char nombre[256];
    if (::openpty(&master, &slave, nombre, nullptr, nullptr) != 0 || !puerto.Open_Device(nombre, 4800, false))
      std::abort();
  }
  ~Pty() {
    puerto.Cierra_Puerto();
    ::close(master);
    ::close(slave);
  }
  void Escribe(const char* d, size_t n) const {
    for (size_t hecho = 0; hecho < n;) {
      const ssize_t k = ::write(master, d + hecho, n - hecho);
      if (k <= 0) std::abort();
      hecho += static_cast<size_t>(k);
    }
  }
};

// Bytes to fixes through a pseudo-terminal: the captures written as fast as the
// terminal takes them, read by the NMEA protocol's real-time read.
void BM_NMEA_Pty(benchmark::State& state) {
  TProtocoloNMEA nmea;
  Config().Comm_NNEA_Timeout.Set(200);
  int64_t lineas = 0;
  for (auto _ : state) {
    Pty pty;
    std::atomic<bool> escrito{false};
    std::thread dispositivo([&] {
      pty.Escribe(g_bytes.data(), g_bytes.size());
      escrito = true;
    });
    LoteDatosGPSActual lote;
    TErrorPr error;
    // The protocol's read loop: lines through the link's reader, waiting on the port
    // when none is complete; it ends once the device has written everything and
    // nothing more comes.
    size_t consumidos = 0;
    const auto cuenta = [&](const std::string& l, int) { consumidos += l.size(); };
    TLectorNMEA& lector = pty.puerto.lector_nmea;
    for (;;) {
      TDatosGPSActual& fix = lote.Actual();
      if (lector.Siguiente(fix, pty.puerto.config, 50, cuenta) >= 0) continue;
      const bool fin = escrito;
      if (fin && consumidos + static_cast<size_t>(lector.Pendientes()) >= g_bytes.size()) break;
      if (nmea.Espera_Linea_NMEA(pty.puerto, true, fix.reception_mark, error) < 0 && fin) break;
    }
    lector.Vacia();
    dispositivo.join();
    lineas += static_cast<int64_t>(std::count(g_bytes.begin(), g_bytes.end(), '\n'));
  }
  state.SetItemsProcessed(lineas);
}
BENCHMARK(BM_NMEA_Pty)->Unit(benchmark::kMillisecond)->UseRealTime();

// From the last byte of a GGA on the line to the fix being there for its reader:
// the median and the 99th percentile over 2,000 sentences.
void BM_NMEA_Latencia(benchmark::State& state) {
  TProtocoloNMEA nmea;
  Config().Comm_NNEA_Timeout.Set(2000);
  const std::string gga = "$GPGGA,093802,5213.1439,N,02100.6511,E,1,10,0.9,137.2,M,36.2,M,,*40\r\n";
  std::vector<double> us;
  for (auto _ : state) {
    Pty pty;
    LoteDatosGPSActual lote;
    TCancelacion cancel{0};
    TErrorPr error;
    us.clear();
    for (int i = 0; i < 2000; ++i) {
      std::atomic<int64_t> escrito{0};
      std::thread dispositivo([&] {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        escrito = std::chrono::steady_clock::now().time_since_epoch().count();
        pty.Escribe(gga.data(), gga.size());
      });
      const int r = nmea.Pregunta_Datos_Actual(lote, pty.puerto, cancel, 0, error);
      const int64_t visto = std::chrono::steady_clock::now().time_since_epoch().count();
      dispositivo.join();
      if (r != 1) std::abort();
      us.push_back(static_cast<double>(visto - escrito) / 1000.0);
    }
  }
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[us.size() * 99 / 100];
}
BENCHMARK(BM_NMEA_Latencia)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A decoded fix: its time of day in milliseconds and its position.
struct Fijo {
  long ms = -1;
  double lat = 0, lon = 0;
};

// Our fixes of the capture bytes: each complete cycle's valid fix (the last one at
// the end of the bytes), one per time of day in a row (a receiver that repeats a
// sentence makes two cycles of one time).
std::vector<Fijo> Nuestros_Fijos() {
  TConfigPuerto config;
  TDatosGPSActual fix;
  TLectorNMEA lector;
  std::vector<Fijo> v;
  const int limite = Config().Num_Mensajes_NMEA_Error.Value();
  const auto toma = [&] {
    if (!fix.fix_valid || !fix.time_valid) return;
    const Fijo f{std::lround(((fix.time.hour * 60 + fix.time.minute) * 60 + fix.time.seconds) * 1000.0),
                 fix.position.lat, fix.position.lon};
    if (!v.empty() && v.back().ms == f.ms) v.back() = f;
    else v.push_back(f);
  };
  lector.Anyade(g_bytes.data(), g_bytes.size());
  for (int r; (r = lector.Siguiente(fix, config, limite)) >= 0;)
    if (r == 1) toma();
  if (lector.Cierra_Ciclo()) toma();
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  const char* fichero = argc > 1 && argv[1][0] != '-' ? argv[1] : std::getenv("TARVOLIN_BENCH_NMEA");
  if (fichero == nullptr) {
    std::fprintf(stderr, "usage: bench_nmea FILE [--fixes] (the NMEA captures concatenated; see nmea_gpsdecode.sh)\n");
    return 2;
  }
  std::ifstream f(fichero, std::ios::binary);
  g_bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  if (argc > 1 && argv[1][0] != '-') {
    --argc;
    ++argv;
  }
  // Log lines of refused sentences would time the log, not the parser.
  Config();
  if (argc > 1 && std::strcmp(argv[1], "--fixes") == 0) {
    for (const Fijo& fijo : Nuestros_Fijos()) std::printf("%ld %.9f %.9f\n", fijo.ms, fijo.lat, fijo.lon);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
