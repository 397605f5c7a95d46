// OziExplorer calibration files: the real ones of tests/testdata against
// GDAL's reading of the same files, files made with GDAL from control points,
// and the reader's own rules (scale factor, point lines, recalibration in UTM).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "geodesy/datum.h"
#include "raster/mapa.h"
#include "tests/common/test_env.h"
#include "tests/geodesy/referencia.h"
#include "tests/raster/mapas_util.h"

namespace {

using maptest::Pos;

class MapaOzi : public ::testing::Test {
 protected:
  void SetUp() override { maptest::Prepara(); }
};

// Copies a map of the shared data into the scratch folder beside a blank image
// of its size (GDAL opens a .map only with its image).
std::string Con_Imagen(const std::string& nombre, const std::string& imagen, int ancho, int alto) {
  const std::string origen = testenv::SharedTestdata() + "mapsoft2/ms2render/" + nombre;
  const std::string ruta = maptest::Escribe(nombre, maptest::Bytes(origen));
  maptest::Escribe("blanco.pgm", "P5 " + std::to_string(ancho) + " " + std::to_string(alto) + " 255\n" +
                                     std::string(static_cast<size_t>(ancho) * alto, '\0'));
  const std::string destino = testenv::ScratchDir() + imagen;
  const std::string orden = "gdal_translate -q -of " + std::string(imagen.find(".png") != std::string::npos ? "PNG" : "JPEG") +
                            " " + testenv::ScratchDir() + "blanco.pgm " + destino + " > /dev/null 2>&1";
  EXPECT_EQ(std::system(orden.c_str()), 0);
  return ruta;
}

// The corners and random pixels: GDAL's position of each goes back to within
// `tolerancia` pixels of the pixel through our calibration.
void Compara_Con_Gdal(TMapa& m, const std::string& ruta, double tolerancia) {
  std::vector<vector2D> pixeles = {{0, 0},
                                   {static_cast<double>(m.ancho), 0},
                                   {static_cast<double>(m.ancho), static_cast<double>(m.alto)},
                                   {0, static_cast<double>(m.alto)}};
  std::mt19937 rnd(11);
  std::uniform_real_distribution<double> u(0, 1);
  for (int i = 0; i < 16; ++i) pixeles.emplace_back(u(rnd) * m.ancho, u(rnd) * m.alto);
  std::vector<std::string> lineas;
  for (const vector2D& p : pixeles) lineas.push_back(geotest::Linea(p.x, p.y));
  const auto gdal = geotest::Ejecuta("gdaltransform -t_srs EPSG:4326 " + ruta, lineas);
  ASSERT_EQ(gdal.size(), pixeles.size());
  for (size_t i = 0; i < gdal.size(); ++i) {
    vector2D nuestro;
    ASSERT_TRUE(m.Coord_a_Pixel(Pos(gdal[i][0], gdal[i][1]), nuestro));
    EXPECT_LT(std::hypot(nuestro.x - pixeles[i].x, nuestro.y - pixeles[i].y), tolerancia)
        << ruta << " pixel " << pixeles[i].x << "," << pixeles[i].y;
  }
}

TEST_F(MapaOzi, FicherosRealesComoGdal) {
  REQUIRE_SHARED_TESTDATA();
  REQUIRE_TOOL("gdaltransform");
  struct Caso {
    const char* mapa;
    const char* imagen;
    int ancho, alto, tipo;
    const char* datum;
    int ancho_imagen, alto_imagen;
  };
  const Caso casos[] = {
      // Without an IWH line the size is the border's (the image is 788 x 933).
      {"o37-122.map", "o37-122.jpg", 758, 905, 3, "WGS 84", 788, 933},
      {"9410_4633_14.map", "9410_4633_14.png", 256, 256, 2, "WGS 84", 256, 256},
      {"m47-022.map", "m47-022.jpg", 732, 775, 3, "Pulkovo 1942", 732, 775},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.mapa);
    const std::string ruta = Con_Imagen(c.mapa, c.imagen, c.ancho_imagen, c.alto_imagen);
    DString error;
    auto m = maptest::Lee(ruta, error);
    ASSERT_NE(m, nullptr) << error.Text();
    EXPECT_EQ(m->ancho, c.ancho);
    EXPECT_EQ(m->alto, c.alto);
    EXPECT_EQ(m->proyeccion.Tipo(), c.tipo);
    EXPECT_STREQ(DatumAt(m->datum).nombre.Text(), c.datum);
    EXPECT_EQ(m->puntos.Count(), 4);
    EXPECT_GT(m->borde.Num_Puntos(), 3);
    EXPECT_EQ(m->Tipo_Mapa() & (kMapaRaster | kMapaCarretera), kMapaRaster | kMapaCarretera);
    Compara_Con_Gdal(*m, ruta, 0.5);
  }
}

// The calibration positions of the Pulkovo 1942 sheet, carried to WGS 84 (the
// current datum), equal PROJ's three-parameter shift of the same points.
TEST_F(MapaOzi, CambioDeDatumComoCs2cs) {
  REQUIRE_SHARED_TESTDATA();
  REQUIRE_TOOL("cs2cs");
  DString error;
  auto m = maptest::Lee(testenv::SharedTestdata() + "mapsoft2/ms2render/m47-022.map", error);
  ASSERT_NE(m, nullptr) << error.Text();
  std::vector<std::string> lineas;
  for (int i = 0; i < m->puntos.Count(); ++i)
    lineas.push_back(geotest::Linea(m->puntos.At(i)->dada.p.x, m->puntos.At(i)->dada.p.y));
  const auto wgs = geotest::Ejecuta(
      "cs2cs -f %.12f +proj=longlat +ellps=krass +towgs84=28,-130,-95 +to +proj=longlat +datum=WGS84", lineas);
  ASSERT_EQ(wgs.size(), lineas.size());
  for (size_t i = 0; i < wgs.size(); ++i) {
    const TPuntoProy& p = m->puntos.At(static_cast<int>(i))->posicion;
    EXPECT_NEAR(p.p.x, wgs[i][0], 1e-6) << i;
    EXPECT_NEAR(p.p.y, wgs[i][1], 1e-6) << i;
  }
}

// A map in UTM made with GDAL from control points in UTM 31N, written out as a
// .map with grid points: the calibration equals GDAL's first-order fit.
TEST_F(MapaOzi, UTMHechoConGdal) {
  REQUIRE_TOOL("gdaltransform");
  REQUIRE_TOOL("gdal_translate");
  const std::vector<std::array<double, 4>> gcps = {
      {12, 15, 431000, 4651000}, {1990, 22, 450810, 4651130}, {2003, 1480, 450950, 4636560}, {8, 1495, 430920, 4636410}};
  std::ostringstream mapa, orden;
  orden.precision(15);
  mapa << "OziExplorer Map Data File Version 2.2\r\nutm\r\nutm.png\r\n1 ,Map Code,\r\n"
          "WGS 84,WGS 84,   0.0000,   0.0000,WGS 84\r\nReserved 1\r\nReserved 2\r\nMagnetic Variation,,,E\r\n"
          "Map Projection,UTM,PolyCal,No,AutoCalOnly,No,BSBUseWPX,No\r\n";
  orden << "gdal_translate -q -of GTiff -a_srs EPSG:32631";
  int i = 1;
  for (const auto& g : gcps) {
    mapa << "Point0" << i++ << ",xy," << g[0] << "," << g[1] << ",in, deg,    ,        ,N,    ,        ,E, grid, 31,"
         << static_cast<long>(g[2]) << "," << static_cast<long>(g[3]) << ",N\r\n";
    orden << " -gcp " << g[0] << " " << g[1] << " " << g[2] << " " << g[3];
  }
  mapa << "Projection Setup,,,,,,,,,,\r\nIWH,Map Image Width/Height,2000,1500\r\n";
  const std::string ruta = maptest::Escribe("utm.map", mapa.str());
  maptest::Escribe("utm.pgm", "P5 2000 1500 255\n" + std::string(2000 * 1500, '\0'));
  const std::string tif = testenv::ScratchDir() + "utm.tif";
  orden << " " << testenv::ScratchDir() << "utm.pgm " << tif << " > /dev/null 2>&1";
  ASSERT_EQ(std::system(orden.str().c_str()), 0);
  DString error;
  auto m = maptest::Lee(ruta, error);
  ASSERT_NE(m, nullptr) << error.Text();
  ASSERT_EQ(m->puntos.Count(), 4);
  EXPECT_EQ(m->proyeccion.Tipo(), 0);
  // Pixels of GDAL's order-1 inverse equal ours to 1e-6 pixel.
  std::vector<std::string> lineas;
  std::vector<vector2D> proyectados;
  for (int k = 0; k < 8; ++k) {
    proyectados.emplace_back(431000 + k * 2500.0, 4637000 + k * 1800.0);
    lineas.push_back(geotest::Linea(proyectados.back().x, proyectados.back().y));
  }
  const auto px = geotest::Ejecuta("gdaltransform -i -order 1 " + tif, lineas);
  ASSERT_EQ(px.size(), lineas.size());
  for (size_t k = 0; k < px.size(); ++k) {
    const vector2D w = m->directa.Transform(proyectados[k]);
    EXPECT_NEAR(w.x, px[k][0], 1e-6);
    EXPECT_NEAR(-w.y, px[k][1], 1e-6);
  }
}

TEST_F(MapaOzi, FactorDeEscalaYLineasDePunto) {
  const std::string cabecera =
      "OziExplorer Map Data File Version 2.2\r\nt\r\nt.png\r\n1 ,Map Code,\r\nWGS 84,WGS 84,0,0,WGS 84\r\n";
  const std::string cuerpo =
      "Reserved 1\r\nReserved 2\r\nMagnetic Variation,,,E\r\nMap Projection,Latitude/Longitude,PolyCal,No\r\n"
      "Point01,xy,  100,  50,in, deg,  42,0,N,  2,0,E, grid,   ,           ,           ,N\r\n"
      "Point02,xy,  300,  250,in, deg,  41,0,N,  3,0,E, grid,   ,           ,           ,N\r\n"
      // No latitude and 18 fields: dropped for a map that is not on a grid.
      "Point03,xy,  200,  150,in, deg,    ,        ,N,    ,        ,E, grid,31, 431000, 4651000,N,x\r\n"
      "IWH,Map Image Width/Height,400,300\r\n"
      "MMPLL,1, 2.0, 42.0\r\nMMPLL,2, 3.0, 42.0\r\nMMPLL,3, 3.0, 41.0\r\nMMPLL,4, 2.0, 41.0\r\n";
  DString error;
  auto normal = maptest::Lee(maptest::Escribe("normal.map", cabecera + "MSF,1.0\r\n" + cuerpo), error);
  ASSERT_NE(normal, nullptr) << error.Text();
  auto doble = maptest::Lee(maptest::Escribe("doble.map", cabecera + "MSF,0.5\r\n" + cuerpo), error);
  ASSERT_NE(doble, nullptr) << error.Text();
  EXPECT_EQ(normal->puntos.Count(), 2);
  EXPECT_EQ(doble->ancho, 2 * normal->ancho);
  EXPECT_EQ(doble->alto, 2 * normal->alto);
  EXPECT_EQ(doble->puntos.At(1)->pixel.x, 600);
  EXPECT_EQ(doble->borde.Punto(2).lon, 3.0);  // the border stays in degrees
  EXPECT_EQ(doble->borde.Punto(2).lat, 41.0);
  EXPECT_EQ(normal->tipo_transformacion, 1);
}

// The size and border lines are found by their first field, trimmed of blanks;
// a longer key, one after a leading comma or in another field is not one.
TEST_F(MapaOzi, ClavesDeTamanyoYBorde) {
  const std::string cabecera =
      "OziExplorer Map Data File Version 2.2\r\nt\r\nt.png\r\n1 ,Map Code,\r\nWGS 84,WGS 84,0,0,WGS 84\r\n"
      "Reserved 1\r\nReserved 2\r\nMagnetic Variation,,,E\r\nMap Projection,Latitude/Longitude,PolyCal,No\r\n"
      "Point01,xy,  100,  50,in, deg,  42,0,N,  2,0,E, grid,   ,           ,           ,N\r\n"
      "Point02,xy,  300,  250,in, deg,  41,0,N,  3,0,E, grid,   ,           ,           ,N\r\n";
  const struct {
    const char* lineas;
    int ancho, alto;
    bool borde;  // the border read from the file, not made from the corners
  } casos[] = {
      {"IWH,Map Image Width/Height,400,300\r\n", 400, 300, false},
      {" \tIWH ,Map Image Width/Height,400,300\r\n", 400, 300, false},
      // No size line: the points' extent.
      {"IWHX,a,400,300\r\nX,IWH,400,300\r\n,IWH,400,300\r\n", 300, 250, false},
      {"MMPXY,1,10,20\r\n MMPXY\t,2,500,30\r\n", 500, 30, false},
      {"MMPLL,1, 2.0, 42.0\r\nMMPLL,2, 3.0, 42.0\r\n MMPLL,3, 3.0, 41.0\r\nMMPLL ,4, 2.0, 41.0\r", 300, 250, true},
      {"MMPLL,1, 2.0, 42.0\r\nMMPLL,2, 3.0, 42.0\r\nMMPLLL,3, 3.0, 41.0\r\n,MMPLL,4, 2.0, 41.0\r\n", 300, 250,
       false},
  };
  for (const auto& c : casos) {
    DString error;
    auto m = maptest::Lee(maptest::Escribe("claves.map", cabecera + c.lineas), error);
    ASSERT_NE(m, nullptr) << c.lineas << error.Text();
    EXPECT_EQ(m->ancho, c.ancho) << c.lineas;
    EXPECT_EQ(m->alto, c.alto) << c.lineas;
    ASSERT_GT(m->borde.Num_Puntos(), 0) << c.lineas;
    EXPECT_EQ(m->borde.Punto(0).lat == 42.0 && m->borde.Punto(0).lon == 2.0, c.borde) << c.lineas;
  }
}

// A map declared geographic whose fit misses its check points by more than 5 %
// of the map's side is refitted in UTM (the zone from its points).
TEST_F(MapaOzi, RecalibraEnUTMPasadoEl5PorCiento) {
  auto fichero = [](int desvio) {
    std::ostringstream t;
    t << "OziExplorer Map Data File Version 2.2\r\nt\r\nt.png\r\n1 ,Map Code,\r\nWGS 84,WGS 84,0,0,WGS 84\r\n"
         "Reserved 1\r\nReserved 2\r\nMagnetic Variation,,,E\r\nMap Projection,Latitude/Longitude,PolyCal,No\r\n"
         "Point01,xy,    0,    0,in, deg,  42,0,N,  2,0,E, grid,   ,           ,           ,N\r\n"
         "Point02,xy, 1000, 1000,in, deg,  41,0,N,  3,0,E, grid,   ,           ,           ,N\r\n"
         "Point03,xy, 1000,    0,in, deg,  42,0,N,  3,0,E, grid,   ,           ,           ,N\r\n"
         "Point04,xy, " << desvio << ", 1000,in, deg,  41,0,N,  2,0,E, grid,   ,           ,           ,N\r\n"
         "IWH,a,1000,1000\r\n";
    return t.str();
  };
  // The fourth point 200 pixels off leaves a 4.8 % error in the geographic fit,
  // 240 pixels about 6 %.
  DString error;
  auto cerca = maptest::Lee(maptest::Escribe("r.map", fichero(200)), error);
  ASSERT_NE(cerca, nullptr) << error.Text();
  EXPECT_EQ(cerca->proyeccion.Tipo(), 1);
  EXPECT_NEAR(cerca->error_calibracion, 0.048, 0.001);
  auto lejos = maptest::Lee(maptest::Escribe("r.map", fichero(240)), error);
  ASSERT_NE(lejos, nullptr) << error.Text();
  EXPECT_EQ(lejos->proyeccion.Tipo(), 0);
  char zl[2];
  lejos->proyeccion.Zona_Letra(zl);
  EXPECT_EQ(zl[0], 31);
}

// The format has 30 point lines; one more is refused as soon as it is read,
// whatever follows it.
TEST_F(MapaOzi, TreintaLineasDePuntoComoMucho) {
  const auto fichero = [](int lineas) {
    std::ostringstream t;
    t << "OziExplorer Map Data File Version 2.2\r\nt\r\nt.png\r\n1 ,Map Code,\r\nWGS 84,WGS 84,0,0,WGS 84\r\n"
         "Reserved 1\r\nReserved 2\r\nMagnetic Variation,,,E\r\nMap Projection,Latitude/Longitude,PolyCal,No\r\n"
         "Point01,xy,    0,    0,in, deg,  42,0,N,  2,0,E, grid,   ,           ,           ,N\r\n"
         "Point02,xy, 1000, 1000,in, deg,  41,0,N,  3,0,E, grid,   ,           ,           ,N\r\n";
    for (int i = 3; i <= lineas; ++i)
      t << "Point" << (i < 10 ? "0" : "") << i << ",xy,     ,     ,in, deg,    ,        ,N,    ,        ,E, grid,   ,\r\n";
    t << "IWH,a,1000,1000\r\n";
    return t.str();
  };
  DString error;
  auto treinta = maptest::Lee(maptest::Escribe("p30.map", fichero(30)), error);
  ASSERT_NE(treinta, nullptr) << error.Text();
  EXPECT_EQ(treinta->puntos.Count(), 2);
  for (int lineas : {31, 5000}) {
    error.Clear();
    EXPECT_EQ(maptest::Lee(maptest::Escribe("p31.map", fichero(lineas)), error), nullptr);
    EXPECT_STREQ(error.Text(), "Error: too many calibration points (more than 30).");
  }
}

TEST_F(MapaOzi, Errores) {
  struct Caso {
    const char* texto;
    const char* error;
  };
  const Caso casos[] = {
      {"Some other file\r\n", "This .MAP seems not to be an OziExplorer map file"},
      {"OziExplorer Map Data File\r\nt\r\nt.png\r\n1\r\nNo Such Datum,x\r\n", "No Such Datum"},
      {"OziExplorer Map Data File\r\nt\r\nt.png\r\n1\r\nWGS 84,x\r\nr\r\nr\r\nr\r\nMap Projection,Latitude/Longitude\r\n"
       "Point01,xy,1,1,in, deg,  42,0,N,  2,0,E, grid,   ,           ,           ,N\r\n",
       "Error: Could not read 2 calibration points."},
  };
  for (const Caso& c : casos) {
    DString error;
    EXPECT_EQ(maptest::Lee(maptest::Escribe("malo.map", c.texto), error), nullptr);
    EXPECT_NE(error.FindText(c.error), -1) << error.Text();
  }
  // Nothing there, a FIFO (not waited on) and a folder are told alike.
  const std::string tubo = testenv::ScratchDir() + "tubo.map", carpeta = testenv::ScratchDir() + "carpeta.map";
  std::filesystem::remove(tubo);
  ASSERT_EQ(::mkfifo(tubo.c_str(), 0600), 0);
  std::filesystem::create_directories(carpeta);
  for (const std::string& ruta : {testenv::ScratchDir() + "ninguno.map", tubo, carpeta}) {
    DString error;
    EXPECT_EQ(maptest::Lee(ruta, error), nullptr);
    EXPECT_STREQ(error.Text(), "Map file not found.") << ruta;
  }
}

}  // namespace
