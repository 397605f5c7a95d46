// Elevation grids against GDAL on the same BIL grid (int16, geographic, a
// 10,000 x 10,000 grid of hills written once into a temporary folder):
//  - Altitudes: 200,000 random positions per iteration, Tdem::Altura_Punto
//    (bilinear) against GDAL reading the 2 x 2 samples around each point
//    (GDALRasterIO on the open dataset, warm block cache) with the same
//    bilinear step; both sides hold the grid open.
//  - Pictures: reading the grid and building its coloured picture in memory:
//    Tdem::Lee with the hypsometric colours (shading off) against GDAL's
//    DEM processing "color-relief" (the same ramp, MEM output), and the shaded
//    hypsometric picture against "hillshade" plus "color-relief": GDAL's way
//    to both pictures our one pass makes (their blend left out, which favours
//    GDAL). GDAL writes 8-bit channels where ours are RGB565. Ours reads the
//    grid and colours the picture on up to four cores; GDAL on one.
// Both sides take large blocks fresh from the system at each iteration (cold).
// The grid size can be set with TARVOLIN_BENCH_DEM_SIDE (default 10000; a
// small grid, e.g. 400, fits in the processor's cache and shows what the
// altitudes cost without waiting for memory).
//
//   build/release/bench/bench_elevation
#include <gdal.h>
#include <gdal_utils.h>
#include <malloc.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/datum_list.h"
#include "bench/ratio_report.h"
#include "geodesy/lista_proyecciones.h"
#include "graphics/color_variable.h"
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
  std::ofstream(base + ".hdr") << "BYTEORDER I\nLAYOUT BIL\nNROWS " << n << "\nNCOLS " << n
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
  std::ofstream colores(Carpeta() + "ramp.txt");
  for (const TColorDeg& p : ColorHipsometrico().Pasos())
    colores << p.Valor() << " " << int(p.color.red()) << " " << int(p.color.green()) << " " << int(p.color.blue())
            << "\n";
}

std::vector<TPuntoCoord>& Posiciones() {
  static std::vector<TPuntoCoord> p = [] {
    std::mt19937 g(12345);
    const double lado = Lado() / 1200.0;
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
  const int n = Lado();
  const std::vector<TPuntoCoord>& posiciones = Posiciones();
  for (auto _ : state) {
    double suma = 0;
    for (const TPuntoCoord& c : posiciones) {
      // Pixel centres sit at half pixels in GDAL's geotransform.
      const double px = inv[0] + inv[1] * c.lon + inv[2] * c.lat - 0.5;
      const double py = inv[3] + inv[4] * c.lon + inv[5] * c.lat - 0.5;
      const int ix = std::min(std::max(static_cast<int>(px), 0), n - 2);
      const int iy = std::min(std::max(static_cast<int>(py), 0), n - 2);
      int16_t s[4];
      if (GDALRasterIO(banda, GF_Read, ix, iy, 2, 2, s, 2, 2, GDT_Int16, 0, 0) != CE_None) continue;
      const double tx = px - ix, ty = py - iy;
      suma += (s[0] * (1 - tx) + s[1] * tx) * (1 - ty) + (s[2] * (1 - tx) + s[3] * tx) * ty;
    }
    benchmark::DoNotOptimize(suma);
  }
  GDALClose(ds);
}

void Ours_Picture(benchmark::State& state, bool sombra) {
  Config().Sombreado_Todo_DEM.Set(sombra);
  for (auto _ : state) {
    Tdem dem(nullptr, nullptr);
    DString error;
    if (!dem.Lee((Carpeta() + "grid.hdr").c_str(), error, nullptr) || dem.Mapa() == nullptr ||
        dem.Mapa()->visor == nullptr)
      state.SkipWithError("no picture");
    benchmark::DoNotOptimize(dem.Mapa());
  }
}

void Ours_Hypsometric(benchmark::State& state) { Ours_Picture(state, false); }
void Ours_Shaded(benchmark::State& state) { Ours_Picture(state, true); }

// One GDAL DEM process on the open grid into memory; false when it fails.
bool Gdal_Proceso(GDALDatasetH ds, const char* proceso) {
  const std::string colores = Carpeta() + "ramp.txt";
  char* args[] = {const_cast<char*>("-of"), const_cast<char*>("MEM"), nullptr};
  GDALDEMProcessingOptions* o = GDALDEMProcessingOptionsNew(args, nullptr);
  int error = 0;
  GDALDatasetH out = GDALDEMProcessing("", ds, proceso, std::string(proceso) == "color-relief" ? colores.c_str() : nullptr,
                                       o, &error);
  benchmark::DoNotOptimize(out);
  GDALDEMProcessingOptionsFree(o);
  if (out == nullptr) return false;
  GDALClose(out);
  return true;
}

void Gdal_Dem(benchmark::State& state, bool sombra) {
  for (auto _ : state) {
    GDALDatasetH ds = GDALOpen((Carpeta() + "grid.bil").c_str(), GA_ReadOnly);
    if (ds == nullptr || !Gdal_Proceso(ds, "color-relief") || (sombra && !Gdal_Proceso(ds, "hillshade")))
      state.SkipWithError("gdaldem failed");
    if (ds != nullptr) GDALClose(ds);
  }
}

void Gdal_ColorRelief(benchmark::State& state) { Gdal_Dem(state, false); }
void Gdal_ColorRelief_Hillshade(benchmark::State& state) { Gdal_Dem(state, true); }

BENCHMARK(Ours_Altitudes)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(Gdal_Altitudes)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(Ours_Hypsometric)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Gdal_ColorRelief)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Ours_Shaded)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(Gdal_ColorRelief_Hillshade)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Large blocks always come fresh from the system, so each picture pays its
  // first touch of memory on both sides, as a user opening a grid does (the
  // allocator would otherwise keep earlier iterations' blocks for one side).
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  // Settings and user files go to a private folder, never the user's own.
  char plantilla[] = "/tmp/tarvolin-bench-dem-XXXXXX";
  if (mkdtemp(plantilla) == nullptr) return 1;
  Carpeta() = std::string(plantilla) + "/";
  setenv("TARVOLIN_CONFIG_DIR", (Carpeta() + "config").c_str(), 1);
  setenv("TARVOLIN_HOME", (Carpeta() + "home").c_str(), 1);
  if (!bench::LoadDatums()) return 1;
  ListaProyecciones().Lee_Proyecciones_TM_Usuario({}, nullptr);
  Config().Datum.Set(0);
  Config().DEM_Max_Size_Filtering.Set(1 << 30);
  Config().Salto_Color_Todo_DEM.Set(0);
  Config().Pintar_Curvas_Nivel_DEM.Set(false);
  GDALAllRegister();
  Escribe_Rejilla();
  std::printf("Grid: %d x %d int16 samples\n", Lado(), Lado());
  const int r = bench::RunWithRatios(argc, argv,
                                     {{"Ours_Altitudes/iterations:20", "Gdal_Altitudes/iterations:20"},
                                      {"Ours_Hypsometric/iterations:3", "Gdal_ColorRelief/iterations:3"},
                                      {"Ours_Shaded/iterations:3", "Gdal_ColorRelief_Hillshade/iterations:3"}});
  std::printf("Pictures: ours reads the grid and colours it on up to four cores; gdaldem works on one.\n");
  for (const char* f : {"grid.hdr", "grid.bil", "grid.prj", "ramp.txt"}) std::remove((Carpeta() + f).c_str());
  std::system(("rm -rf '" + Carpeta() + "'").c_str());
  return r;
}
