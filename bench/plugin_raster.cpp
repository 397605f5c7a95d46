// The raster plug-in through the host: a 10000 x 10000 JPEG map and PNG map
// decoded whole and as 256 zones (a 16 x 16 grid, each at full size) by the
// plug-in reader (the zones also a band at a time), against libjpeg-turbo's and libpng's own decode of the same
// files and zones in the same run. Each reference writes into a fresh image
// made as the host makes the plug-in's (the same bitmap class and call, so the
// same kind of pages and the same clearing), rows straight into it. Before
// timing, the whole images and a zone from both sides are compared pixel for
// pixel. Prints reference time / our time, each beside its aim and whether it
// holds.
//
// Zooming over the JPEG map as a user does: the program's map reader (the
// tile cache over the plug-in, as a map window reads it, each run from a
// fresh open) gives the picture of an 800 x 700 window on the image's centre
// at each step of a zoom out from full size to the whole image and back in,
// against libjpeg-turbo decoding the file once, whole at full size (the
// whole-image reference above): the zoom costs less than that one decode when
// the ratio is above 1, its aim; the longest wait of a window for its picture is
// printed beside it. The window at full size is compared first with the
// library's decode.
//
// A zoom key into a new scale of the JPEG map: a fresh open shown whole, then
// five keys in at a hand's pace, each timed to the sharp picture, quiet and
// busy; the worst key is printed beside its aim, 250 ms.
//
// The two images are written once by the libraries themselves into the
// folder TARVOLIN_BENCH_DATA and reused afterwards.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/carga_cpu.h"
#include "bench/cpu_proceso.h"
#include "bench/mapa_sintetico.h"
#include "bench/ratio_report.h"
#include "graphics/dib.h"
#include "graphics/dib_format.h"
#include "raster/visores.h"
#include "vector/lista_plugins.h"
#include "vector/visor_plugin_rasters.h"

namespace {

constexpr int kLado = bench::kLadoMapa;
constexpr int kCuadros = 16;  // zones on each side

std::string Ruta(const char* nombre) { return std::string(TARVOLIN_BENCH_DATA) + "/" + nombre; }
const std::string kJpeg = Ruta("plugin_map_10000.jpg");
const std::string kPng = Ruta("plugin_map_10000.png");

// ---- ours: the host's plug-in reader ----

// Zone runs take as argument how many of the 16 bands of zones they read: a
// PNG zone decodes every row above it, so the whole grid costs about 136
// decodes of the image, and one band alone shows the cost of each call.
int Bandas(const benchmark::State& state) { return static_cast<int>(state.range(0)); }

// One zone of `lado` pixels at (x, y) through the reader.
bool ZonaNuestra(TVisorPlugInRasters& lector, int x, int y, int lado, TDibIG& imagen) {
  TParamsLeeRaster params;
  params.target = &imagen;
  return lector.ReadRegion(RectI(x, y, x + lado, y + lado), RectI(0, 0, lado, lado), params) != 0;
}

// Page faults of the process so far: both sides should take the same.
long Fallos() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  return r.ru_minflt;
}

// Reads the whole image (one zone) or the bands of zones through the reader.
void Nuestro(benchmark::State& state, const std::string& ruta, bool zonas) {
  const long fallos = Fallos();
  for (auto _ : state) {
    TVisorPlugInRasters lector;
    DString error;
    if (!lector.Open(ruta.c_str(), error, 1)) {
      state.SkipWithError(error.Text());
      return;
    }
    const int n = zonas ? kCuadros : 1, lado = kLado / n, bandas = zonas ? Bandas(state) : 1;
    for (int j = 0; j < bandas; ++j)
      for (int i = 0; i < n; ++i) {
        TDibIG imagen;
        if (!ZonaNuestra(lector, i * lado, j * lado, lado, imagen)) {
          state.SkipWithError(lector.ReadError().Text());
          return;
        }
        benchmark::DoNotOptimize(imagen.GetBits());
      }
  }
  state.counters["faults"] = benchmark::Counter(double(Fallos() - fallos), benchmark::Counter::kAvgIterations);
}

// ---- the references ----

// A fresh top-down 24-bit image made as the host makes the plug-in's.
bool Imagen(TDibIG& imagen, int lado) { return imagen.Create(lado, -lado, 24) == 1; }

// Row r of the pixel memory.
uint8_t* FilaDe(TDibIG& imagen, int r) {
  return imagen.GetBits() + static_cast<std::ptrdiff_t>(imagen.GetRowBytes()) * r;
}

// ---- libjpeg-turbo ----

struct ErrorJpeg {
  jpeg_error_mgr mgr;
  std::jmp_buf salto;
};

void SaltaJpeg(j_common_ptr c) { std::longjmp(reinterpret_cast<ErrorJpeg*>(c->err)->salto, 1); }

// The zone (x, y, lado) decoded as the library offers: columns cropped, rows
// above skipped, rows read straight into the image when whole.
bool ZonaJpeg(const std::string& ruta, int x, int y, int lado, TDibIG& imagen) {
  std::FILE* f = std::fopen(ruta.c_str(), "rb");
  if (!f || !Imagen(imagen, lado)) {
    if (f) std::fclose(f);
    return false;
  }
  jpeg_decompress_struct c;
  ErrorJpeg e;
  c.err = jpeg_std_error(&e.mgr);
  e.mgr.error_exit = SaltaJpeg;
  if (setjmp(e.salto)) {
    jpeg_destroy_decompress(&c);
    std::fclose(f);
    return false;
  }
  jpeg_create_decompress(&c);
  jpeg_stdio_src(&c, f);
  jpeg_read_header(&c, TRUE);
  c.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&c);
  // A column of chroma blocks beyond the zone's right edge, so its last
  // pixels are smoothed as in the whole image (the crop widens on the left).
  JDIMENSION inicio = static_cast<JDIMENSION>(x), ancho = static_cast<JDIMENSION>(std::min(lado + 16, kLado - x));
  if (lado < kLado) jpeg_crop_scanline(&c, &inicio, &ancho);
  std::vector<uint8_t> fila(static_cast<size_t>(ancho) * 3);
  if (y > 0) jpeg_skip_scanlines(&c, static_cast<JDIMENSION>(y));
  const size_t desde = static_cast<size_t>(x - static_cast<int>(inicio)) * 3;
  for (int r = 0; r < lado; ++r) {
    uint8_t* destino = FilaDe(imagen, r);
    JSAMPROW filas[1] = {lado < kLado ? fila.data() : destino};
    jpeg_read_scanlines(&c, filas, 1);
    if (lado < kLado) std::copy_n(fila.data() + desde, static_cast<size_t>(lado) * 3, destino);
  }
  jpeg_abort_decompress(&c);
  jpeg_destroy_decompress(&c);
  std::fclose(f);
  benchmark::DoNotOptimize(imagen.GetBits());
  return true;
}

// ---- libpng ----

// The zone: rows decoded from the top down to its last, its columns kept.
bool ZonaPng(const std::string& ruta, int x, int y, int lado, TDibIG& imagen) {
  std::FILE* f = std::fopen(ruta.c_str(), "rb");
  if (!f || !Imagen(imagen, lado)) {
    if (f) std::fclose(f);
    return false;
  }
  std::vector<uint8_t> fila(static_cast<size_t>(kLado) * 3);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  // The same work as the plug-in, which skips the zlib stream's checksum.
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  png_init_io(png, f);
  png_read_info(png, info);
  png_set_bgr(png);
  png_read_update_info(png, info);
  for (int r = 0; r < y + lado; ++r) {
    const bool entera = lado == kLado;
    uint8_t* destino = r >= y ? FilaDe(imagen, r - y) : nullptr;
    png_read_row(png, entera && destino ? destino : fila.data(), nullptr);
    if (destino && !entera) std::copy_n(fila.data() + static_cast<size_t>(x) * 3, static_cast<size_t>(lado) * 3, destino);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  benchmark::DoNotOptimize(imagen.GetBits());
  return true;
}

using Decodificador = bool (*)(const std::string&, int, int, int, TDibIG&);

void Referencia(benchmark::State& state, const std::string& ruta, bool zonas, Decodificador zona) {
  const long fallos = Fallos();
  for (auto _ : state) {
    const int n = zonas ? kCuadros : 1, lado = kLado / n, bandas = zonas ? Bandas(state) : 1;
    for (int j = 0; j < bandas; ++j)
      for (int i = 0; i < n; ++i)
        if (TDibIG imagen; !zona(ruta, i * lado, j * lado, lado, imagen)) {
          state.SkipWithError("the library failed to decode");
          return;
        }
  }
  state.counters["faults"] = benchmark::Counter(double(Fallos() - fallos), benchmark::Counter::kAvgIterations);
}

// The whole image and one zone inside it, from both sides: the same pixels.
bool MismosPixeles(const std::string& ruta, Decodificador referencia) {
  TVisorPlugInRasters lector;
  DString error;
  if (!lector.Open(ruta.c_str(), error, 1)) {
    std::fprintf(stderr, "%s: %s\n", ruta.c_str(), error.Text());
    return false;
  }
  const int zona = kLado / kCuadros;
  for (const int lado : {kLado, zona}) {
    const int x = lado == kLado ? 0 : 5 * zona, y = lado == kLado ? 0 : 9 * zona;
    TDibIG nuestra, suya;
    if (!ZonaNuestra(lector, x, y, lado, nuestra) || !referencia(ruta, x, y, lado, suya) ||
        nuestra.GetWidth() != lado || std::abs(nuestra.GetHeight()) != lado || nuestra.GetBitsPerPixel() != 24) {
      std::fprintf(stderr, "%s: the %d-pixel zone cannot be read by both sides\n", ruta.c_str(), lado);
      return false;
    }
    long distintos = 0;
    int mayor = 0, primera = lado, ultima = -1;  // largest channel difference, columns where they differ
    for (int r = 0; r < lado; ++r) {
      const uint8_t* a = FilaDe(nuestra, nuestra.IsTopDown() ? r : lado - 1 - r);
      const uint8_t* b = FilaDe(suya, r);
      for (int k = 0; k < lado * 3; ++k)
        if (a[k] != b[k]) {
          ++distintos;
          mayor = std::max(mayor, std::abs(a[k] - b[k]));
          primera = std::min(primera, k / 3);
          ultima = std::max(ultima, k / 3);
        }
    }
    std::printf("%s, %d x %d at (%d, %d): %ld channel values differ from the library's (largest difference %d,"
                " columns %d to %d)\n",
                ruta.c_str(), lado, lado, x, y, distintos, mayor, distintos ? primera : 0, distintos ? ultima : 0);
    if (distintos != 0) return false;
  }
  return true;
}

// ---- zooming over the JPEG map ----

constexpr int kVentanaAncho = 800, kVentanaAlto = 700;

// The source pixels a window pixel shows at each step: from full size out, a
// step of 1.25 at a time, until the window shows the whole image, and back in.
std::vector<double> Reducciones() {
  std::vector<double> r = {1.0};
  while (r.back() * kVentanaAlto < kLado) r.push_back(r.back() * 1.25);
  for (size_t i = r.size() - 1; i-- > 0;) r.push_back(r[i]);
  return r;
}

// The part of the image the window shows at reduction r, and the window's
// pixels that show it.
void Ventana(double r, RectI& fuente, RectI& destino) {
  const int w = std::min(kLado, static_cast<int>(kVentanaAncho * r)), h = std::min(kLado, static_cast<int>(kVentanaAlto * r));
  fuente = RectI((kLado - w) / 2, (kLado - h) / 2, (kLado - w) / 2 + w, (kLado - h) / 2 + h);
  destino = RectI(0, 0, static_cast<int>(w / r), static_cast<int>(h / r));
}

// The window's picture at reduction r through the program's map reader.
bool VistaNuestra(TDibIGformat& mapa, double r, TDibIG& imagen) {
  RectI fuente, destino;
  Ventana(r, fuente, destino);
  TParamsLeeRaster params;
  params.target = &imagen;
  params.multithread = false;
  return mapa.ReadRegion(destino, fuente, &params) == 1;
}

// A fresh open of the JPEG map through the program's map reader; false (the
// run skipped with the reason) when it does not open.
bool AbreMapa(benchmark::State& state, TDibIGformat& mapa) {
  DString error;
  if (mapa.Open(kJpeg.c_str(), error)) return true;
  state.SkipWithError(error.Text());
  return false;
}

void BM_JpegZoom_Ours(benchmark::State& state) {
  const long fallos = Fallos();
  const double cpu = bench::CpuProceso();
  double peor = 0;
  for (auto _ : state) {
    TDibIGformat mapa;
    if (!AbreMapa(state, mapa)) return;
    for (const double r : Reducciones()) {
      TDibIG imagen;
      const auto t0 = std::chrono::steady_clock::now();
      if (!VistaNuestra(mapa, r, imagen)) {
        state.SkipWithError("the map reader failed");
        return;
      }
      peor = std::max(peor, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      benchmark::DoNotOptimize(imagen.GetBits());
    }
  }
  // The longest a window waited for its picture: a first visit to a scale.
  state.counters["worst_window_ms"] = peor;
  state.counters["faults"] = benchmark::Counter(double(Fallos() - fallos), benchmark::Counter::kAvgIterations);
  bench::CuentaCpu(state, cpu);
}

// The window at full size through the map reader against the library's
// decode of a zone holding it, in the 5, 6 and 5 bits of a colour the map
// reader's tiles keep. (The reduced windows come from the tile cache's levels,
// which resample on their own; the plug-in's reduced zones are checked against
// djpeg by the tests.)
bool MismaVentana() {
  TDibIGformat mapa;
  DString error;
  if (!mapa.Open(kJpeg.c_str(), error)) {
    std::fprintf(stderr, "%s: %s\n", kJpeg.c_str(), error.Text());
    return false;
  }
  TDibIG nuestra, suya;
  RectI fuente, destino;
  Ventana(1.0, fuente, destino);
  if (!VistaNuestra(mapa, 1.0, nuestra) || nuestra.GetWidth() != destino.Width() ||
      std::abs(nuestra.GetHeight()) != destino.Height() || !ZonaJpeg(kJpeg, fuente.left, fuente.left, kVentanaAncho, suya)) {
    std::fprintf(stderr, "the window at full size cannot be read by both sides\n");
    return false;
  }
  long distintos = 0;
  for (int y = 0; y < destino.Height(); ++y)
    for (int x = 0; x < destino.Width(); ++x) {
      const uint8_t* p = FilaDe(suya, fuente.top - fuente.left + y) + static_cast<size_t>(x) * 3;
      const TColorIG c = nuestra.GetPixel(x, nuestra.IsTopDown() ? y : destino.Height() - 1 - y);
      distintos += (c.red() >> 3) != (p[2] >> 3) || (c.green() >> 2) != (p[1] >> 2) || (c.blue() >> 3) != (p[0] >> 3);
    }
  std::printf("zoom window %d x %d at full size: %ld pixels differ from the library's\n", destino.Width(),
              destino.Height(), distintos);
  return distintos == 0;
}

// ---- a new scale of the JPEG map, as a user's zoom key asks for it ----

// A fresh open of the map shown whole in the window (the overview), then
// kTeclas zoom keys in, 1.25 each as the program's key, each into a scale not
// shown before; each key timed from the key to the sharp picture: the
// window's picture read with every tile it needs (read one after another on
// this thread, where the map window has two readers: the figure errs long).
// The keys come at a hand's pace, 200 ms
// apart (not timed), the first 200 ms after the overview was shown. The worst
// key of all rounds against the aim, quiet and, with the argument 1, busy (a
// process spinning on every core the benchmark may use).
constexpr int kTeclas = 5, kPausaTeclaMs = 200;
constexpr double kObjetivoTeclaMs = 250.0;
double g_peor_tecla[2] = {-1.0, -1.0};

void BM_JpegNewScale_Ours(benchmark::State& state) {
  const bool ocupada = state.range(0) != 0;
  bench::CargaCpu carga;
  if (ocupada) carga.Empieza();
  std::vector<double> ms;
  for (auto _ : state) {
    TDibIGformat mapa;
    if (!AbreMapa(state, mapa)) return;
    double r = static_cast<double>(kLado) / kVentanaAlto;
    TDibIG imagen;
    if (!VistaNuestra(mapa, r, imagen)) {
      state.SkipWithError("the map reader failed");
      return;
    }
    for (int tecla = 0; tecla < kTeclas; ++tecla) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kPausaTeclaMs));
      r /= 1.25;
      const auto t0 = std::chrono::steady_clock::now();
      TDibIG imagen;
    if (!VistaNuestra(mapa, r, imagen)) {
        state.SkipWithError("the map reader failed");
        return;
      }
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_key_ms"] = ms[ms.size() / 2];
  state.counters["worst_key_ms"] = ms.back();
  g_peor_tecla[ocupada ? 1 : 0] = ms.back();
}

void BM_JpegWhole_Ours(benchmark::State& s) { Nuestro(s, kJpeg, false); }
void BM_JpegWhole_Turbo(benchmark::State& s) { Referencia(s, kJpeg, false, ZonaJpeg); }
void BM_JpegZones_Ours(benchmark::State& s) { Nuestro(s, kJpeg, true); }
void BM_JpegZones_Turbo(benchmark::State& s) { Referencia(s, kJpeg, true, ZonaJpeg); }
void BM_PngWhole_Ours(benchmark::State& s) { Nuestro(s, kPng, false); }
void BM_PngWhole_Libpng(benchmark::State& s) { Referencia(s, kPng, false, ZonaPng); }
void BM_PngZones_Ours(benchmark::State& s) { Nuestro(s, kPng, true); }
void BM_PngZones_Libpng(benchmark::State& s) { Referencia(s, kPng, true, ZonaPng); }

// The zone runs decode the image many times over: one iteration a repetition.
// The whole decodes run for two seconds each after a decode not counted: a
// single decode of a 300 MB image varies by up to twice (the kernel clearing
// its fresh pages), and a one-iteration figure told nothing of the decoder;
// a first decode of 2 s or more was that figure, the other side's taken over
// warm iterations.
BENCHMARK(BM_JpegWhole_Ours)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.1)->MinTime(2);
BENCHMARK(BM_JpegWhole_Turbo)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.1)->MinTime(2);
BENCHMARK(BM_JpegZones_Ours)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(1)->Arg(kCuadros);
BENCHMARK(BM_JpegZones_Turbo)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(1)->Arg(kCuadros);
// A zoom out and back in, 27 windows (against BM_JpegWhole_Turbo: one decode of the file).
BENCHMARK(BM_JpegZoom_Ours)->Unit(benchmark::kMillisecond);
// Four fresh opens of the map, five keys each, quiet and busy.
BENCHMARK(BM_JpegNewScale_Ours)->Arg(0)->Arg(1)->ArgName("busy")->Unit(benchmark::kMillisecond)->Iterations(4)
    ->UseRealTime();
BENCHMARK(BM_PngWhole_Ours)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.1)->MinTime(2);
BENCHMARK(BM_PngWhole_Libpng)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.1)->MinTime(2);
BENCHMARK(BM_PngZones_Ours)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(1)->Arg(kCuadros);
BENCHMARK(BM_PngZones_Libpng)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(1)->Arg(kCuadros);

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::create_directories(TARVOLIN_BENCH_DATA);
  if (!bench::Prepara_Una_Vez(kJpeg, bench::Escribe_Jpeg_Mapa) || !bench::Prepara_Una_Vez(kPng, bench::Escribe_Png_Mapa)) {
    std::fprintf(stderr, "cannot write the benchmark images in %s\n", TARVOLIN_BENCH_DATA);
    return 1;
  }
  DString error;
  ListaPlugIns().Carga_PlugIns({TARVOLIN_PLUGIN_DIR}, error);
  if (!ListaPlugIns().Hay_PlugIn_PNG()) {
    std::fprintf(stderr, "the raster plug-in did not load: %s\n", error.Text());
    return 1;
  }
  Instala_Lectores_PlugIn();
  // Large pictures through the tile cache, as the program's start installs it.
  InstalaVisoresRaster();
  if (!MismosPixeles(kJpeg, ZonaJpeg) || !MismosPixeles(kPng, ZonaPng) || !MismaVentana()) return 1;
  // Each aim: the same decode as the library's own at least 0.95 as fast (the
  // plug-in's own work on top of the library's is no more than a twentieth);
  // the zoom's 27 windows at most one whole decode of the file by the library.
  // The whole decodes' names as the library gives them (their settings added).
#define WHOLE(name) "BM_" name "/min_time:2.000/min_warmup_time:0.100"
  const int resultado = bench::RunWithRatios(argc, argv,
                              {{WHOLE("JpegWhole_Ours"), WHOLE("JpegWhole_Turbo"), 0.95},
                               {"BM_JpegZones_Ours/1/iterations:1", "BM_JpegZones_Turbo/1/iterations:1", 0.95},
                               {"BM_JpegZones_Ours/16/iterations:1", "BM_JpegZones_Turbo/16/iterations:1", 0.95},
                               {"BM_JpegZoom_Ours", WHOLE("JpegWhole_Turbo"), 1.0},
                               {WHOLE("PngWhole_Ours"), WHOLE("PngWhole_Libpng"), 0.95},
                               {"BM_PngZones_Ours/1/iterations:1", "BM_PngZones_Libpng/1/iterations:1", 0.95},
                               {"BM_PngZones_Ours/16/iterations:1", "BM_PngZones_Libpng/16/iterations:1", 0.95}});
#undef WHOLE
  // The new scales' worst key beside its aim, quiet and busy.
  if (g_peor_tecla[0] >= 0 || g_peor_tecla[1] >= 0) {
    auto Cifra = [](double v) { return v < 0 ? std::string("not run") : std::to_string(static_cast<int>(v + 0.5)) + " ms"; };
    const double peor = std::max(g_peor_tecla[0], g_peor_tecla[1]);
    std::printf("\na zoom key into a new scale of the JPEG map, to the sharp picture: worst of %d keys x 4 opens, quiet %s,"
                " busy %s  %s\n",
                kTeclas, Cifra(g_peor_tecla[0]).c_str(), Cifra(g_peor_tecla[1]).c_str(),
                bench::AimNote(peor, {bench::Aim::kBelow, kObjetivoTeclaMs, " ms", 0}).c_str());
  }
  return resultado;
}
