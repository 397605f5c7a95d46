// Elevation grids against GDAL on the same BIL grid (int16, geographic, a
// 10,000 x 10,000 grid of hills written once into a temporary folder):
//  - Altitudes: 200,000 random positions per iteration, Tdem::Altura_Punto
//    (bilinear) against GDAL reading the 2 x 2 samples around each point
//    (GDALRasterIO on the open dataset, warm block cache) with the same
//    bilinear step; both sides hold the grid open. GDAL's figure is mostly the
//    cost of its call per point, so the floor is a plain bilinear loop over the
//    same int16 grid in memory (the same kind of pages as ours, no no-data
//    checks: the grid has none). Before timing, the three are shown to give
//    the same altitudes.
//  - Pictures: reading the grid and building its coloured picture in memory:
//    Tdem::Lee with the hypsometric colours (shading off) against GDAL's
//    DEM processing "color-relief" (the same ramp, MEM output), and the shaded
//    hypsometric picture against "hillshade" plus "color-relief": GDAL's way
//    to both pictures our one pass makes (their blend left out, which favours
//    GDAL). GDAL writes 8-bit channels where ours are RGB565. Ours reads the
//    grid and colours the picture on up to four cores; GDAL on one: each
//    picture also counts the processor time of every thread
//    (cpu_ms_all_threads), the per-core comparison; pinning the run to one
//    core (taskset -c 0) gives ours one core too. Before timing, the
//    hypsometric pictures are compared pixel for pixel (in RGB565) and the
//    differences printed (gdaldem is given the ramp dimmed as the program's
//    unshaded picture is); the shaded ones cannot be: GDAL makes the
//    shading a picture apart, and how the two are blended is ours.
// Both sides take their pictures' blocks fresh from the system at each
// iteration (cold: blocks this large are always mapped afresh), and the
// process runs with the allocator's settings as the program does.
// Each ratio is printed beside its aim and whether it holds: altitudes within
// 1.5x of the plain loop (a ratio of at least 0.67) and 10x GDAL's, each
// picture 3x gdaldem's.
// The grid size can be set with TARVOLIN_BENCH_DEM_SIDE (default 10000; a
// small grid, e.g. 400, fits in the processor's cache and shows what the
// altitudes cost without waiting for memory).
//
//   build/release/bench/bench_elevation
#include <gdal.h>
#include <gdal_utils.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/cpu_proceso.h"
#include "bench/datum_list.h"
#include "bench/ratio_report.h"
#include "geodesy/lista_proyecciones.h"
#include "graphics/color_variable.h"
#include "graphics/dib_format.h"
#include "graphics/filtro_dem.h"
#include "graphics/rgb565.h"
#include "platform/memory_status.h"
#include "raster/dem.h"
#include "raster/mapa.h"
#include "services/config.h"

namespace {

constexpr int kConsultas = 200000;

int Lado() {
  const char* v = std::getenv("TARVOLIN_BENCH_DEM_SIDE");
  return v != nullptr && std::atoi(v) > 10 ? std::atoi(v) : 10000;
}

std::string& Carpeta() {
  static std::string c;
  return c;
}

// The grid: NAME.hdr, NAME.bil and NAME.prj, and GDAL's colour file of the
// hypsometric ramp.
void Escribe_Rejilla() {
  const int n = Lado();
  const double d = 1.0 / 1200;
  const std::string base = Carpeta() + "grid";
  // Spacings to the last digit, so the grid reaches as far as the floor's.
  std::ofstream(base + ".hdr") << std::setprecision(17) << "BYTEORDER I\nLAYOUT BIL\nNROWS " << n << "\nNCOLS " << n
                               << "\nNBANDS 1\nNBITS 16\nULXMAP 6.0\nULYMAP 46.0\nXDIM " << d << "\nYDIM " << d
                               << "\nNODATA -9999\n";
  std::ofstream(base + ".prj") << "Projection Lat/Long\nDatum WGS 84\n";
  std::vector<int16_t> fila(static_cast<size_t>(n));
  std::ofstream bil(base + ".bil", std::ios::binary);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i)
      fila[static_cast<size_t>(i)] = static_cast<int16_t>(
          1800 + 1500 * std::sin(i * 0.004) * std::cos(j * 0.003) + 200 * std::sin((i + j) * 0.03));
    bil.write(reinterpret_cast<const char*>(fila.data()), static_cast<std::streamsize>(2 * n));
  }
  // The program's unshaded picture is the ramp dimmed by a fixed brightness:
  // gdaldem is given the ramp so dimmed, to make the same picture.
  std::ofstream colores(Carpeta() + "ramp.txt");
  const auto tenue = [](int c) { return c * TFiltroDibDem::kBrilloSinSombreado >> 8; };
  for (const TColorDeg& p : ColorHipsometrico().Pasos())
    colores << p.Valor() << " " << tenue(p.color.red()) << " " << tenue(p.color.green()) << " "
            << tenue(p.color.blue()) << "\n";
}

std::vector<TPuntoCoord>& Posiciones() {
  static std::vector<TPuntoCoord> p = [] {
    std::mt19937 g(12345);
    // Between the outer sample centres, where every side interpolates (beyond
    // them each has its own edge rule).
    const double lado = (Lado() - 1) / 1200.0;
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<TPuntoCoord> v(kConsultas);
    for (TPuntoCoord& c : v) {
      c.lon = 6.0 + u(g) * lado;
      c.lat = 46.0 - u(g) * lado;
    }
    return v;
  }();
  return p;
}

// The grid's samples in memory, in the kind of pages ours reads them into.
struct Rejilla {
  std::unique_ptr<int16_t[]> muestras;
  int n = 0;
};

const Rejilla& Suelo() {
  static const Rejilla r = [] {
    Rejilla g;
    g.n = Lado();
    const size_t bytes = size_t(g.n) * g.n * sizeof(int16_t);
    g.muestras = std::make_unique_for_overwrite<int16_t[]>(size_t(g.n) * g.n);
    platform::HintLargePages(g.muestras.get(), bytes);
    std::ifstream((Carpeta() + "grid.bil").c_str(), std::ios::binary)
        .read(reinterpret_cast<char*>(g.muestras.get()), static_cast<std::streamsize>(bytes));
    return g;
  }();
  return r;
}

// The plain bilinear altitude: sample centres at whole grid units from the
// upper-left one (6 E, 46 N), 1/1200 degree apart.
inline double AlturaSuelo(const Rejilla& g, const TPuntoCoord& c) {
  const double fx = (c.lon - 6.0) * 1200, fy = (46.0 - c.lat) * 1200;
  const int ix = std::min(std::max(static_cast<int>(fx), 0), g.n - 2);
  const int iy = std::min(std::max(static_cast<int>(fy), 0), g.n - 2);
  const int16_t* s = g.muestras.get() + size_t(iy) * g.n + ix;
  const double tx = fx - ix, ty = fy - iy;
  return (s[0] * (1 - tx) + s[1] * tx) * (1 - ty) + (s[g.n] * (1 - tx) + s[g.n + 1] * tx) * ty;
}

void Floor_Altitudes(benchmark::State& state) {
  const Rejilla& g = Suelo();
  const std::vector<TPuntoCoord>& posiciones = Posiciones();
  for (auto _ : state) {
    double suma = 0;
    for (const TPuntoCoord& c : posiciones) suma += AlturaSuelo(g, c);
    benchmark::DoNotOptimize(suma);
  }
}

void Ours_Altitudes(benchmark::State& state) {
  Tdem dem(nullptr, nullptr);
  DString error;
  if (!dem.Lee2((Carpeta() + "grid.hdr").c_str(), error, true, nullptr)) state.SkipWithError(error.Text());
  const std::vector<TPuntoCoord>& posiciones = Posiciones();
  for (auto _ : state) {
    double suma = 0;
    for (const TPuntoCoord& c : posiciones) suma += dem.Altura_Punto(c, -9999);
    benchmark::DoNotOptimize(suma);
  }
}

// GDAL's bilinear altitude at c from the 2 x 2 samples around it; NaN when
// the read fails. `inv` is the dataset's inverse geotransform.
double AlturaGdal(GDALRasterBandH banda, const double* inv, const TPuntoCoord& c) {
  const int n = Lado();
  // Pixel centres sit at half pixels in GDAL's geotransform.
  const double px = inv[0] + inv[1] * c.lon + inv[2] * c.lat - 0.5;
  const double py = inv[3] + inv[4] * c.lon + inv[5] * c.lat - 0.5;
  const int ix = std::min(std::max(static_cast<int>(px), 0), n - 2);
  const int iy = std::min(std::max(static_cast<int>(py), 0), n - 2);
  int16_t s[4];
  if (GDALRasterIO(banda, GF_Read, ix, iy, 2, 2, s, 2, 2, GDT_Int16, 0, 0) != CE_None) return std::nan("");
  const double tx = px - ix, ty = py - iy;
  return (s[0] * (1 - tx) + s[1] * tx) * (1 - ty) + (s[2] * (1 - tx) + s[3] * tx) * ty;
}

void Gdal_Altitudes(benchmark::State& state) {
  GDALDatasetH ds = GDALOpen((Carpeta() + "grid.bil").c_str(), GA_ReadOnly);
  if (ds == nullptr) {
    state.SkipWithError("GDAL cannot open the grid");
    return;
  }
  GDALRasterBandH banda = GDALGetRasterBand(ds, 1);
  double gt[6], inv[6];
  if (GDALGetGeoTransform(ds, gt) != CE_None || !GDALInvGeoTransform(gt, inv)) {
    state.SkipWithError("no geotransform");
    GDALClose(ds);
    return;
  }
  const std::vector<TPuntoCoord>& posiciones = Posiciones();
  for (auto _ : state) {
    double suma = 0;
    for (const TPuntoCoord& c : posiciones) suma += AlturaGdal(banda, inv, c);
    benchmark::DoNotOptimize(suma);
  }
  GDALClose(ds);
}

void Ours_Picture(benchmark::State& state, bool sombra) {
  Config().Sombreado_Todo_DEM.Set(sombra);
  const double cpu = bench::CpuProceso();
  for (auto _ : state) {
    Tdem dem(nullptr, nullptr);
    DString error;
    if (!dem.Lee((Carpeta() + "grid.hdr").c_str(), error, nullptr) || dem.Mapa() == nullptr ||
        dem.Mapa()->visor == nullptr)
      state.SkipWithError("no picture");
    benchmark::DoNotOptimize(dem.Mapa());
  }
  bench::CuentaCpu(state, cpu);
}

void Ours_Hypsometric(benchmark::State& state) { Ours_Picture(state, false); }
void Ours_Shaded(benchmark::State& state) { Ours_Picture(state, true); }

// One GDAL DEM process on the open grid into memory (closed by the caller);
// null when it fails.
GDALDatasetH Gdal_Proceso(GDALDatasetH ds, const char* proceso) {
  const std::string colores = Carpeta() + "ramp.txt";
  char* args[] = {const_cast<char*>("-of"), const_cast<char*>("MEM"), nullptr};
  GDALDEMProcessingOptions* o = GDALDEMProcessingOptionsNew(args, nullptr);
  int error = 0;
  GDALDatasetH out = GDALDEMProcessing("", ds, proceso, std::string(proceso) == "color-relief" ? colores.c_str() : nullptr,
                                       o, &error);
  GDALDEMProcessingOptionsFree(o);
  return out;
}

bool Gdal_Proceso_Cerrado(GDALDatasetH ds, const char* proceso) {
  GDALDatasetH out = Gdal_Proceso(ds, proceso);
  benchmark::DoNotOptimize(out);
  if (out == nullptr) return false;
  GDALClose(out);
  return true;
}

void Gdal_Dem(benchmark::State& state, bool sombra) {
  const double cpu = bench::CpuProceso();
  for (auto _ : state) {
    GDALDatasetH ds = GDALOpen((Carpeta() + "grid.bil").c_str(), GA_ReadOnly);
    if (ds == nullptr || !Gdal_Proceso_Cerrado(ds, "color-relief") || (sombra && !Gdal_Proceso_Cerrado(ds, "hillshade")))
      state.SkipWithError("gdaldem failed");
    if (ds != nullptr) GDALClose(ds);
  }
  bench::CuentaCpu(state, cpu);
}

void Gdal_ColorRelief(benchmark::State& state) { Gdal_Dem(state, false); }
void Gdal_ColorRelief_Hillshade(benchmark::State& state) { Gdal_Dem(state, true); }

// Ours, the floor and GDAL give the same altitudes at every position.
bool MismasAlturas() {
  Tdem dem(nullptr, nullptr);
  DString error;
  GDALDatasetH ds = GDALOpen((Carpeta() + "grid.bil").c_str(), GA_ReadOnly);
  double gt[6], inv[6];
  if (!dem.Lee2((Carpeta() + "grid.hdr").c_str(), error, true, nullptr) || ds == nullptr ||
      GDALGetGeoTransform(ds, gt) != CE_None || !GDALInvGeoTransform(gt, inv)) {
    std::fprintf(stderr, "the grid cannot be opened by both sides for the comparison %s\n", error.Text());
    if (ds != nullptr) GDALClose(ds);
    return false;
  }
  double suelo = 0, gdal = 0;  // largest differences from ours, metres
  for (const TPuntoCoord& c : Posiciones()) {
    const double a = dem.Altura_Punto(c, -9999);
    suelo = std::max(suelo, std::fabs(a - AlturaSuelo(Suelo(), c)));
    const double g = AlturaGdal(GDALGetRasterBand(ds, 1), inv, c);
    gdal = std::max(gdal, std::isnan(g) ? HUGE_VAL : std::fabs(a - g));
  }
  GDALClose(ds);
  std::printf("Altitudes at %d positions: largest difference from ours %.2g m (floor), %.2g m (GDAL)\n", kConsultas,
              suelo, gdal);
  return suelo < 1e-3 && gdal < 1e-3;
}

// Our hypsometric picture and gdaldem's color-relief of the grid, pixel for
// pixel in RGB565.
bool MismosColores() {
  Config().Sombreado_Todo_DEM.Set(false);
  Tdem dem(nullptr, nullptr);
  DString error;
  GDALDatasetH ds = GDALOpen((Carpeta() + "grid.bil").c_str(), GA_ReadOnly);
  GDALDatasetH color = ds != nullptr ? Gdal_Proceso(ds, "color-relief") : nullptr;
  const int n = Lado();
  const TDibIGformat* nuestra = dem.Lee((Carpeta() + "grid.hdr").c_str(), error, nullptr) && dem.Mapa() != nullptr
                              ? dem.Mapa()->visor.get()
                              : nullptr;
  bool ok = color != nullptr && nuestra != nullptr && nuestra->GetWidth() == n && std::abs(nuestra->GetHeight()) == n;
  long distintos = 0;
  int mayor = 0;  // largest difference of a 565 channel
  std::vector<uint8_t> fila(size_t(n) * 3);
  for (int y = 0; y < n && ok; ++y) {
    ok = GDALDatasetRasterIO(color, GF_Read, 0, y, n, 1, fila.data(), n, 1, GDT_Byte, 3, nullptr, 3, n * 3, 1) ==
         CE_None;
    for (int x = 0; x < n && ok; ++x) {
      const int a = nuestra->GetPixelValue(x, y), b = Rgb565(fila[x * 3], fila[x * 3 + 1], fila[x * 3 + 2]);
      if (a == b) continue;
      ++distintos;
      mayor = std::max({mayor, std::abs((a >> 11) - (b >> 11)), std::abs(((a >> 5) & 63) - ((b >> 5) & 63)),
                        std::abs((a & 31) - (b & 31))});
    }
  }
  if (color != nullptr) GDALClose(color);
  if (ds != nullptr) GDALClose(ds);
  if (!ok) {
    std::fprintf(stderr, "the hypsometric pictures cannot be made by both sides for the comparison\n");
    return false;
  }
  std::printf("Hypsometric picture: %ld of %lld pixels differ from gdaldem's color-relief (largest RGB565 channel"
              " difference %d)\n",
              distintos, static_cast<long long>(n) * n, mayor);
  return true;
}

BENCHMARK(Floor_Altitudes)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(Ours_Altitudes)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(Gdal_Altitudes)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(Ours_Hypsometric)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Gdal_ColorRelief)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Ours_Shaded)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Gdal_ColorRelief_Hillshade)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Settings and user files go to a private folder, never the user's own.
  char plantilla[] = "/tmp/tarvolin-bench-dem-XXXXXX";
  if (mkdtemp(plantilla) == nullptr) return 1;
  Carpeta() = std::string(plantilla) + "/";
  setenv("TARVOLIN_CONFIG_DIR", (Carpeta() + "config").c_str(), 1);
  setenv("TARVOLIN_HOME", (Carpeta() + "home").c_str(), 1);
  // The pictures are drawn with their labels: the language they are drawn in is loaded.
  if (!bench::LoadTextsAndDatums()) return 1;
  ListaProyecciones().Lee_Proyecciones_TM_Usuario({}, nullptr);
  Config().Datum.Set(0);
  Config().DEM_Max_Size_Filtering.Set(1 << 30);
  Config().Salto_Color_Todo_DEM.Set(0);
  Config().Pintar_Curvas_Nivel_DEM.Set(false);
  GDALAllRegister();
  Escribe_Rejilla();
  std::printf("Grid: %d x %d int16 samples\n", Lado(), Lado());
  // The aims: altitudes within 1.5x of the plain bilinear loop's time, and
  // 10x GDAL's per-point reads; each picture 3x gdaldem's.
  const int r = !MismasAlturas() || !MismosColores() ? 1 : bench::RunWithRatios(argc, argv,
                                     {{"Ours_Altitudes/iterations:20", "Floor_Altitudes/iterations:20", 1 / 1.5},
                                      {"Ours_Altitudes/iterations:20", "Gdal_Altitudes/iterations:20", 10.0},
                                      {"Ours_Hypsometric/iterations:3", "Gdal_ColorRelief/iterations:3", 3.0},
                                      {"Ours_Shaded/iterations:3", "Gdal_ColorRelief_Hillshade/iterations:3", 3.0}});
  std::printf("Pictures: ours reads the grid and colours it on up to four cores, gdaldem works on one: compare\n"
              "cpu_ms_all_threads for the work per core, or pin the run to one core (taskset -c 0).\n");
  for (const char* f : {"grid.hdr", "grid.bil", "grid.prj", "ramp.txt"}) std::remove((Carpeta() + f).c_str());
  std::system(("rm -rf '" + Carpeta() + "'").c_str());
  return r;
}
