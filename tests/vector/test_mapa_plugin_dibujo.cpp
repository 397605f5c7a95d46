// A calibrated sheet whose image the program's raster plug-in reads (the real
// JPEG and a PNG made from it), drawn through the map view against gdalwarp of
// the same image and control points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/filenames.h"
#include "raster/mapa.h"
#include "tests/common/test_env.h"
#include "tests/geodesy/proyecciones_util.h"
#include "tests/raster/dibujo_util.h"
#include "tests/raster/mapas_util.h"
#include "tests/vector/plugin_util.h"
#include "vector/visor_plugin_rasters.h"
#include "vector/lista_plugins.h"

namespace {

class MapaPlugIn : public plugtest::PlugInsPrograma {
 protected:
  void SetUp() override {
    PlugInsPrograma::SetUp();
    if (HasFatalFailure()) return;
    REQUIRE_SHARED_TESTDATA();
    if (!testenv::HaveTool("convert")) MISSING_REFERENCE() << "ImageMagick's convert not installed";
    if (!testenv::HaveTool("gdalwarp")) MISSING_REFERENCE() << "gdalwarp not installed";
    maptest::Prepara();
    geotest::CargaProyecciones();
  }
};

// The sheet's OziExplorer file in UTM zone 35, where it lies turned by 0.14
// rad: the same bounds as the BMP sheet (the decoders agree with GDAL's to the
// pixel on this image).
TEST_F(MapaPlugIn, JpegAndPngSheetsMatchGdalwarp) {
  const std::string origen = testenv::SharedTestdata() + "mapsoft2/ms2render/";
  const std::string carpeta = testenv::ScratchDir();
  ASSERT_EQ(std::system(("cp '" + origen + "o37-122.jpg' '" + origen + "o37-122.map' '" + carpeta + "'").c_str()), 0);
  ASSERT_EQ(std::system(("convert '" + origen + "o37-122.jpg' '" + carpeta + "o37-122_png.png'").c_str()), 0);
  std::string texto = maptest::Bytes(origen + "o37-122.map");
  texto.replace(texto.find("o37-122.jpg"), 11, "o37-122_png.png");
  const std::string png = maptest::Escribe("o37-122_png.map", texto);
  for (const std::string& ruta : {carpeta + "o37-122.map", png}) {
    DString error;
    auto mapa = maptest::Lee(ruta, error);
    ASSERT_NE(mapa, nullptr) << error.Text();
    bool falta = false;
    ASSERT_TRUE(mapa->Abre(1, nullptr, falta)) << mapa->error_carga.Text();
    IDC_Tarvolin vista;
    maptest::Coloca_Vista(vista, "0,UTM,35,N,", 480, 360, maptest::Pos(36.75, 56.5), 0.02);
    MemoryDC destino;
    maptest::Dibuja_Mapa(*mapa, vista, destino);
    const maptest::Imagen nuestra = maptest::Captura(destino);
    const maptest::Imagen gdal = maptest::Gdalwarp(ruta, "+proj=utm +zone=35 +datum=WGS84", vista);
    ASSERT_EQ(gdal.w, 480) << "gdalwarp failed";
    double cubiertos = 0;
    const double psnr1 = maptest::PSNR(nuestra, gdal, 1, &cubiertos);
    const double psnr4 = maptest::PSNR(nuestra, gdal, 4);
    std::printf("%s on 0,UTM,35,N,: PSNR %.2f dB per pixel, %.2f dB over 4x4 blocks, %.0f%% covered\n",
                FileNameOf(ruta.c_str()).Text(), psnr1, psnr4, cubiertos * 100);
    EXPECT_GT(cubiertos, 0.95);
    EXPECT_GE(psnr1, 23.0) << ruta;
    EXPECT_GE(psnr4, 34.0) << ruta;
  }
}

}  // namespace
