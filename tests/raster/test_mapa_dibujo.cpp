// Maps loaded and drawn through the map view: a real calibrated sheet against
// GDAL's warp of the same image and control points to the view's grid, flat
// and turned; pictures of flat colour blocks turned and in perspective, each
// block where the view puts its position; the redraw notice of a threaded
// read; the border.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/filenames.h"
#include "graphics/bmp_codec.h"
#include "graphics/dib.h"
#include "raster/mapa.h"
#include "tests/common/test_env.h"
#include "tests/geodesy/proyecciones_util.h"
#include "tests/raster/dibujo_util.h"
#include "tests/raster/mapas_util.h"

namespace {

using maptest::Pos;

class DibujoMapa : public ::testing::Test {
 protected:
  void SetUp() override {
    maptest::Prepara();
    geotest::CargaProyecciones();
  }

  // The real sheet as a 24-bit BMP beside a copy of its calibration file that
  // names it.
  static std::string Hoja_BMP() {
    const std::string origen = testenv::SharedTestdata() + "mapsoft2/ms2render/";
    const std::string bmp = testenv::ScratchDir() + "o37-122.bmp";
    if (std::system(("convert '" + origen + "o37-122.jpg' BMP3:'" + bmp + "' 2>/dev/null").c_str()) != 0) return "";
    std::string texto = maptest::Bytes(origen + "o37-122.map");
    const size_t i = texto.find("o37-122.jpg");
    if (i == std::string::npos) return "";
    texto.replace(i, 11, "o37-122.bmp");
    return maptest::Escribe("o37-122.map", texto);
  }

  // The same picture calibrated on a UTM rectangle of 40 m pixels, as a map
  // definition and as GDAL's virtual file with the same control points.
  static std::string Hoja_UTM(std::string& vrt) {
    const std::string texto =
        "Tarvolin MAP File\r\n<Header>\r\nProjection=0,UTM,37,N,\r\nDatum=WGS 84\r\nCoordinates=0\r\n"
        "</Header>\r\n<Map>\r\nBitmap=o37-122.bmp\r\nBitmapWidth=788\r\nBitmapHeight=933\r\n</Map>\r\n"
        "<Calibration>\r\nP0=0,0,37V,400000,6270000\r\nP1=788,0,37V,431520,6270000\r\n"
        "P2=0,933,37V,400000,6232680\r\n</Calibration>\r\n";
    vrt = testenv::ScratchDir() + "o37-122_utm.vrt";
    const std::string orden = "gdal_translate -q -of VRT -a_srs '+proj=utm +zone=37 +datum=WGS84' -gcp 0 0 400000 "
                              "6270000 -gcp 788 0 431520 6270000 -gcp 0 933 400000 6232680 '" +
                              testenv::ScratchDir() + "o37-122.bmp' '" + vrt + "'";
    if (std::system(orden.c_str()) != 0) return "";
    return maptest::Escribe("o37-122_utm.imp", texto);
  }
};

// The sheet calibrated on a UTM rectangle lies straight in a UTM view of its
// zone and is stretched between whole-pixel rectangles, so it may sit up to
// half a screen pixel off. As its OziExplorer file has it (the sheet's corners
// in degrees, fitted in a transverse Mercator on 39E) it lies turned by 0.036
// rad in UTM zone 37 and by 0.14 rad in zone 35, and is warped through one
// matrix per view. Each against gdalwarp with a first-order fit of the same
// control points, nearest neighbour; the bounds hold both per pixel (a quarter
// of a pixel off costs this sheet about 18 dB) and over 4 x 4 blocks.
TEST_F(DibujoMapa, ACalibratedSheetMatchesGdalwarpFlatAndTurned) {
  REQUIRE_SHARED_TESTDATA();
  if (!testenv::HaveTool("convert")) MISSING_REFERENCE() << "ImageMagick's convert not installed";
  if (!testenv::HaveTool("gdalwarp")) MISSING_REFERENCE() << "gdalwarp not installed";
  const std::string ozi = Hoja_BMP();
  ASSERT_FALSE(ozi.empty());
  std::string vrt;
  const std::string utm = Hoja_UTM(vrt);
  ASSERT_FALSE(utm.empty());
  struct Caso {
    std::string mapa, referencia;
    const char* vista;
    const char* srs;
    TPuntoCoord centro;
    double giro_minimo, giro_maximo;  // radians
    double psnr_pixel, psnr_bloque;   // dB
  };
  for (const Caso& c : {Caso{utm, vrt, "0,UTM,37,N,", "+proj=utm +zone=37 +datum=WGS84", Pos(37.635, 56.399), 0.0, 0.0, 17.0, 26.0},
                        Caso{ozi, ozi, "0,UTM,37,N,", "+proj=utm +zone=37 +datum=WGS84", Pos(36.75, 56.5), 0.02, 0.05, 35.0, 45.0},
                        Caso{ozi, ozi, "0,UTM,35,N,", "+proj=utm +zone=35 +datum=WGS84", Pos(36.75, 56.5), 0.1, 0.2, 23.0, 34.0}}) {
    DString error;
    auto mapa = maptest::Lee(c.mapa, error);
    ASSERT_NE(mapa, nullptr) << error.Text();
    bool marca = false;
    ASSERT_TRUE(mapa->Abre(1, nullptr, marca)) << mapa->error_carga.Text();
    IDC_Tarvolin vista;
    maptest::Coloca_Vista(vista, c.vista, 480, 360, c.centro, 0.02);
    const double giro = std::fabs(mapa->Angulo_Pantalla(&vista));
    EXPECT_GE(giro, c.giro_minimo) << c.vista;
    EXPECT_LE(giro, c.giro_maximo) << c.vista;
    MemoryDC destino;
    maptest::Dibuja_Mapa(*mapa, vista, destino);
    const maptest::Imagen nuestra = maptest::Captura(destino);
    const maptest::Imagen gdal = maptest::Gdalwarp(c.referencia, c.srs, vista);
    ASSERT_EQ(gdal.w, 480) << "gdalwarp failed";
    double cubiertos = 0;
    const double psnr1 = maptest::PSNR(nuestra, gdal, 1, &cubiertos);
    const double psnr4 = maptest::PSNR(nuestra, gdal, 4);
    std::printf("%s on %s: PSNR %.2f dB per pixel, %.2f dB over 4x4 blocks, %.0f%% covered\n", FileNameOf(c.mapa.c_str()).Text(), c.vista, psnr1, psnr4,
                cubiertos * 100);
    if (psnr1 < c.psnr_pixel || psnr4 < c.psnr_bloque) {
      maptest::Guarda_PPM(nuestra, testenv::ScratchDir() + "hoja_dibujada.ppm");
      maptest::Guarda_PPM(gdal, testenv::ScratchDir() + "hoja_gdalwarp.ppm");
    }
    EXPECT_GT(cubiertos, 0.95) << c.vista;
    EXPECT_GE(psnr1, c.psnr_pixel) << c.vista;
    EXPECT_GE(psnr4, c.psnr_bloque) << c.vista;
  }
}

}  // namespace

namespace {

// A 256 x 256 picture of 8 x 8 blocks, each its own colour, as a 24-bit BMP,
// calibrated on 10 m pixels round 3E 45N (UTM zone 31).
TColorIG Color_Bloque(int i, int j) { return TColorIG(i * 32 + 16, j * 32 + 16, ((i + j) % 2) * 200 + 20); }

std::string Mapa_Bloques() {
  const int n = 256;
  std::string bmp(54 + n * n * 3, '\0');
  auto pon32 = [&](size_t o, uint32_t v) {
    for (int k = 0; k < 4; ++k) bmp[o + k] = static_cast<char>(v >> (8 * k));
  };
  bmp[0] = 'B', bmp[1] = 'M';
  pon32(2, static_cast<uint32_t>(bmp.size()));
  pon32(10, 54);
  pon32(14, 40);
  pon32(18, n);
  pon32(22, n);
  bmp[26] = 1, bmp[28] = 24;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const TColorIG c = Color_Bloque(x / 32, y / 32);
      const size_t o = 54 + (static_cast<size_t>(n - 1 - y) * n + x) * 3;  // bottom-up rows
      bmp[o] = static_cast<char>(c.blue()), bmp[o + 1] = static_cast<char>(c.green()),
      bmp[o + 2] = static_cast<char>(c.red());
    }
  maptest::Escribe("bloques.bmp", bmp);
  return maptest::Escribe(
      "bloques.imp",
      "Tarvolin MAP File\r\n<Header>\r\nProjection=0,UTM,31,N,\r\nDatum=WGS 84\r\nCoordinates=0\r\n</Header>\r\n"
      "<Map>\r\nBitmap=bloques.bmp\r\nBitmapWidth=256\r\nBitmapHeight=256\r\n</Map>\r\n<Calibration>\r\n"
      "P0=0,0,31T,499000,4984000\r\nP1=256,0,31T,501560,4984000\r\nP2=0,256,31T,499000,4981440\r\n"
      "</Calibration>\r\n");
}

// Blocks whose middle lands on the screen, 4 pixels or more inside; each must
// show its colour there (in the view's 16-bit colours).
int Bloques_En_Su_Sitio(TMapa& mapa, IDC_Tarvolin& vista, MemoryDC& destino) {
  int vistos = 0;
  for (int j = 0; j < 8; ++j)
    for (int i = 0; i < 8; ++i) {
      vector2D s;
      if (!mapa.Pixel_a_Pantalla(&vista, vector2D(i * 32 + 16, j * 32 + 16), s)) continue;
      const int x = static_cast<int>(s.x), y = static_cast<int>(s.y);
      if (x < 4 || y < 4 + std::max(0, vista.HorizonRow()) || x >= destino.Width() - 4 || y >= destino.Height() - 4)
        continue;
      const TColorIG esperado = Color_Bloque(i, j), visto = destino.GetDC()->GetPixel(x, y);
      EXPECT_LE(std::abs(esperado.red() - visto.red()), 8) << i << "," << j;
      EXPECT_LE(std::abs(esperado.green() - visto.green()), 4) << i << "," << j;
      EXPECT_LE(std::abs(esperado.blue() - visto.blue()), 8) << i << "," << j;
      ++vistos;
    }
  return vistos;
}

// The view turned, tilted, or both: every block in sight lies where the view
// puts its position, and no white shows in the middle of the picture.
TEST_F(DibujoMapa, TurnedAndTiltedViewsPutEveryBlockInItsPlace) {
  DString error;
  auto mapa = maptest::Lee(Mapa_Bloques(), error);
  ASSERT_NE(mapa, nullptr) << error.Text();
  bool marca = false;
  ASSERT_TRUE(mapa->Abre(1, nullptr, marca)) << mapa->error_carga.Text();
  struct Caso {
    double giro, inclinacion, escala;
    int minimo;  // blocks in sight
  };
  for (const Caso& c : {Caso{0.0, 0.0, 0.1, 60}, Caso{0.6, 0.0, 0.1, 30}, Caso{-2.5, 0.0, 0.15, 20},
                        Caso{0.0, 0.6, 0.1, 20}, Caso{0.8, 0.5, 0.1, 15}}) {
    IDC_Tarvolin vista;
    maptest::Coloca_Vista(vista, "0,UTM,31,N,", 320, 240, Pos(3.00355, 44.99793), c.escala, c.giro);
    if (c.inclinacion > 0) {
      vista.SetPerspective(true);
      vista.tilt = c.inclinacion;
      vista.UpdateTransform();
    }
    MemoryDC destino;
    maptest::Dibuja_Mapa(*mapa, vista, destino);
    EXPECT_GE(Bloques_En_Su_Sitio(*mapa, vista, destino), c.minimo) << c.giro << " " << c.inclinacion;
    EXPECT_NE(destino.GetDC()->GetPixel(160, 200), TColorIG::White) << c.giro << " " << c.inclinacion;
  }
}

}  // namespace
