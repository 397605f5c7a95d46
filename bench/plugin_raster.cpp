// The raster plug-in through the host: a 10000 x 10000 JPEG map and PNG map
// decoded whole and as 256 zones (a 16 x 16 grid, each at full size) by the
// plug-in reader (the zones also a band at a time), against libjpeg-turbo's and libpng's own decode of the same
// files and zones in the same run. Each reference writes into a fresh image
// made as the host makes the plug-in's (the same bitmap class and call, so the
// same kind of pages and the same clearing), rows straight into it. Before
// timing, the whole images and a zone from both sides are compared pixel for
// pixel. Prints reference time / our time.
//
// The two images are written once by the libraries themselves into the
// folder TARVOLIN_BENCH_DATA and reused afterwards.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/resource.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/mapa_sintetico.h"
#include "bench/ratio_report.h"
#include "graphics/dib.h"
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

void BM_JpegWhole_Ours(benchmark::State& s) { Nuestro(s, kJpeg, false); }
void BM_JpegWhole_Turbo(benchmark::State& s) { Referencia(s, kJpeg, false, ZonaJpeg); }
void BM_JpegZones_Ours(benchmark::State& s) { Nuestro(s, kJpeg, true); }
void BM_JpegZones_Turbo(benchmark::State& s) { Referencia(s, kJpeg, true, ZonaJpeg); }
void BM_PngWhole_Ours(benchmark::State& s) { Nuestro(s, kPng, false); }
void BM_PngWhole_Libpng(benchmark::State& s) { Referencia(s, kPng, false, ZonaPng); }
void BM_PngZones_Ours(benchmark::State& s) { Nuestro(s, kPng, true); }
void BM_PngZones_Libpng(benchmark::State& s) { Referencia(s, kPng, true, ZonaPng); }

// The zone runs decode the image many times over: one iteration a repetition.
BENCHMARK(BM_JpegWhole_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegWhole_Turbo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegZones_Ours)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(1)->Arg(kCuadros);
BENCHMARK(BM_JpegZones_Turbo)->Unit(benchmark::kMillisecond)->Iterations(1)->Arg(1)->Arg(kCuadros);
BENCHMARK(BM_PngWhole_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngWhole_Libpng)->Unit(benchmark::kMillisecond);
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
  if (!MismosPixeles(kJpeg, ZonaJpeg) || !MismosPixeles(kPng, ZonaPng)) return 1;
  return bench::RunWithRatios(argc, argv,
                              {{"BM_JpegWhole_Ours", "BM_JpegWhole_Turbo"},
                               {"BM_JpegZones_Ours/1/iterations:1", "BM_JpegZones_Turbo/1/iterations:1"},
                               {"BM_JpegZones_Ours/16/iterations:1", "BM_JpegZones_Turbo/16/iterations:1"},
                               {"BM_PngWhole_Ours", "BM_PngWhole_Libpng"},
                               {"BM_PngZones_Ours/1/iterations:1", "BM_PngZones_Libpng/1/iterations:1"},
                               {"BM_PngZones_Ours/16/iterations:1", "BM_PngZones_Libpng/16/iterations:1"}});
}
