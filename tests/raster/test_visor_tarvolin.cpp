// The container viewer installed in the image loader: a tiled container opens
// as an image and its zones are drawn through the tile-cache viewer from
// files of the independent writer (tests/data/rmap_fixtures.py). Zones at
// factors 1 to 8 are held against ImageMagick's box-filtered reduction of the
// source picture; one zone is a golden picture; the viewer's own cache draws
// the same pixels.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "graphics/dib_format.h"
#include "graphics/png_codec.h"
#include "raster/visor_cache.h"
#include "raster/visor_tarvolin.h"
#include "raster/visores.h"
#include "tests/common/golden.h"
#include "tests/common/test_env.h"
#include "tests/raster/mapas_util.h"

namespace {

class VisorContenedor : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    maptest::Prepara();
    carpeta_ = testenv::ScratchDir() + "visor_rmap/";
    const std::string orden = "python3 " + testenv::FixtureDir() + "rmap_fixtures.py " + carpeta_;
    ASSERT_EQ(std::system(orden.c_str()), 0);
  }
  void SetUp() override {
    antes_ = RasterReaders();
    InstalaVisoresRaster();
  }
  void TearDown() override { InstallRasterReaders(antes_); }
  static std::string Ruta(const std::string& nombre) { return carpeta_ + nombre; }

  // Reads `s` of the opened image at the size of `d`, waiting for every tile.
  static bool Zona(TDibIGformat& imagen, RectI s, const RectI& d, TDibIG& out) {
    TParamsLeeRaster p;
    p.target = &out;
    p.multithread = false;
    return imagen.ReadRegion(d, s, &p) == 1;
  }

  static std::string carpeta_;
  TRasterReaders antes_;
};
std::string VisorContenedor::carpeta_;

// The first line of a command's output (stderr included).
std::string Salida(const std::string& orden) {
  std::array<char, 256> linea{};
  FILE* f = popen((orden + " 2>&1").c_str(), "r");
  if (f == nullptr) return "";
  std::string s = fgets(linea.data(), linea.size(), f) ? linea.data() : "";
  pclose(f);
  return s;
}

TEST_F(VisorContenedor, ALargeContainerOpensThroughTheTileCache) {
  TDibIGformat imagen;
  DString error;
  ASSERT_TRUE(imagen.Open(Ruta("picture.rmap").c_str(), error)) << error.Text();
  EXPECT_EQ(imagen.HasReader(), 1);
  EXPECT_EQ(imagen.GetWidth(), 1152);
  EXPECT_EQ(imagen.GetHeight(), -320);
  EXPECT_EQ(imagen.GetBitsPerPixel(), 24);
  // A small one is read whole.
  TDibIGformat pequena;
  ASSERT_TRUE(pequena.Open(Ruta("top.rmap").c_str(), error)) << error.Text();
  EXPECT_EQ(pequena.HasReader(), 0);
  EXPECT_EQ(pequena.GetWidth(), 64);
}

// Each level of the file is the 2 x 2 mean of the one below, as ImageMagick's
// box filter reduces; what differs is the 16-bit target (5 and 6 bits per
// channel) and the rounding of repeated means: PSNR above 38 dB.
TEST_F(VisorContenedor, ZonesAtFactorsOneToEightMatchABoxReduction) {
  if (!testenv::HaveTool("convert") || !testenv::HaveTool("compare")) MISSING_REFERENCE() << "ImageMagick missing";
  TDibIGformat imagen;
  DString error;
  ASSERT_TRUE(imagen.Open(Ruta("picture.rmap").c_str(), error)) << error.Text();
  for (int f : {1, 2, 4, 8}) {
    SCOPED_TRACE(f);
    TDibIG out;
    ASSERT_TRUE(Zona(imagen, RectI(0, 0, 1152, 320), RectI(0, 0, 1152 / f, 320 / f), out));
    EXPECT_EQ(out.GetWidth(), 1152 / f);
    EXPECT_EQ(out.GetBitsPerPixel(), 16);
    const std::string ours = carpeta_ + "zona_" + std::to_string(f) + ".png";
    const std::string ref = carpeta_ + "ref_" + std::to_string(f) + ".png";
    ASSERT_TRUE(SavePng(ours.c_str(), out, error)) << error.Text();
    ASSERT_EQ(std::system(("convert " + Ruta("picture.ppm") + " -filter box -resize " + std::to_string(1152 / f) +
                           "x" + std::to_string(320 / f) + "! " + ref).c_str()), 0);
    const std::string psnr = Salida("compare -metric PSNR " + ours + " " + ref + " null:");
    EXPECT_GE(std::atof(psnr.c_str()), 38.0) << psnr;
  }
}

TEST_F(VisorContenedor, AZoneAtHalfScaleIsTheGoldenPicture) {
  TDibIGformat imagen;
  DString error;
  ASSERT_TRUE(imagen.Open(Ruta("picture.rmap").c_str(), error)) << error.Text();
  TDibIG out;
  ASSERT_TRUE(Zona(imagen, RectI(96, 32, 1056, 288), RectI(0, 0, 480, 128), out));
  EXPECT_TRUE(golden::MatchesGolden(out, "raster/zona_contenedor"));
}

// Through its own cache the viewer draws the same pixels as through the
// tile-cache viewer, at every level.
TEST_F(VisorContenedor, TheOwnCacheDrawsTheSamePixels) {
  TDibIGformat imagen;
  DString error;
  ASSERT_TRUE(imagen.Open(Ruta("picture.rmap").c_str(), error)) << error.Text();
  TCacheCeldas cache(8);
  TVisorTarvolinFormat propio(&cache);
  ASSERT_TRUE(propio.Abre(Ruta("picture.rmap").c_str(), error, 1)) << error.Text();
  for (int f : {1, 2, 4, 8}) {
    const RectI s(128, 64, 1152, 320), d(0, 0, s.Width() / f, s.Height() / f);
    TDibIG a, b;
    ASSERT_TRUE(Zona(imagen, s, d, a));
    TParamsLeeRaster p;
    p.target = &b;
    ASSERT_EQ(propio.Lee_Zona(s, d, p), 1) << p.text.Text();
    ASSERT_EQ(a.GetWidth(), b.GetWidth());
    ASSERT_EQ(a.GetHeight(), b.GetHeight());
    int diferentes = 0;
    for (int y = 0; y < std::abs(a.GetHeight()); ++y)
      for (int x = 0; x < a.GetWidth(); ++x) diferentes += a.GetPixel(x, y) == b.GetPixel(x, y) ? 0 : 1;
    EXPECT_EQ(diferentes, 0) << f;
  }
  EXPECT_GT(cache.Num_Entradas(), 0);
  propio.Cierra();
  EXPECT_EQ(cache.Num_Entradas(), 0);
}

// A level absent from the file: the wrapper's tile there is composed from the
// nearest finer level the file holds.
TEST_F(VisorContenedor, AnAbsentLevelIsComposedFromAFinerOne) {
  DString error;
  TVisorTarvolinFormat v;
  ASSERT_TRUE(v.Abre(Ruta("v5_top24.rmap").c_str(), error, 1)) << error.Text();  // levels 0 and 2
  v.Sin_Cache_Propia();
  TDibIG tile;
  TParamsLeeRaster p;
  p.target = &tile;
  // Factor 2 asked: the file's level 0 at half size.
  ASSERT_EQ(v.Lee_Zona(RectI(0, 0, 32, 32), RectI(0, 0, 16, 16), p), 1);
  EXPECT_EQ(tile.GetWidth(), 16);
  TDibIG lleno;
  TParamsLeeRaster q;
  q.target = &lleno;
  ASSERT_EQ(v.Lee_Zona(RectI(0, 0, 16, 16), RectI(0, 0, 16, 16), q), 1);
  EXPECT_EQ(tile.GetPixel(3, 5), lleno.GetPixel(6, 10));
}

// Regression: the factor between a level and its coarser ones overflowed int
// past thirty levels while a stand-in was searched for.
TEST_F(VisorContenedor, StandInSearchThroughFortyLevelsStaysInRange) {
  TCacheCeldas cache(2);
  TVisorTarvolinFormat v(&cache);
  DString error;
  ASSERT_TRUE(v.Abre(Ruta("deep.rmap").c_str(), error, 1)) << error.Text();
  EXPECT_EQ(v.num_capas, 40);
  TDibIG out;
  TParamsLeeRaster p;
  p.target = &out;
  p.multithread = false;
  // The empty finest tile: the tile three levels up stands in.
  EXPECT_EQ(v.Lee_Zona(RectI(0, 0, 20, 20), RectI(0, 0, 20, 20), p), 1);
  EXPECT_EQ(out.GetWidth(), 20);
}

}  // namespace
