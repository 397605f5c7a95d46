// Digifly flight downloads: a 50,000-point flight from the scripted instrument
// paced at 115200 baud, against the time its bytes take on the line, and the same
// flight decoded in memory against that line time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/datum_list.h"
#include "bench/ratio_report.h"
#include "devices/graviter.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "tests/devices/digifly_sim.h"
#include "tracks/vol_gps.h"

namespace {

// Times TProtocoloGraviter and Decodifica_Vuelo_Graviter on one simulated flight, which Vuelo
// builds once and all three benchmarks share. The download goes through a TPuertoCom opened on the
// simulated instrument's path, while the decoder takes the same bytes from memory. The line
// benchmark moves no data: it reports a computed time, which main sets against both others.
constexpr int kBaudios = 115200;
constexpr int kPuntos = 50000;

const std::string& Vuelo() {
  static const std::string v = digisim::Vuelo(digisim::Muestras(kPuntos, 0));
  return v;
}

void BM_Digifly_Descarga(benchmark::State& state) {
  for (auto _ : state) {
    // Starting the instrument, opening the port and identifying the device stay off the clock.
    state.PauseTiming();
    digisim::Instrumento d(digisim::Linea_V("DIGIFLY RUNNER"), Vuelo(), "", kBaudios);
    TPuertoCom puerto;
    if (!puerto.Open_Device(d.Ruta().c_str(), kBaudios, false)) std::abort();
    TProtocoloGraviter digifly;
    TCancelacion cancel{0};
    DString id, a, b, c;
    digifly.Identifica(nullptr, id, puerto, nullptr, cancel, 0, a, b, c, 2);
    VectorI<TVolGPS> tracks(1, 1, true);
    state.ResumeTiming();
    try {
      digifly.Descarga_Tracks_Elegido(nullptr, tracks, puerto, cancel, 0, -1);
    } catch (const TErrorPr& e) {
      state.SkipWithError(e.message.Text());
    }
    state.PauseTiming();
    // The track count is tested first, so At(0) is not reached when no track arrived.
    if (tracks.Count() != 1 || tracks.At(0)->puntos.Count() != kPuntos) state.SkipWithError("points missing");
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(Vuelo().size() + 1);
}

// The reference: the time the answer's bytes take at the line rate (10 bits each).
void BM_Linea_115200(benchmark::State& state) {
  // At 10 bits a byte the line carries 11,520 bytes a second, so 1,152,000 bytes would take 100 s.
  for (auto _ : state) state.SetIterationTime(static_cast<double>(Vuelo().size() + 1) * 10.0 / kBaudios);
}

void BM_Digifly_Decodifica(benchmark::State& state) {
  for (auto _ : state) {
    // A new flight each pass, so the count below covers that pass alone.
    TVolGPS t(nullptr);
    TCancelacion cancel{0};
    digisim::Fuente_Bytes fuente(Vuelo());
    Decodifica_Vuelo_Graviter(fuente, static_cast<long>(Vuelo().size()), t, nullptr, cancel);
    if (t.puntos.Count() != kPuntos) state.SkipWithError("points missing");
  }
}

BENCHMARK(BM_Digifly_Descarga)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Linea_115200)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Digifly_Decodifica)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!bench::LoadTextsAndDatums()) return 1;
  // The names must carry the suffixes Google Benchmark adds for Iterations and UseManualTime; the
  // decoder sets neither, so its name is bare.
  return bench::RunWithRatios(argc, argv,
                              {{"BM_Digifly_Descarga/iterations:1", "BM_Linea_115200/iterations:1/manual_time"},
                               {"BM_Digifly_Decodifica", "BM_Linea_115200/iterations:1/manual_time"}});
}
