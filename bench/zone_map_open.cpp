// Opening a zone vector map of about 100 MB (100,000 lines of 42 geographic
// points, so that the writer stores the section plain): the time, and the
// memory the open map holds against the file's size. The reference is the
// floor of the same work: the file's bytes read whole and every stored
// coordinate decoded from them, without building polylines. Prints that
// time / our time (ours is expected below 1: it builds the polylines).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "bench/datum_list.h"
#include "bench/ratio_report.h"
#include "core/filenames.h"
#include "services/config.h"
#include "vector/zona_mapa.h"

namespace {

constexpr int kLineas = 100000, kPuntos = 42;
const char* kFichero = "/tmp/bench_zone_map_open.zna";

void Escribe() {
  TZonaMapa m;
  std::mt19937 g(5);
  std::uniform_real_distribution<double> u(-0.001, 0.001);
  for (int i = 0; i < kLineas; ++i) {
    auto* p = new TPolilineaVectorial();
    p->tipo = kPolLinea;
    TPuntoCoord a;
    a.lon = 1.0 + (i % 300) * 0.003;
    a.lat = 42.0 + (i / 300) * 0.003;
    for (int k = 0; k < kPuntos; ++k) {
      p->Inserta_Punto(a);
      a.lon += u(g);
      a.lat += u(g);
    }
    m.Polilineas().Anyade_Polilinea(p);
  }
  m.Calcula_Rects();
  DString error;
  if (!m.Guarda_Como(kFichero, error, nullptr)) std::fprintf(stderr, "%s\n", error.Text());
}

void BM_OursOpenZoneMap(benchmark::State& state) {
  int64_t memoria = 0;
  for (auto _ : state) {
    TZonaMapa m;
    DString error;
    if (!m.Lee(kFichero, error, nullptr)) state.SkipWithError(error.Text());
    memoria = m.Memoria_Estimada(true);
  }
  // The memory the open map holds (its own estimate) against the file's size.
  const double tamanyo = static_cast<double>(FileSizeOf(kFichero));
  state.counters["file_MB"] = tamanyo / 1e6;
  state.counters["memory/file"] = static_cast<double>(memoria) / tamanyo;
}
BENCHMARK(BM_OursOpenZoneMap)->Unit(benchmark::kMillisecond);

void BM_ReadAndDecodeBytes(benchmark::State& state) {
  double suma = 0;
  for (auto _ : state) {
    std::ifstream f(kFichero, std::ios::binary);
    std::string bytes(static_cast<size_t>(FileSizeOf(kFichero)), '\0');
    f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Every 8 bytes decoded as a double, as the positions are.
    for (size_t i = 0; i + 8 <= bytes.size(); i += 8) {
      double d = 0;
      std::memcpy(&d, bytes.data() + i, 8);
      suma += d;
    }
  }
  benchmark::DoNotOptimize(suma);
}
BENCHMARK(BM_ReadAndDecodeBytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!bench::LoadDatums()) return 1;
  Config().Datum.Set(0);
  Escribe();
  return bench::RunWithRatios(argc, argv, {{"BM_OursOpenZoneMap", "BM_ReadAndDecodeBytes"}});
}
