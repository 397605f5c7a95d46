// IGC flight logs: reading a flight of 100,000 B records against gpsbabel reading
// the same file (`gpsbabel -t -i igc -f FILE`, run as a
// process, as a user would), and writing it with the G record (MB/s) against
// md5sum over the same bytes; reading a real log with extension records repeated
// to 1,000,000 fixes against gpsbabel (the fixes compared first), and the memory
// a fix takes. Without gpsbabel or md5sum their runs are skipped. Before timing,
// our points are compared with gpsbabel's (count, positions); md5sum is only
// the floor of reading the bytes, with no output to compare.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/gpsbabel_csv.h"
#include "bench/ratio_report.h"
#include "bench/vuelo_sintetico.h"
#include "geodesy/datum.h"
#include "platform/spawn.h"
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

// Our reading of `ruta`, which holds n fixes, and gpsbabel's.
void Lee(benchmark::State& s, const std::string& ruta, int n) {
  for (auto _ : s) {
    TVolGPS t(nullptr);
    DString error;
    if (!t.Lee_IGC_Fichero(ruta.c_str(), error, nullptr, false) || t.Num_Puntos() != n)
      s.SkipWithError("reading failed");
  }
}

void Lee_Gpsbabel(benchmark::State& s, const std::string& ruta) {
  if (!Hay("gpsbabel")) {
    s.SkipWithError("gpsbabel not installed");
    return;
  }
  const std::string orden = "gpsbabel -t -i igc -f '" + ruta + "'";
  for (auto _ : s)
    if (std::system(orden.c_str()) != 0) s.SkipWithError("gpsbabel failed");
}

void BM_LeeIGC(benchmark::State& s) { Lee(s, Fichero(), kPuntos); }
BENCHMARK(BM_LeeIGC)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Gpsbabel(benchmark::State& s) { Lee_Gpsbabel(s, Fichero()); }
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

// ---- A log with extension records ----
// The 724 B records of a real log with nine extensions (FXA ENL TAS GSP TRT VAT
// OAT ACZ and a signed one) repeated a second apart to 1,000,000 fixes, its A, H
// and I records in front: ours reading it against gpsbabel reading it, and the
// memory a fix takes (ours in the heap of this process, both as whole processes).
constexpr int kPuntosExt = 1'000'000;

const std::string& Fichero_Extensiones() {
  static const std::string ruta = [] {
    std::ifstream in(std::string(TARVOLIN_TESTDATA) + "/gpsbabel/track/92GV66G1.igc", std::ios::binary);
    std::string cabecera, linea;
    std::vector<std::string> b;
    while (std::getline(in, linea)) {
      if (!linea.empty() && linea.back() == '\r') linea.pop_back();
      if (linea.empty()) continue;
      if (linea[0] == 'B')
        b.push_back(linea);
      else if (b.empty() && (linea[0] == 'A' || linea[0] == 'H' || linea[0] == 'I'))
        cabecera += linea + "\r\n";
    }
    std::system(("mkdir -p '" + kCarpeta + "'").c_str());
    const std::string r = kCarpeta + "/extensiones.igc";
    std::ofstream out(r, std::ios::binary);
    out << cabecera;
    char hora[8];
    for (int i = 0; i < kPuntosExt && !b.empty(); ++i) {
      std::string l = b[static_cast<size_t>(i) % b.size()];
      const int s = i % 86400;
      std::snprintf(hora, sizeof hora, "%02d%02d%02d", s / 3600, s / 60 % 60, s % 60);
      l.replace(1, 6, hora);
      out << l << "\r\n";
    }
    return r;
  }();
  return ruta;
}

// Both sides' fixes equal before either is timed: the count and every position
// (gpsbabel's first track, the pressure one, in unicsv's six decimals).
bool Mismos_Fijos() {
  const std::string csv = kCarpeta + "/extensiones.csv";
  if (std::system(("gpsbabel -t -i igc -f '" + Fichero_Extensiones() + "' -o unicsv -F '" + csv + "'").c_str()) != 0)
    return false;
  TVolGPS t(nullptr);
  DString error;
  if (!t.Lee_IGC_Fichero(Fichero_Extensiones().c_str(), error, nullptr, false)) return false;
  std::ifstream in(csv);
  std::string l;
  std::getline(in, l);
  int i = 0;
  double lat, lon;
  while (i < t.Num_Puntos() && std::getline(in, l)) {
    if (std::sscanf(l.c_str(), "%*d,%lf,%lf", &lat, &lon) != 2) return false;
    if (std::fabs(lat - t.puntos[i].posicion.lat) > 1.5e-6 || std::fabs(lon - t.puntos[i].posicion.lon) > 1.5e-6) {
      std::fprintf(stderr, "fix %d differs from gpsbabel's\n", i);
      return false;
    }
    ++i;
  }
  return i == kPuntosExt && t.Num_Puntos() == kPuntosExt;
}

void BM_LeeIGCExtensiones(benchmark::State& s) {
  static const bool iguales = Hay("gpsbabel") && Mismos_Fijos();
  if (!iguales) {
    s.SkipWithError("gpsbabel missing or its fixes differ");
    return;
  }
  Lee(s, Fichero_Extensiones(), kPuntosExt);
}
BENCHMARK(BM_LeeIGCExtensiones)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GpsbabelExtensiones(benchmark::State& s) { Lee_Gpsbabel(s, Fichero_Extensiones()); }
BENCHMARK(BM_GpsbabelExtensiones)->Unit(benchmark::kMillisecond)->UseRealTime();

// Heap bytes a fix of the log takes in this process, and the peak memory of our
// reader program and of gpsbabel reading it, each a whole process, per fix.
void Imprime_Memoria(const char* programa) {
  const auto usados = [] {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
  };
  {
    const size_t antes = usados();
    TVolGPS t(nullptr);
    DString error;
    t.Lee_IGC_Fichero(Fichero_Extensiones().c_str(), error, nullptr, false);
    std::printf("\nLog with extension records, %d fixes: %.0f heap bytes a fix (point %zu bytes); aim 120\n",
                kPuntosExt, static_cast<double>(usados() - antes) / kPuntosExt, sizeof(TPuntVol));
  }
  const std::string lector = (std::filesystem::path(programa).parent_path() / "bench_lee_fichero").string();
  platform::ProcessUsage ours, babel;
  int codigo = 0, err = 0;
  if (Hay("gpsbabel") && std::filesystem::exists(lector) &&
      platform::SpawnQuietMeasured({lector, Fichero_Extensiones()}, &codigo, &err, &ours) && codigo == 0 &&
      platform::SpawnQuietMeasured({"gpsbabel", "-t", "-i", "igc", "-f", Fichero_Extensiones()}, &codigo, &err,
                                   &babel) &&
      codigo == 0)
    std::printf("  peak memory a fix as whole processes: ours %.0f bytes, gpsbabel %.0f bytes, ratio %.2f\n",
                ours.peak_kib * 1024.0 / kPuntosExt, babel.peak_kib * 1024.0 / kPuntosExt,
                static_cast<double>(ours.peak_kib) / static_cast<double>(babel.peak_kib));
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
                                                  {"BM_EscribeIGCFirmado/real_time", "BM_Md5sum/real_time"},
                                                  {"BM_LeeIGCExtensiones/real_time", "BM_GpsbabelExtensiones/real_time"}});
  Imprime_Memoria(argv[0]);
  std::system(("rm -rf '" + kCarpeta + "'").c_str());
  return r;
}
