// The map index over a tree of 10,000 map files (100 folders of 100, half of
// them real OziExplorer calibrations, half map definitions): the
// first scan (every file opened and its calibration fitted, the index written)
// and a rescan where nothing changed (the index read back, the tree listed,
// nothing opened, nothing written). The references are the floors of the same
// walks through the standard library: reading every file whole once (plain,
// and with each file's time, which a scan must learn to know later whether
// the file changed), and asking the file system for every file's time. Before
// timing, the first scan's entries are compared with what the reference read:
// the same files, each with its time. The last two ratios are the
// first scan's time over a rescan's: at start-up (a new index object reads the
// file) and later in the same session (the object that scanned scans again).
// Then the index file's read alone against reading its bytes, and the
// moving map's automatic map choice at a fix against a walk over the entries'
// boxes.
// The program keeps its index object until it ends, so the scans' objects are
// deleted outside the timing.
//
// The tree is written under $TMPDIR (else /tmp).
//
//   build/release/bench/bench_map_index [--benchmark_repetitions=N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bench/datum_list.h"
#include "bench/ratio_report.h"
#include "raster/indice_mapas.h"
#include "services/config.h"

namespace {

namespace fs = std::filesystem;

constexpr int kCarpetas = 100;
constexpr int kPorCarpeta = 100;

std::string& Carpeta() {
  static std::string c;
  return c;
}

std::string Mapas() { return Carpeta() + "maps"; }
std::string Indice() { return Carpeta() + "indexmap.dat"; }

// The real OziExplorer calibrations of tests/testdata (tiles of a tile
// set and sheets of a topographic series), when present.
std::vector<std::string> Ozi_Reales() {
  std::vector<std::string> out;
  const fs::path carpeta = fs::path(TARVOLIN_TESTDATA) / "mapsoft2" / "ms2render";
  for (const char* n : {"9410_4633_14.map", "m47-022.map", "o37-122.map"}) {
    std::ifstream f(carpeta / n, std::ios::binary);
    std::string texto((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (!texto.empty()) out.push_back(texto);
  }
  return out;
}

// Every other file one of those calibrations (each under its own name, so its
// image name differs too), the rest definitions of 10 km sheets in UTM zone
// 31, each with its own calibration and border.
void Escribe_Arbol() {
  const std::vector<std::string> ozi = Ozi_Reales();
  if (ozi.empty()) std::fprintf(stderr, "tests/testdata missing: only definition files are scanned\n");
  for (int c = 0; c < kCarpetas; ++c) {
    const std::string carpeta = Mapas() + "/zone" + std::to_string(c);
    fs::create_directories(carpeta);
    for (int k = 0; k < kPorCarpeta; ++k) {
      const std::string base = carpeta + "/sheet_" + std::to_string(k);
      if (!ozi.empty() && k % 2 == 1) {
        std::ofstream(base + ".map", std::ios::binary) << ozi[static_cast<size_t>(k / 2) % ozi.size()];
        continue;
      }
      const double e = 300000 + 10000.0 * k, n = 4000000 + 10000.0 * c;
      char texto[1000];
      std::snprintf(texto, sizeof texto,
                    "Tarvolin MAP File\r\n<Header>\r\nProjection=0,UTM,31,N,\r\nDatum=WGS 84\r\nCoordinates=0\r\n"
                    "</Header>\r\n<Map>\r\nBitmap=sheet_%d_%d.jpg\r\nBitmapWidth=2000\r\nBitmapHeight=2000\r\n"
                    "BitsPerPixel=24\r\n</Map>\r\n<Calibration>\r\nP0=0,0,31T,%.1f,%.1f\r\n"
                    "P1=2000,2000,31T,%.1f,%.1f\r\nP2=0,2000,31T,%.1f,%.1f\r\nP3=2000,0,31T,%.1f,%.1f\r\n"
                    "</Calibration>\r\n<MainPolygonBitmap>\r\nM0=20,20\r\nM1=1980,20\r\nM2=1980,1980\r\n"
                    "M3=20,1980\r\n</MainPolygonBitmap>\r\n",
                    c, k, e, n + 10000, e + 10000, n, e, n, e + 10000, n + 10000);
      std::ofstream(base + ".imp", std::ios::binary) << texto;
    }
  }
}

// A scan by a new index object, as at start-up.
std::unique_ptr<TIndiceMapas> Busca(benchmark::State& state) {
  auto indice = std::make_unique<TIndiceMapas>(Indice().c_str());
  indice->Busca_Mapas_Disco(nullptr, true);
  if (indice->Num_Mapas() != kCarpetas * kPorCarpeta) state.SkipWithError("the scan missed maps");
  return indice;
}

// The program keeps its index until it ends: a timed scan's object is deleted
// outside the timing.
void Busca_Medida(benchmark::State& state) {
  std::unique_ptr<TIndiceMapas> indice = Busca(state);
  state.PauseTiming();
  indice.reset();
  state.ResumeTiming();
}

void Ours_FirstScan(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove(Indice());
    state.ResumeTiming();
    Busca_Medida(state);
  }
}

// At start-up: a new index object reads the file the last run wrote.
void Ours_Rescan(benchmark::State& state) {
  Busca(state);
  const auto antes = fs::last_write_time(Indice());
  for (auto _ : state) Busca_Medida(state);
  if (fs::last_write_time(Indice()) != antes) state.SkipWithError("a rescan of an unchanged tree wrote the index");
}

// Later in the session (the folders page): the index object that scanned at
// start-up scans again.
void Ours_RescanSameSession(benchmark::State& state) {
  TIndiceMapas indice(Indice().c_str());
  indice.Busca_Mapas_Disco(nullptr, true);
  const auto antes = fs::last_write_time(Indice());
  for (auto _ : state) indice.Busca_Mapas_Disco(nullptr, true);
  if (indice.Num_Mapas() != kCarpetas * kPorCarpeta || fs::last_write_time(Indice()) != antes)
    state.SkipWithError("a rescan of an unchanged tree changed the index");
}

// The index file's read alone, the part of a start-up rescan that a rescan
// later in the session skips.
void Ours_ReadIndex(benchmark::State& state) {
  Busca(state);
  for (auto _ : state) {
    auto indice = std::make_unique<TIndiceMapas>(Indice().c_str());
    if (!indice->Lee()) state.SkipWithError(indice->Error().Text());
    state.PauseTiming();
    indice.reset();
    state.ResumeTiming();
  }
}

// A file the reference read: its path and time in seconds since 1970.
struct Leido {
  std::string ruta;
  int64_t hora = 0;
  bool operator<(const Leido& o) const { return ruta < o.ruta; }
  bool operator==(const Leido& o) const { return ruta == o.ruta && hora == o.hora; }
};

// Every regular file of the tree read whole, and with con_hora its time asked;
// the count of files read. leidos, when given, gets each file.
size_t Lee_Cada_Fichero(std::vector<char>& buffer, bool con_hora, std::vector<Leido>* leidos) {
  size_t ficheros = 0, bytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(Mapas())) {
    if (!e.is_regular_file()) continue;
    Leido l;
    if (con_hora) {
      const auto hora = std::chrono::file_clock::to_sys(e.last_write_time());
      l.hora = std::chrono::duration_cast<std::chrono::seconds>(hora.time_since_epoch()).count();
    }
    std::ifstream f(e.path(), std::ios::binary);
    while (f.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || f.gcount() > 0)
      bytes += static_cast<size_t>(f.gcount());
    ++ficheros;
    if (leidos != nullptr) {
      l.ruta = e.path().string();
      leidos->push_back(l);
    }
  }
  benchmark::DoNotOptimize(bytes);
  return ficheros;
}

void Lee_Cada_Fichero_Medido(benchmark::State& state, bool con_hora) {
  std::vector<char> buffer(1 << 16);
  for (auto _ : state)
    if (Lee_Cada_Fichero(buffer, con_hora, nullptr) != kCarpetas * kPorCarpeta) state.SkipWithError("files missed");
}

void Reference_ReadEveryFile(benchmark::State& state) { Lee_Cada_Fichero_Medido(state, false); }
void Reference_ReadEveryFileWithTime(benchmark::State& state) { Lee_Cada_Fichero_Medido(state, true); }

// The first scan's entries against the reference's reading: the same files,
// each with the time the reference found.
bool Mismas_Salidas() {
  std::vector<char> buffer(1 << 16);
  std::vector<Leido> referencia;
  Lee_Cada_Fichero(buffer, true, &referencia);
  fs::remove(Indice());
  TIndiceMapas indice(Indice().c_str());
  indice.Busca_Mapas_Disco(nullptr, true);
  std::vector<Leido> nuestros;
  for (int k = 0; k < indice.Num_Mapas(); ++k) {
    const TMapa& m = *indice.Mapa(k);
    nuestros.push_back({m.Nombre().Text(), static_cast<int64_t>(m.fecha_fichero.ToSeconds())});
  }
  std::sort(referencia.begin(), referencia.end());
  std::sort(nuestros.begin(), nuestros.end());
  const bool iguales = referencia == nuestros;
  std::printf("first scan against the files read: %zu entries, %zu files, %s\n", nuestros.size(), referencia.size(),
              iguales ? "the same paths and times" : "DIFFERENT");
  return iguales;
}

void Reference_ReadIndexBytes(benchmark::State& state) {
  for (auto _ : state) {
    std::ifstream f(Indice(), std::ios::binary | std::ios::ate);
    std::string bytes(static_cast<size_t>(f.tellg()), '\0');
    f.seekg(0);
    f.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    benchmark::DoNotOptimize(bytes.data());
  }
}

void Reference_StatEveryFile(benchmark::State& state) {
  for (auto _ : state) {
    int64_t suma = 0;
    for (const auto& e : fs::recursive_directory_iterator(Mapas()))
      suma += e.last_write_time().time_since_epoch().count();
    benchmark::DoNotOptimize(suma);
  }
}

// The moving map's automatic choice at one fix: the most detailed map of the
// off-road kind under the position, else of any kind (the viewer's two
// questions to the index), at positions along a flight across the tree. The
// reference asks the same two questions of every entry's box in degrees, the
// floor of any walk over the entries.
std::vector<TPuntoCoord> Vuelo() {
  std::vector<TPuntoCoord> vuelo;
  for (int i = 0; i < 1000; ++i) {
    TPuntoCoord p;
    p.lon = 1.0 + 8.0 * i / 1000.0;
    p.lat = 36.5 + 8.0 * i / 1000.0;
    vuelo.push_back(p);
  }
  return vuelo;
}

void Ours_ChoiceAtAFix(benchmark::State& state) {
  const std::unique_ptr<TIndiceMapas> indice = Busca(state);
  const std::vector<TPuntoCoord> vuelo = Vuelo();
  // An entry's calibration is fitted when the index first looks at it: a
  // flight's first fixes pay that once.
  for (const TPuntoCoord& p : vuelo) indice->Busca_Mapa_Punto(p, true, -1.0, 1, kMapaCampo);
  size_t i = 0;
  for (auto _ : state) {
    const TPuntoCoord& p = vuelo[i++ % vuelo.size()];
    int m = indice->Busca_Mapa_Punto(p, true, -1.0, 1, kMapaCampo);
    if (m < 0) m = indice->Busca_Mapa_Punto(p, true, -1.0, 1, 0xFFFF);
    benchmark::DoNotOptimize(m);
  }
}

void Reference_BoxesAtAFix(benchmark::State& state) {
  const std::unique_ptr<TIndiceMapas> indice = Busca(state);
  struct Caja {
    TLimitesGrados g;
    uint32_t tipo;
    double escala;
  };
  std::vector<Caja> cajas;
  for (int k = 0; k < indice->Num_Mapas(); ++k) {
    TMapa& m = *indice->Mapa(k);
    TRectProy r;
    Caja c{};
    if (m.Anyade_Limites(r, 0) && r.Limites_WGS84(c.g)) cajas.push_back({c.g, m.Tipo_Mapa(), m.Escala()});
  }
  const std::vector<TPuntoCoord> vuelo = Vuelo();
  auto pregunta = [&](const TPuntoCoord& p, uint32_t mascara) {
    int mejor = -1;
    for (size_t k = 0; k < cajas.size(); ++k) {
      const Caja& c = cajas[k];
      if (p.lon < c.g.oeste || p.lon > c.g.este || p.lat < c.g.sur || p.lat > c.g.norte || !(c.tipo & mascara)) continue;
      if (mejor < 0 || c.escala > cajas[static_cast<size_t>(mejor)].escala) mejor = static_cast<int>(k);
    }
    return mejor;
  };
  size_t i = 0;
  for (auto _ : state) {
    const TPuntoCoord& p = vuelo[i++ % vuelo.size()];
    int m = pregunta(p, kMapaCampo);
    if (m < 0) m = pregunta(p, 0xFFFF);
    benchmark::DoNotOptimize(m);
  }
}

BENCHMARK(Ours_ChoiceAtAFix)->Unit(benchmark::kMicrosecond);
BENCHMARK(Reference_BoxesAtAFix)->Unit(benchmark::kMicrosecond);
BENCHMARK(Ours_FirstScan)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Reference_ReadEveryFile)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Reference_ReadEveryFileWithTime)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Ours_Rescan)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Ours_RescanSameSession)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Reference_StatEveryFile)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(Ours_ReadIndex)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(Reference_ReadIndexBytes)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  // Settings, user files and the tree go to a private folder, never the user's own.
  std::string plantilla = (fs::temp_directory_path() / "tarvolin-bench-index-XXXXXX").string();
  if (mkdtemp(plantilla.data()) == nullptr) return 1;
  Carpeta() = plantilla + "/";
  setenv("TARVOLIN_CONFIG_DIR", (Carpeta() + "config").c_str(), 1);
  setenv("TARVOLIN_HOME", (Carpeta() + "home").c_str(), 1);
  if (!bench::LoadDatums()) return 1;
  Config().Datum.Set(0);
  Config().Carpetas_Mapas.RemoveAll();
  Config().Carpetas_Mapas.Add(DString(Mapas().c_str()));
  Config().Relieves.Set("");
  Escribe_Arbol();
  if (!Mismas_Salidas()) {
    fs::remove_all(Carpeta());
    return 1;
  }
  const int r = bench::RunWithRatios(argc, argv,
                                     {{"Ours_FirstScan/iterations:3", "Reference_ReadEveryFile/iterations:3"},
                                      {"Ours_FirstScan/iterations:3", "Reference_ReadEveryFileWithTime/iterations:3"},
                                      {"Ours_Rescan/iterations:5", "Reference_StatEveryFile/iterations:5"},
                                      {"Ours_RescanSameSession/iterations:5", "Reference_StatEveryFile/iterations:5"},
                                      {"Ours_Rescan/iterations:5", "Ours_FirstScan/iterations:3"},
                                      {"Ours_RescanSameSession/iterations:5", "Ours_FirstScan/iterations:3"},
                                      {"Ours_ReadIndex/iterations:20", "Reference_ReadIndexBytes/iterations:20"},
                                      {"Ours_ChoiceAtAFix", "Reference_BoxesAtAFix"}});
  fs::remove_all(Carpeta());
  return r;
}
