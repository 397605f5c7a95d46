// Tiled maps: an 800 x 480 window read at factors 1 and 1/4 from a
// 20000 x 20000 map in the program's tiled container (through the image loader,
// the tile-cache viewer and the container viewer) against GDAL's RasterIO of
// the same window from a tiled GeoTIFF with averaged overviews holding the same
// pixels (both deflate-compressed, tiles of 256). Cold: the file is opened, the
// window read and the file closed each time (the tile cache empty, the
// operating system's file cache warm); cached: the same window again from an
// open file. Opening a container of about 10 MB and one of about 1 GB is
// timed against opening GeoTIFFs of the same sizes.
//
// Both sides read on the same number of threads: a cold read of ours spreads
// its tiles over the tile cache's reader threads (up to three beside the
// caller, one fewer than the processors the program may run on), and GDAL is
// given as many (GDAL_NUM_THREADS), with which it inflates a window's tiles on
// several threads. The process runs as the program runs: no allocator or
// other settings of its own. Pin it to see a given number of cores
// (taskset -c 0,1 or taskset -c 0-3); the cores and threads are printed. The
// cold reads also count the processor time of every thread of the process
// (cpu_ms_all_threads), the work of a read however loaded the machine is.
// Before timing, the two files are shown to give the same window: the same
// pixels at factor 1.
//
// The files are written on the first run into the folder TARVOLIN_BENCH_DATA
// (about 2.5 GB, a few minutes) and reused afterwards. Prints reference time
// / our time.
#include <benchmark/benchmark.h>
#include <gdal.h>
#include <cpl_conv.h>
#include <cpl_string.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/cpu_proceso.h"
#include "bench/ratio_report.h"
#include "graphics/dib_format.h"
#include "graphics/rgb565.h"
#include "platform/thread.h"
#include "raster/cache_celdas_general.h"
#include "raster/visor_tarvolin.h"
#include "raster/visores.h"
#include "services/config.h"

namespace {

constexpr int kLado = 20000, kPequeno = 2000, kCelda = 256;
constexpr int kVentanaW = 800, kVentanaH = 480;

std::string Carpeta() { return TARVOLIN_BENCH_DATA; }
std::string Ruta(const char* nombre) { return Carpeta() + "/" + nombre; }

// The picture: colour fields with 6 bits of noise per channel, so the files
// hold about 0.75 bytes per source byte.
inline void Pixel(int x, int y, std::uint8_t* bgr) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(y) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  bgr[0] = static_cast<std::uint8_t>(((x >> 6) & 0xC0) | (h & 0x3F));
  bgr[1] = static_cast<std::uint8_t>(((y >> 6) & 0xC0) | ((h >> 8) & 0x3F));
  bgr[2] = static_cast<std::uint8_t>((((x + y) >> 7) & 0xC0) | ((h >> 16) & 0x3F));
}

// ---- A container writer from the format's tables (the program only reads them) ----

void Pon32(std::vector<std::uint8_t>& b, std::int32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(v) >> (8 * i)));
}
void Pon64(std::vector<std::uint8_t>& b, std::int64_t v) {
  for (int i = 0; i < 8; ++i) b.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
}

// One level being written: a band of whole tile rows, filled from the finer
// level's band by 2 x 2 means.
struct Nivel {
  int w, h;
  std::vector<std::uint8_t> banda;  // rows of w x 3 bytes (blue, green, red)
  int filas_banda = 0, fila_siguiente = 0;
  std::vector<std::int64_t> celdas;  // tile offsets, row-major
};

class Escritor {
 public:
  Escritor(const std::string& ruta, int lado) : lado_(lado) {
    f_ = std::fopen(ruta.c_str(), "wb");
    int w = lado;
    for (int i = 0; i < 8 && w >= 1; ++i, w /= 2) niveles_.push_back(Nivel{w, w, {}, 0, 0, {}});
  }
  bool Escribe() {
    if (f_ == nullptr) return false;
    std::vector<std::uint8_t> cabecera(std::begin(kMagia), std::end(kMagia) - 1);
    Pon32(cabecera, 8);
    Pon32(cabecera, 0);
    Pon32(cabecera, 0);
    for (int v : {lado_, -lado_, 24, 0, kCelda, kCelda}) Pon32(cabecera, v);
    Pon64(cabecera, 0);
    Pon32(cabecera, 0);
    Pon32(cabecera, static_cast<int>(niveles_.size()));
    pos_tabla_ = static_cast<long>(cabecera.size());
    for (std::size_t i = 0; i < niveles_.size(); ++i) Pon64(cabecera, 0);
    Escribe_Bytes(cabecera);
    Nivel& base = niveles_[0];
    for (int y0 = 0; y0 < lado_; y0 += kCelda) {
      const int filas = std::min(kCelda, lado_ - y0);
      base.banda.resize(static_cast<std::size_t>(filas) * base.w * 3);
      for (int y = 0; y < filas; ++y)
        for (int x = 0; x < base.w; ++x) Pixel(x, y0 + y, &base.banda[(static_cast<std::size_t>(y) * base.w + x) * 3]);
      base.filas_banda = filas;
      Vacia_Banda(0);
    }
    for (std::size_t i = 1; i < niveles_.size(); ++i)
      if (niveles_[i].filas_banda > 0) Vacia_Banda(i);
    // Level headers and tile tables at the end, then their positions.
    std::vector<std::int64_t> posiciones;
    for (Nivel& n : niveles_) {
      std::vector<std::uint8_t> b;
      posiciones.push_back(std::ftell(f_));
      Pon32(b, n.w);
      Pon32(b, -n.h);
      Pon32(b, (n.w + kCelda - 1) / kCelda);
      Pon32(b, (n.h + kCelda - 1) / kCelda);
      for (std::int64_t o : n.celdas) Pon64(b, o);
      Escribe_Bytes(b);
    }
    std::vector<std::uint8_t> tabla;
    for (std::int64_t p : posiciones) Pon64(tabla, p);
    std::fseek(f_, pos_tabla_, SEEK_SET);
    Escribe_Bytes(tabla);
    const bool ok = std::fclose(f_) == 0 && ok_;
    f_ = nullptr;
    return ok;
  }

 private:
  static constexpr char kMagia[] = "TarvolinRasterImage";

  void Escribe_Bytes(const std::vector<std::uint8_t>& b) { ok_ &= std::fwrite(b.data(), 1, b.size(), f_) == b.size(); }

  // Writes the band's tiles, then halves it into the next level.
  void Vacia_Banda(std::size_t i) {
    Nivel& n = niveles_[i];
    const int fila_celdas = n.fila_siguiente, filas = n.filas_banda;
    for (int x0 = 0; x0 < n.w; x0 += kCelda) {
      const int cw = std::min(kCelda, n.w - x0), fila_bytes = ((cw * 24 + 31) / 32) * 4;
      std::vector<std::uint8_t> crudo(static_cast<std::size_t>(fila_bytes) * filas);
      for (int y = 0; y < filas; ++y)
        std::memcpy(&crudo[static_cast<std::size_t>(y) * fila_bytes],
                    &n.banda[(static_cast<std::size_t>(y) * n.w + x0) * 3], static_cast<std::size_t>(cw) * 3);
      uLongf largo = compressBound(static_cast<uLong>(crudo.size()));
      std::vector<std::uint8_t> z(largo);
      compress2(z.data(), &largo, crudo.data(), static_cast<uLong>(crudo.size()), 1);
      n.celdas.push_back(std::ftell(f_));
      std::vector<std::uint8_t> registro;
      Pon32(registro, 2);
      Pon32(registro, cw);
      Pon32(registro, -filas);
      Pon32(registro, static_cast<std::int32_t>(largo));
      registro.insert(registro.end(), z.begin(), z.begin() + static_cast<std::ptrdiff_t>(largo));
      Escribe_Bytes(registro);
    }
    n.fila_siguiente = fila_celdas + 1;
    if (i + 1 < niveles_.size()) {
      Nivel& g = niveles_[i + 1];
      // Bands are whole tile rows (even) but the last: floor halving, as the level sizes.
      const int filas_g = filas / 2;
      for (int y = 0; y < filas_g; ++y) {
        const std::size_t base = g.banda.size();
        g.banda.resize(base + static_cast<std::size_t>(g.w) * 3);
        for (int x = 0; x < g.w; ++x)
          for (int c = 0; c < 3; ++c) {
            auto px = [&](int dx, int dy) {
              return int{n.banda[((static_cast<std::size_t>(2 * y + dy)) * n.w + 2 * x + dx) * 3 + c]};
            };
            g.banda[base + static_cast<std::size_t>(x) * 3 + c] =
                static_cast<std::uint8_t>((px(0, 0) + px(1, 0) + px(0, 1) + px(1, 1) + 2) / 4);
          }
        ++g.filas_banda;
      }
      if (g.filas_banda >= kCelda) Vacia_Banda(i + 1);
    }
    n.banda.clear();
    n.filas_banda = 0;
  }

  int lado_;
  std::FILE* f_ = nullptr;
  long pos_tabla_ = 0;
  bool ok_ = true;
  std::vector<Nivel> niveles_;
};

bool Contenedor(const char* nombre, int lado) {
  const std::string ruta = Ruta(nombre), temporal = ruta + ".tmp";
  if (std::filesystem::exists(ruta)) return true;
  Escritor e(temporal, lado);
  if (!e.Escribe()) return false;
  std::filesystem::rename(temporal, ruta);
  return true;
}

// ---- The reference: a tiled, deflated GeoTIFF with averaged overviews ----

bool GeoTiff(const char* nombre, int lado) {
  const std::string ruta = Ruta(nombre), temporal = ruta + ".tmp.tif";
  if (std::filesystem::exists(ruta)) return true;
  GDALDriverH tiff = GDALGetDriverByName("GTiff");
  char** opciones = nullptr;
  opciones = CSLSetNameValue(opciones, "TILED", "YES");
  opciones = CSLSetNameValue(opciones, "BLOCKXSIZE", "256");
  opciones = CSLSetNameValue(opciones, "BLOCKYSIZE", "256");
  opciones = CSLSetNameValue(opciones, "COMPRESS", "DEFLATE");
  opciones = CSLSetNameValue(opciones, "ZLEVEL", "1");
  opciones = CSLSetNameValue(opciones, "BIGTIFF", "IF_SAFER");
  GDALDatasetH ds = GDALCreate(tiff, temporal.c_str(), lado, lado, 3, GDT_Byte, opciones);
  CSLDestroy(opciones);
  if (ds == nullptr) return false;
  std::vector<std::uint8_t> banda(static_cast<std::size_t>(lado) * kCelda * 3);
  const int bandas[3] = {3, 2, 1};  // our bytes are blue, green, red
  bool ok = true;
  for (int y0 = 0; y0 < lado && ok; y0 += kCelda) {
    const int filas = std::min(kCelda, lado - y0);
    for (int y = 0; y < filas; ++y)
      for (int x = 0; x < lado; ++x) Pixel(x, y0 + y, &banda[(static_cast<std::size_t>(y) * lado + x) * 3]);
    ok = GDALDatasetRasterIO(ds, GF_Write, 0, y0, lado, filas, banda.data(), lado, filas, GDT_Byte, 3,
                             const_cast<int*>(bandas), 3, lado * 3, 1) == CE_None;
  }
  int factores[7] = {2, 4, 8, 16, 32, 64, 128};
  const int n = lado >= 20000 ? 7 : 4;
  ok = ok && GDALBuildOverviews(ds, "AVERAGE", n, factores, 0, nullptr, nullptr, nullptr) == CE_None;
  GDALClose(ds);
  if (ok) std::filesystem::rename(temporal, ruta);
  return ok;
}

const char kGrande[] = "map20000.rmap", kGrandeTif[] = "map20000.tif";
const char kPequenoR[] = "map2000.rmap", kPequenoTif[] = "map2000.tif";

// Windows that move over the map, so every cold read meets other tiles. They
// start on a pixel of the level read, so both sides sample the same pixels.
RectI Ventana(int i, int factor) {
  const int w = kVentanaW * factor, h = kVentanaH * factor;
  const int x = (1237 + i * 3571) % (kLado - w) / factor * factor, y = (911 + i * 2719) % (kLado - h) / factor * factor;
  return RectI(x, y, x + w, y + h);
}

bool LeeNuestra(TDibIGformat& imagen, const RectI& s, TDibIG& out) {
  TParamsLeeRaster p;
  p.target = &out;
  p.multithread = false;  // every tile read before the call returns
  RectI origen = s;
  return imagen.ReadRegion(RectI(0, 0, kVentanaW, kVentanaH), origen, &p) == 1;
}

bool LeeGdal(GDALDatasetH ds, const RectI& s, std::vector<std::uint8_t>& buf) {
  return GDALDatasetRasterIO(ds, GF_Read, s.left, s.top, s.Width(), s.Height(), buf.data(), kVentanaW, kVentanaH,
                             GDT_Byte, 3, nullptr, 3, kVentanaW * 3, 1) == CE_None;
}

// Both sides read the same window: at factor 1 the same pixels (ours as the
// 16-bit picture the viewer gives a 24-bit map); at 1/4 each format's own
// averaged level, which may differ by rounding.
bool MismosPixeles() {
  for (int factor : {1, 4}) {
    const RectI s = Ventana(0, factor);
    TDibIGformat imagen;
    DString error;
    TDibIG nuestra;
    std::vector<std::uint8_t> ref(kVentanaW * kVentanaH * 3);
    GDALDatasetH ds = GDALOpen(Ruta(kGrandeTif).c_str(), GA_ReadOnly);
    const bool ok = ds != nullptr && LeeGdal(ds, s, ref) && imagen.Open(Ruta(kGrande).c_str(), error) &&
                    LeeNuestra(imagen, s, nuestra) && nuestra.GetWidth() == kVentanaW &&
                    std::abs(nuestra.GetHeight()) == kVentanaH && nuestra.GetBitsPerPixel() == 16;
    if (ds != nullptr) GDALClose(ds);
    if (!ok) {
      std::fprintf(stderr, "the window at factor %d cannot be read for the comparison %s\n", factor, error.Text());
      return false;
    }
    long distintos = 0;
    int mayor = 0;  // largest difference of a 565 channel
    for (int y = 0; y < kVentanaH; ++y)
      for (int x = 0; x < kVentanaW; ++x) {
        const std::uint8_t* rgb = &ref[(static_cast<std::size_t>(y) * kVentanaW + x) * 3];
        const int a = nuestra.GetPixelValue(x, y), b = Rgb565(rgb[0], rgb[1], rgb[2]);
        if (a == b) continue;
        ++distintos;
        mayor = std::max({mayor, std::abs((a >> 11) - (b >> 11)), std::abs(((a >> 5) & 63) - ((b >> 5) & 63)),
                          std::abs((a & 31) - (b & 31))});
      }
    std::printf("Window at factor %s: %ld of %d pixels differ from GDAL's (largest channel difference %d)\n",
                factor == 1 ? "1" : "1/4", distintos, kVentanaW * kVentanaH, mayor);
    if (factor == 1 && distintos > 0) {
      std::fprintf(stderr, "the two files do not hold the same pixels\n");
      return false;
    }
  }
  return true;
}

void BM_Nuestro_Frio(benchmark::State& st) {
  const int factor = static_cast<int>(st.range(0));
  const double cpu = bench::CpuProceso();
  int i = 0;
  for (auto _ : st) {
    TDibIGformat imagen;
    DString error;
    TDibIG out;
    if (!imagen.Open(Ruta(kGrande).c_str(), error) || !LeeNuestra(imagen, Ventana(i++, factor), out))
      st.SkipWithError(error.Text());
    benchmark::DoNotOptimize(out.GetBits());
  }
  bench::CuentaCpu(st, cpu);
}

void BM_Gdal_Frio(benchmark::State& st) {
  const int factor = static_cast<int>(st.range(0));
  std::vector<std::uint8_t> buf(kVentanaW * kVentanaH * 3);
  const double cpu = bench::CpuProceso();
  int i = 0;
  for (auto _ : st) {
    GDALDatasetH ds = GDALOpen(Ruta(kGrandeTif).c_str(), GA_ReadOnly);
    if (ds == nullptr || !LeeGdal(ds, Ventana(i++, factor), buf)) st.SkipWithError("GDAL read failed");
    GDALClose(ds);
    benchmark::DoNotOptimize(buf.data());
  }
  bench::CuentaCpu(st, cpu);
}

void BM_Nuestro_EnCache(benchmark::State& st) {
  const int factor = static_cast<int>(st.range(0));
  TDibIGformat imagen;
  DString error;
  TDibIG out;
  const RectI s = Ventana(7, factor);
  if (!imagen.Open(Ruta(kGrande).c_str(), error) || !LeeNuestra(imagen, s, out)) st.SkipWithError(error.Text());
  for (auto _ : st) {
    LeeNuestra(imagen, s, out);
    benchmark::DoNotOptimize(out.GetBits());
  }
}

void BM_Gdal_EnCache(benchmark::State& st) {
  const int factor = static_cast<int>(st.range(0));
  std::vector<std::uint8_t> buf(kVentanaW * kVentanaH * 3);
  GDALDatasetH ds = GDALOpen(Ruta(kGrandeTif).c_str(), GA_ReadOnly);
  const RectI s = Ventana(7, factor);
  if (ds == nullptr || !LeeGdal(ds, s, buf)) st.SkipWithError("GDAL read failed");
  for (auto _ : st) {
    LeeGdal(ds, s, buf);
    benchmark::DoNotOptimize(buf.data());
  }
  GDALClose(ds);
}

void BM_Nuestro_Abre(benchmark::State& st) {
  const char* nombre = st.range(0) ? kGrande : kPequenoR;
  for (auto _ : st) {
    TVisorTarvolinFormat v;
    DString error;
    if (!v.Abre(Ruta(nombre).c_str(), error, 1)) st.SkipWithError(error.Text());
    benchmark::DoNotOptimize(v.width);
  }
  st.counters["MB"] = double(std::filesystem::file_size(Ruta(nombre))) / (1 << 20);
}

void BM_Gdal_Abre(benchmark::State& st) {
  const char* nombre = st.range(0) ? kGrandeTif : kPequenoTif;
  for (auto _ : st) {
    GDALDatasetH ds = GDALOpen(Ruta(nombre).c_str(), GA_ReadOnly);
    if (ds == nullptr) st.SkipWithError("GDAL open failed");
    benchmark::DoNotOptimize(GDALGetRasterXSize(ds));
    GDALClose(ds);
  }
  st.counters["MB"] = double(std::filesystem::file_size(Ruta(nombre))) / (1 << 20);
}

BENCHMARK(BM_Nuestro_Frio)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gdal_Frio)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nuestro_EnCache)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Gdal_EnCache)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nuestro_Abre)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Gdal_Abre)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  GDALAllRegister();
  std::filesystem::create_directories(Carpeta());
  if (!Contenedor(kPequenoR, kPequeno) || !GeoTiff(kPequenoTif, kPequeno) || !Contenedor(kGrande, kLado) ||
      !GeoTiff(kGrandeTif, kLado)) {
    std::fprintf(stderr, "cannot write the benchmark files in %s\n", Carpeta().c_str());
    return 1;
  }
  // The tiles of a window and its stand-ins fit in the tile cache (the
  // handheld's default of 3 MB holds less than one 24-bit window).
  Config().Maximum_MegaRAM_Cache_Maps_v25.Set(64);
  InstalaVisoresRaster();
  // GDAL reads with as many threads as ours: the caller and its helpers.
  const int hilos = TCacheCeldas_GENERAL::Ayudantes() + 1;
  CPLSetConfigOption("GDAL_NUM_THREADS", std::to_string(hilos).c_str());
  if (!MismosPixeles()) return 1;
  std::printf("Cold: our tile cache emptied and GDAL's dataset (with its blocks) closed, the system's file cache\n"
              "warm. %d processors usable; each side reads on %d threads (ours: the caller and %d tile-cache\n"
              "readers; GDAL: GDAL_NUM_THREADS=%d).\n\n",
              platform::UsableProcessors(), hilos, hilos - 1, hilos);
  return bench::RunWithRatios(argc, argv,
                              {{"BM_Nuestro_Frio/1", "BM_Gdal_Frio/1"},
                               {"BM_Nuestro_Frio/4", "BM_Gdal_Frio/4"},
                               {"BM_Nuestro_EnCache/1", "BM_Gdal_EnCache/1"},
                               {"BM_Nuestro_EnCache/4", "BM_Gdal_EnCache/4"},
                               {"BM_Nuestro_Abre/0", "BM_Gdal_Abre/0"},
                               {"BM_Nuestro_Abre/1", "BM_Gdal_Abre/1"}});
}
