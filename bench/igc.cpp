// IGC flight logs: reading a flight of 100,000 B records against gpsbabel reading
// the same file (`gpsbabel -t -i igc -f FILE`, run as a
// process, as a user would), and writing it with the G record (MB/s) against
// md5sum over the same bytes. Without gpsbabel or md5sum their runs are skipped.
// Before timing, our points are compared with gpsbabel's (count, positions);
// md5sum is only the floor of reading the bytes, with no output to compare.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/gpsbabel_csv.h"
#include "bench/ratio_report.h"
#include "bench/vuelo_sintetico.h"
#include "geodesy/datum.h"
#include "services/fichero.h"
#include "tracks/vol_gps.h"

namespace {

constexpr int kPuntos = 100'000;
const std::string kCarpeta = [] {
  const char* t = std::getenv("TMPDIR");
  return std::string(t && *t ? t : "/tmp") + "/tarvolin_bench_igc_" + std::to_string(::getpid());
}();

// A flight of one fix a second, written once by the program with its G record.
const std::string& Fichero() {
  static const std::string ruta = [] {
    std::system(("mkdir -p '" + kCarpeta + "'").c_str());
    TVolGPS t(nullptr);
    for (const bench::Fijo& x : bench::Vuelo_Sintetico(kPuntos)) {
      TPuntVol* p = t.Nuevo_Punto();
      p->posicion.lon = x.lon;
      p->posicion.lat = x.lat;
      p->Pon_Altitud_GPS(static_cast<float>(x.alt));
      p->Pon_Altitud_Baro(static_cast<float>(x.alt - 20));
      p->Pon_Segundos(x.s);
    }
    const std::string r = kCarpeta + "/vuelo.igc";
    TFicheroQJX f;
    DString error;
    if (!f.Abre(r.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kBinary) || !t.Guarda_IGC(f, error, true) || !f.Close())
      std::fprintf(stderr, "cannot write %s\n", r.c_str());
    return r;
  }();
  return ruta;
}

bool Hay(const char* orden) { return std::system((std::string("command -v ") + orden + " >/dev/null 2>&1").c_str()) == 0; }

void BM_LeeIGC(benchmark::State& s) {
  const std::string& ruta = Fichero();
  for (auto _ : s) {
    TVolGPS t(nullptr);
    DString error;
    if (!t.Lee_IGC_Fichero(ruta.c_str(), error, nullptr, false) || t.Num_Puntos() != kPuntos)
      s.SkipWithError("reading failed");
  }
}
BENCHMARK(BM_LeeIGC)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Gpsbabel(benchmark::State& s) {
  if (!Hay("gpsbabel")) {
    s.SkipWithError("gpsbabel not installed");
    return;
  }
  const std::string orden = "gpsbabel -t -i igc -f '" + Fichero() + "'";
  for (auto _ : s)
    if (std::system(orden.c_str()) != 0) s.SkipWithError("gpsbabel failed");
}
BENCHMARK(BM_Gpsbabel)->Unit(benchmark::kMillisecond)->UseRealTime();

// Writing with the G record into the file system; bytes per second.
void BM_EscribeIGCFirmado(benchmark::State& s) {
  TVolGPS t(nullptr);
  DString error;
  t.Lee_IGC_Fichero(Fichero().c_str(), error, nullptr, false);
  t.Borra_Firma_IGC();
  const std::string ruta = kCarpeta + "/escrito.igc";
  int64_t bytes = 0;
  for (auto _ : s) {
    TFicheroQJX f;
    if (!f.Abre(ruta.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kBinary) || !t.Guarda_IGC(f, error, true)) {
      s.SkipWithError("writing failed");
      break;
    }
    bytes += f.Tell();
    f.Close();
  }
  s.SetBytesProcessed(bytes);
}
BENCHMARK(BM_EscribeIGCFirmado)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Md5sum(benchmark::State& s) {
  if (!Hay("md5sum")) {
    s.SkipWithError("md5sum not installed");
    return;
  }
  const std::string orden = "md5sum '" + Fichero() + "' > /dev/null";
  FILE* f = std::fopen(Fichero().c_str(), "rb");
  std::fseek(f, 0, SEEK_END);
  const long n = std::ftell(f);
  std::fclose(f);
  int64_t bytes = 0;
  for (auto _ : s) {
    if (std::system(orden.c_str()) != 0) s.SkipWithError("md5sum failed");
    bytes += n;
  }
  s.SetBytesProcessed(bytes);
}
BENCHMARK(BM_Md5sum)->Unit(benchmark::kMillisecond)->UseRealTime();

// Our points and gpsbabel's before timing (gpsbabel writing them as
// "number,latitude,longitude,..."): positions within 1e-6 degree. gpsbabel
// gives every fix twice, a track of pressure altitudes and one of GPS
// altitudes, so it answers twice our count. Without gpsbabel there is nothing
// to compare.
bool SamePoints() {
  if (!Hay("gpsbabel")) return true;
  TVolGPS t(nullptr);
  DString error;
  t.Lee_IGC_Fichero(Fichero().c_str(), error, nullptr, false);
  long differ = 0;
  const int n = bench::FilasGpsbabel("-t -i igc -f '" + Fichero() + "'", [&](int i, const std::vector<std::string>& f) {
    const TPuntVol* q = t.Num_Puntos() > 0 ? t.puntos.At(i % t.Num_Puntos()) : nullptr;
    differ += q == nullptr || f.size() < 3 || std::fabs(std::atof(f[1].c_str()) - q->posicion.lat) > 1e-6 ||
              std::fabs(std::atof(f[2].c_str()) - q->posicion.lon) > 1e-6;
  });
  const bool same = differ == 0 && n == 2 * t.Num_Puntos();
  std::fprintf(same ? stdout : stderr, "points: %d ours, %d gpsbabel's, %ld differ%s\n", t.Num_Puntos(), n, differ,
               same ? "" : ": not timed");
  return same;
}

}  // namespace

int main(int argc, char** argv) {
  DString error;
  ListaDatums().Lee_Datums(error);
  if (!SamePoints()) {
    std::system(("rm -rf '" + kCarpeta + "'").c_str());
    return 1;
  }
  const int r = bench::RunWithRatios(argc, argv, {{"BM_LeeIGC/real_time", "BM_Gpsbabel/real_time"},
                                                  {"BM_EscribeIGCFirmado/real_time", "BM_Md5sum/real_time"}});
  std::system(("rm -rf '" + kCarpeta + "'").c_str());
  return r;
}
