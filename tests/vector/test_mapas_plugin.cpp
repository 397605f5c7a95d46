// Maps and reliefs that a plug-in reads: a calibration file opened as a map
// from the definition text the plug-in makes, and elevation models whose
// sample block is used only as far as it reaches.
#include <gtest/gtest.h>

#include "raster/abre_mapa.h"
#include "raster/mapa.h"
#include "raster/relieve.h"
#include "tests/geodesy/proyecciones_util.h"
#include "tests/raster/mapas_util.h"
#include "tests/vector/plugin_util.h"
#include "vector/visor_plugin_rasters.h"
#include "vector/lista_plugins.h"

namespace {

class MapasPlugIn : public plugtest::PlugInFolder {
 protected:
  void SetUp() override {
    PlugInFolder::SetUp();
    maptest::Prepara();
    geotest::CargaProyecciones();
    Instala("Bueno");
    ASSERT_STREQ(Carga().Text(), "");
    Instala_Lectores_PlugIn();
  }
};

TEST_F(MapasPlugIn, ACalibrationFileOpensAsAMap) {
  EXPECT_EQ(Lector_Mapa("sheet.tcal"), TLectorMapa::kCalibracionPlugIn);
  const std::string ruta = Guion(
      "sheet.tcal",
      "calibracion=Tarvolin MAP File\\n<Header>\\nProjection=1,Lat/Long,\\nDatum=WGS 84\\nCoordinates=1\\n"
      "</Header>\\n<Map>\\nBitmap=sheet.png\\nBitmapWidth=200\\nBitmapHeight=100\\n</Map>\\n<Calibration>\\n"
      "P0=0,0,A,2.0,42.0\\nP1=200,100,A,3.0,41.5\\n</Calibration>\\n");
  DString error;
  auto mapa = Abre_Mapa(ruta.c_str(), error);
  ASSERT_NE(mapa, nullptr) << error.Text();
  EXPECT_STREQ(mapa->Nombre().Text(), ruta.c_str());
  EXPECT_EQ(mapa->ancho, 200);
  TPuntoCoord c;
  ASSERT_TRUE(mapa->Pixel_a_Coord(vector2D(100, 50), c));
  EXPECT_NEAR(c.lon, 2.5, 1e-9);
  EXPECT_NEAR(c.lat, 41.75, 1e-9);
  // The outline follows the image corners.
  EXPECT_EQ(mapa->borde.Num_Puntos(), 4);
  // The plug-in's failure is the open's.
  EXPECT_EQ(Abre_Mapa(Guion("bad.tcal", "abre=0\nerror=not mine").c_str(), error), nullptr);
  EXPECT_STREQ(error.Text(), "not mine");
}

// The scripted model's block holds four samples (100 to 400): a 2 x 2 grid
// reads them, a 3 x 3 grid would need more and is refused.
TEST_F(MapasPlugIn, AnElevationModelUsesItsBlockOnlyAsFarAsItReaches) {
  // A script for an n x n grid of 0.01 degree cells whose top-left sample lies at 3E 45N.
  auto guion = [&](const char* nombre, int n) {
    const std::string lado = std::to_string(n);
    return Guion(nombre, "proyeccion=Projection Lat/Long\\nDatum WGS 84\ncabecera=NROWS " + lado + "\\nNCOLS " +
                             lado + "\\nNBITS 16\\nBYTEORDER I\\nULXMAP 3\\nULYMAP 45\\nXDIM 0.01\\nYDIM 0.01\\n");
  };
  TRelieve bueno;
  DString error;
  ASSERT_TRUE(bueno.Lee(guion("g.tdem", 2).c_str(), error, nullptr)) << error.Text();
  EXPECT_DOUBLE_EQ(bueno.Altura_Punto(maptest::Pos(3.0, 45.0), -9999), 100);
  EXPECT_NEAR(bueno.Altura_Punto(maptest::Pos(3.01, 44.99), -9999), 400, 1e-6);
  EXPECT_NEAR(bueno.Altura_Punto(maptest::Pos(3.005, 44.995), -9999), 250, 1e-6);
  EXPECT_TRUE(bueno.Tiene_Flag(0x01));
  TRelieve grande;
  EXPECT_FALSE(grande.Lee(guion("h.tdem", 3).c_str(), error, nullptr));
  EXPECT_STREQ(error.Text(), "The plug-in's elevation data are smaller than its grid: h.tdem");
}

}  // namespace
