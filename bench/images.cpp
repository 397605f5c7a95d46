// Image decoding: our GIF decoder against giflib's DGifSlurp on the same
// 2000 x 2000 file, and our 24-bit BMP reader on a 4000 x 4000 file against
// reading the file's bytes into memory. Prints reference time / our time.
// Before timing, the GIF's pixels are compared with giflib's; the BMP has no
// decoding reference (its floor only reads the bytes).
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/ratio_report.h"
#include "graphics/dib.h"
#include "graphics/gif_codec.h"
#include "services/fichero.h"

namespace {

const char kGif[] = "/tmp/tarvolin_bench_2000.gif";
const char kBmp[] = "/tmp/tarvolin_bench_4000.bmp";

// A map-like picture: large areas of a colour with fine lines and some noise,
// so the LZW strings are of mixed lengths.
int Index(int x, int y, unsigned& noise) {
  noise = noise * 1103515245u + 12345u;
  const int base = ((x / 37) * 7 + (y / 23) * 13) & 0xFF;
  if ((x + 2 * y) % 97 == 0 || (noise >> 24) < 12) return static_cast<int>(noise >> 16) & 0xFF;
  return base;
}

void MakeGif() {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(kGif, false, &error);
  if (!gif) std::abort();
  GifColorType colours[256];
  for (int i = 0; i < 256; ++i) colours[i] = {GifByteType(i * 7), GifByteType(255 - i), GifByteType(i * 3)};
  ColorMapObject* map = GifMakeMapObject(256, colours);
  EGifPutScreenDesc(gif, 2000, 2000, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, 2000, 2000, false, nullptr);
  std::vector<GifPixelType> line(2000);
  unsigned noise = 1;
  for (int y = 0; y < 2000; ++y) {
    for (int x = 0; x < 2000; ++x) line[x] = static_cast<GifPixelType>(Index(x, y, noise));
    EGifPutLine(gif, line.data(), 2000);
  }
  GifFreeMapObject(map);
  EGifCloseFile(gif, &error);
}

void Put32(std::vector<unsigned char>& b, std::size_t at, unsigned v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

void MakeBmp() {
  const unsigned w = 4000, h = 4000, stride = w * 3, size = 54 + stride * h;
  std::vector<unsigned char> b(size);
  b[0] = 'B', b[1] = 'M';
  Put32(b, 2, size), Put32(b, 10, 54), Put32(b, 14, 40), Put32(b, 18, w), Put32(b, 22, h);
  b[26] = 1, b[28] = 24;
  for (std::size_t i = 54; i < size; ++i) b[i] = static_cast<unsigned char>(i * 31 >> 3);
  FILE* f = std::fopen(kBmp, "wb");
  if (!f) std::abort();
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

void BM_GifOurs(benchmark::State& state) {
  for (auto _ : state) {
    TDibIG b;
    DString error;
    if (LeeGIF(kGif, b, error) != 1) state.SkipWithError(error.Text());
    benchmark::DoNotOptimize(b.GetBits());
  }
}

void BM_GifSlurp(benchmark::State& state) {
  for (auto _ : state) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(kGif, &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) state.SkipWithError("DGifSlurp failed");
    benchmark::DoNotOptimize(gif->SavedImages[0].RasterBits);
    DGifCloseFile(gif, &error);
  }
}

void BM_Bmp24Ours(benchmark::State& state) {
  for (auto _ : state) {
    TDibIG b;
    DString error;
    if (!b.LoadFile(kBmp, error)) state.SkipWithError(error.Text());
    benchmark::DoNotOptimize(b.GetBits());
  }
}

void BM_Bmp24Bytes(benchmark::State& state) {
  for (auto _ : state) {
    TFicheroQJX f;
    f.Abre(kBmp, TFicheroQJX::kRead | TFicheroQJX::kBinary);
    std::vector<unsigned char> bytes(static_cast<std::size_t>(f.Size()));
    f.ReadBlock(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    benchmark::DoNotOptimize(bytes.data());
  }
}

// Ours and giflib's GIF pictures before timing: every pixel's colour the same
// (within the rounding of ours when it keeps fewer bits a channel).
bool SameGif() {
  TDibIG b;
  DString error;
  int e = 0;
  GifFileType* gif = DGifOpenFileName(kGif, &e);
  bool same = LeeGIF(kGif, b, error) == 1 && gif != nullptr && DGifSlurp(gif) == GIF_OK;
  long differ = 0;
  if (same) {
    const SavedImage& im = gif->SavedImages[0];
    const ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : gif->SColorMap;
    const int w = im.ImageDesc.Width, h = im.ImageDesc.Height;
    const int tol = b.GetBitsPerPixel() >= 24 || b.GetBitsPerPixel() == 8 ? 0 : 7;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const GifColorType c = map->Colors[im.RasterBits[static_cast<long>(y) * w + x]];
        // A positive height is a bottom-up picture: its row 0 is the bottom one.
        const TColorIG o = b.GetColor(x, b.GetHeight() > 0 ? h - 1 - y : y);
        differ += std::abs(o.red() - c.Red) > tol || std::abs(o.green() - c.Green) > tol ||
                  std::abs(o.blue() - c.Blue) > tol;
      }
    same = differ == 0 && b.GetWidth() == w && std::abs(b.GetHeight()) == h;
  }
  if (gif != nullptr) DGifCloseFile(gif, &e);
  std::fprintf(same ? stdout : stderr, "GIF pixels compared with giflib's: %ld differ%s\n", differ,
               same ? "" : ", not timed");
  return same;
}

BENCHMARK(BM_GifOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GifSlurp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bmp24Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bmp24Bytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  MakeGif();
  MakeBmp();
  if (!SameGif()) {
    std::remove(kGif);
    std::remove(kBmp);
    return 1;
  }
  const int result = bench::RunWithRatios(argc, argv,
                                          {{"BM_GifOurs", "BM_GifSlurp"}, {"BM_Bmp24Ours", "BM_Bmp24Bytes"}});
  std::remove(kGif);
  std::remove(kBmp);
  return result;
}
