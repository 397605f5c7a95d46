// A compressed bomb: a gzip IGC file of about 1 MB that inflates to 1 GB of B
// records. Times its refusal by the track reader in this process, then runs the
// reader program (bench_lee_fichero, a whole process as a user's open is) on it
// and on the same records inflating to 1 MB, and prints the peak resident
// memory of each. Aim: refused within a few seconds, with a peak above the small
// file's near the IGC bound (64 MB), never twice it (it was 2 GB and a minute).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "geodesy/datum.h"
#include "platform/spawn.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tracks/vol_gps.h"

namespace {

const std::string kCarpeta = [] {
  const char* t = std::getenv("TMPDIR");
  return std::string(t && *t ? t : "/tmp") + "/tarvolin_bench_bomba_" + std::to_string(::getpid());
}();

// A gzip IGC file at `ruta` whose text is a header and B records up to `bytes`.
bool Escribe_Gzip(const std::string& ruta, size_t bytes) {
  std::string bloque = "AXXX\r\nHFDTE010724\r\n";
  while (bloque.size() < (1u << 16)) bloque += "B1038485346234N02025149EA0000000867000008\r\n";
  std::FILE* f = std::fopen(ruta.c_str(), "wb");
  if (f == nullptr) return false;
  z_stream z{};
  if (deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    std::fclose(f);
    return false;
  }
  unsigned char salida[1 << 16];
  bool ok = true;
  for (size_t hecho = 0; ok;) {
    const size_t n = std::min(bloque.size(), bytes - hecho);
    hecho += n;
    const int flush = hecho == bytes ? Z_FINISH : Z_NO_FLUSH;
    z.next_in = reinterpret_cast<Bytef*>(bloque.data());
    z.avail_in = static_cast<uInt>(n);
    do {
      z.next_out = salida;
      z.avail_out = sizeof salida;
      deflate(&z, flush);
      const size_t k = sizeof salida - z.avail_out;
      ok = std::fwrite(salida, 1, k, f) == k;
    } while (ok && z.avail_out == 0);
    if (flush == Z_FINISH) break;
  }
  deflateEnd(&z);
  return std::fclose(f) == 0 && ok;
}

const std::string& Bomba() {
  static const std::string ruta = [] {
    std::filesystem::create_directories(kCarpeta);
    const std::string r = kCarpeta + "/bomba.igz";
    if (!Escribe_Gzip(r, size_t{1} << 30)) std::fprintf(stderr, "cannot write %s\n", r.c_str());
    return r;
  }();
  return ruta;
}

void BM_RefusesTheBomb(benchmark::State& s) {
  for (auto _ : s) {
    TVolGPS t(nullptr);
    DString error;
    if (t.Lee_Fichero(Bomba().c_str(), error, nullptr, false)) s.SkipWithError("the bomb was read");
  }
}
BENCHMARK(BM_RefusesTheBomb)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The peak resident memory of the reader program on the file, in MB; -1 when it
// could not be run.
double Pico_MB(const std::string& lector, const std::string& fichero, int& codigo) {
  platform::ProcessUsage uso;
  int err = 0;
  if (!platform::SpawnQuietMeasured({lector, fichero}, &codigo, &err, &uso)) return -1;
  return uso.peak_kib / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
  // The reader runs first: a child's peak as the kernel gives it is at least
  // this process's size when it was started.
  const std::string lector = (std::filesystem::path(argv[0]).parent_path() / "bench_lee_fichero").string();
  const std::string pequenyo = kCarpeta + "/pequenyo.igz";
  if (std::filesystem::exists(lector) && !Bomba().empty() && Escribe_Gzip(pequenyo, size_t{1} << 20)) {
    int codigo_bomba = 0, codigo_pequenyo = 0;
    const double bomba = Pico_MB(lector, Bomba(), codigo_bomba), base = Pico_MB(lector, pequenyo, codigo_pequenyo);
    std::printf("Bomb of %.1f MB inflating to 1024 MB: reader exit %d, peak %.0f MB; the same records "
                "inflating to 1 MB: exit %d, peak %.0f MB; the bomb's peak above it %.0f MB (bound 64 MB)\n\n",
                static_cast<double>(std::filesystem::file_size(Bomba())) / 1048576.0, codigo_bomba, bomba,
                codigo_pequenyo, base, bomba - base);
  } else {
    std::printf("bench_lee_fichero not built: no peak memory\n\n");
  }
  DString error;
  if (!Idioma().Configure(Config().num_idioma < 0 ? 0 : Config().num_idioma, error) ||
      !ListaDatums().Lee_Datums(error))
    std::fprintf(stderr, "%s\n", error.Text());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::filesystem::remove_all(kCarpeta);
  return 0;
}
