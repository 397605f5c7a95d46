// MLP frames of 72 position records (the largest, 1018 bytes): built by our
// builder and read back by our reader, in records per second, beside the
// ceiling of the same bytes merely copied into and out of a frame buffer. The
// aim is a million records a second each way; the ratio printed is the copy's
// time over ours (how far from the ceiling we are).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/ratio_report.h"
#include "live/mlp_tramas.h"

namespace {

constexpr int kRegistros = 72;

std::vector<TMLP_data> Registros() {
  std::vector<TMLP_data> r(kRegistros);
  for (int i = 0; i < kRegistros; ++i) {
    r[i].tiempo = 800000000u + static_cast<uint32_t>(i);
    r[i].latitud = 4150000 + i * 13;
    r[i].longitud = -225000 - i * 17;
    r[i].altitud = static_cast<int16_t>(100 + i);
  }
  return r;
}

void BM_Build(benchmark::State& state) {
  const std::vector<TMLP_data> r = Registros();
  DString trama, error;
  int len = 0;
  for (auto _ : state) {
    if (genera_trama_MLP(r.data(), kRegistros, 4321, trama, len, kTramaMLPPosiciones, error) != 1)
      state.SkipWithError("the frame was not built");
    benchmark::DoNotOptimize(trama.Text());
  }
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRegistros,
                                                   benchmark::Counter::kIsRate);
}

void BM_Read(benchmark::State& state) {
  const std::vector<TMLP_data> r = Registros();
  DString trama, error;
  int len = 0;
  genera_trama_MLP(r.data(), kRegistros, 4321, trama, len, kTramaMLPPosiciones, error);
  const std::vector<uint8_t> b(reinterpret_cast<const uint8_t*>(trama.Text()),
                               reinterpret_cast<const uint8_t*>(trama.Text()) + len);
  std::vector<TMLP_data> out;
  uint32_t id = 0;
  int kind = 0;
  for (auto _ : state) {
    if (clasifica_respuesta_MLP(b.data(), len, id, error, out, kind) != 1 || out.size() != kRegistros)
      state.SkipWithError("the frame was not read");
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRegistros,
                                                   benchmark::Counter::kIsRate);
}

// The ceiling: the 14 bytes of each record copied into a frame buffer and out
// of it again, with no field order, checksum or check.
void BM_CopyCeiling(benchmark::State& state) {
  const std::vector<TMLP_data> r = Registros();
  std::vector<uint8_t> frame(1018);
  std::vector<TMLP_data> out(kRegistros);
  for (auto _ : state) {
    for (int i = 0; i < kRegistros; ++i) {
      uint8_t* p = frame.data() + 8 + i * 14;
      std::memcpy(p, &r[i].tiempo, 4);
      std::memcpy(p + 4, &r[i].latitud, 4);
      std::memcpy(p + 8, &r[i].longitud, 4);
      std::memcpy(p + 12, &r[i].altitud, 2);
    }
    for (int i = 0; i < kRegistros; ++i) {
      const uint8_t* p = frame.data() + 8 + i * 14;
      std::memcpy(&out[i].tiempo, p, 4);
      std::memcpy(&out[i].latitud, p + 4, 4);
      std::memcpy(&out[i].longitud, p + 8, 4);
      std::memcpy(&out[i].altitud, p + 12, 2);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRegistros,
                                                   benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Build);
BENCHMARK(BM_Read);
BENCHMARK(BM_CopyCeiling);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv, {{"BM_Build", "BM_CopyCeiling"}, {"BM_Read", "BM_CopyCeiling"}});
}
