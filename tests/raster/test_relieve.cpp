// Relief layers and the relief set: finest relief first, the covering relief
// answers, the active list follows the setting, names, loading by extension,
// and a relief named by a map package's layers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "elements/campos.h"
#include "elements/mapa.h"
#include "raster/relieve.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/geodesy/proyecciones_util.h"
#include "tests/common/test_env.h"
#include "tests/raster/mapas_util.h"

namespace {

// Writes small elevation grids of one constant height to the scratch area, reads them back as
// relief layers and queries relief sets at UTM positions. Because each grid has its own height,
// the number returned shows which relief answered. The fixture supplies a fine and a coarse grid
// that overlap, and individual tests add grids standing apart from them or named by a package. The
// reliefs counted in a set also depend on a global setting, which the fixture switches on before
// and after each test.
constexpr const char* kPrjUtm = "Projection UTM\nZone 31\nDatum WGS 84\nUnits METERS\n";

// A UTM grid of one height (int16, rows from the top), one sample of it no-data.
std::string Rejilla(const std::string& nombre, int lado, double ulx, double uly, double dim, int altura,
                    int sin_dato_i = -1) {
  std::ostringstream h;
  // ULXMAP and ULYMAP give the centre of the top left sample, not its corner: 500015 with 30 m
  // samples puts the west edge at 500000.
  h << "BYTEORDER I\nNROWS " << lado << "\nNCOLS " << lado << "\nNBITS 16\nULXMAP " << ulx << "\nULYMAP " << uly
    << "\nXDIM " << dim << "\nYDIM " << dim << "\nNODATA -9999\n";
  const std::string ruta = maptest::Escribe(nombre + ".hdr", h.str());
  std::string datos;
  for (int k = 0; k < lado * lado; ++k) {
    // Samples run along each row from the top, so index 1 is column 1 of row 0. The default -1
    // matches no index and leaves the grid without gaps.
    const int v = k == sin_dato_i ? -9999 : altura;
    datos.push_back(static_cast<char>(v & 0xFF));
    datos.push_back(static_cast<char>((v >> 8) & 0xFF));
  }
  maptest::Escribe(nombre + ".bil", datos);
  maptest::Escribe(nombre + ".prj", kPrjUtm);
  return ruta;
}

TPuntoCoord Utm(double x, double y) { return geotest::Utm31N(x, y); }

TRelieve* Relieve(const std::string& ruta) {
  auto* r = new TRelieve(nullptr);
  DString error;
  // A fatal assertion can't be used in a function that returns a value, so a failed read is
  // recorded and the layer is still returned.
  EXPECT_TRUE(r->Lee(ruta.c_str(), error, nullptr)) << error.Text();
  return r;
}

class Relieves : public ::testing::Test {
 protected:
  void SetUp() override {
    maptest::Prepara();
    Config().Dems_as_Maps.Set(true);
    // 30 m: 500000-500600 east, 4600000-4600600 north, one no-data sample at (1, 0).
    fino_ = Rejilla("fine30", 20, 500015, 4600585, 30, 111, 1);
    // 90 m: 500000-501800 east, 4598800-4600600 north.
    grueso_ = Rejilla("coarse90", 20, 500045, 4600555, 90, 222);
  }
  // Runs even when an ASSERT leaves the test early, so a test that switched the setting off can't
  // affect the next one.
  void TearDown() override { Config().Dems_as_Maps.Set(true); }
  std::string fino_, grueso_;
};

TEST_F(Relieves, TheFinestCoveringReliefAnswers) {
  TRelieves set;
  // The coarse grid goes in first, so finding the fine one at index 0 proves sorting rather than
  // insertion order.
  ASSERT_TRUE(set.Anyade_Relieve(Relieve(grueso_)));
  ASSERT_TRUE(set.Anyade_Relieve(Relieve(fino_)));
  ASSERT_EQ(set.Num_Relieves(), 2);
  EXPECT_NEAR(set.Relieve(0)->Tamanyo_Pixel_Relieve(), 30, 2);
  EXPECT_NEAR(set.Relieve(1)->Tamanyo_Pixel_Relieve(), 90, 5);
  EXPECT_EQ(set.Altura_Punto(Utm(500300, 4600300), -1), 111);
  EXPECT_EQ(set.Altura_Punto(Utm(501000, 4599000), -1), 222);
  EXPECT_EQ(set.Altura_Punto(Utm(505000, 4599000), -1), -1);
  // With two reliefs a no-data sample hands the position on; alone, the relief
  // answers from its neighbours.
  EXPECT_EQ(set.Altura_Punto(Utm(500050, 4600580), -1), 222);
  TRelieves solo;
  solo.Anyade_Relieve(Relieve(fino_));
  EXPECT_EQ(solo.Altura_Punto(Utm(500050, 4600580), -1), 111);
  EXPECT_EQ(solo.Altura_Punto(Utm(505000, 4599000), -1), -1) << "outside its grid";
  // Hidden reliefs are passed over by the search, not by the altitude.
  set.Relieve(0)->Pon_Flag(kFlagVisible, false);
  EXPECT_EQ(set.Busca_Relieve_Punto(Utm(500300, 4600300), false), 1);
  EXPECT_EQ(set.Busca_Relieve_Punto(Utm(500300, 4600300), true), 0);
  EXPECT_EQ(set.Busca_Relieve_Fichero(fino_.c_str()), set.Relieve(0));
  // Profiles and polylines come from the first relief.
  std::vector<TPuntoCoord> perfil;
  set.Calcula_Perfil(Utm(500100, 4600300), Utm(500400, 4600300), perfil, 0, false);
  ASSERT_EQ(perfil.size(), 10u);
  EXPECT_EQ(perfil[3].altitud, 111.0f);
  set.Borra_Relieve(0);
  EXPECT_EQ(set.Num_Relieves(), 1);
  EXPECT_EQ(set.Altura_Punto(Utm(500300, 4600300), -1), 222);
}

TEST_F(Relieves, MapReliefsCountOnlyAsMaps) {
  TRelieves set;
  set.Anyade_Relieve(Relieve(grueso_));
  // Covers 600000-600300 east and 4600000-4600300 north, clear of the coarse grid, so only this
  // relief can give 333. The test keeps ownership; the set receives a plain pointer.
  std::unique_ptr<TRelieve> del_mapa(Relieve(Rejilla("map30", 10, 600015, 4600285, 30, 333)));
  set.ofrecidas.Insert(del_mapa.get());
  set.Actualiza_Lista();
  EXPECT_EQ(set.Num_Relieves(), 2);
  TRectProy caja;
  ASSERT_TRUE(set.Anyade_Limites(caja, 0));
  EXPECT_TRUE(caja.Contiene(Utm(600100, 4600100)));
  EXPECT_EQ(set.Altura_Punto(Utm(600100, 4600100), -1), 333);
  Config().Dems_as_Maps.Set(false);
  // The count follows the setting without another call to Actualiza_Lista.
  EXPECT_EQ(set.Num_Relieves(), 1);
  EXPECT_EQ(set.Altura_Punto(Utm(600100, 4600100), -1), -1) << "the one own relief answers, outside its grid";
  set.Vacia();
  EXPECT_EQ(set.Num_Relieves(), 0);
  Config().Dems_as_Maps.Set(true);
  // Vacia removed the set's own relief but kept the offered one, which returns once the setting is
  // on.
  EXPECT_EQ(set.capas.Count(), 1);
  EXPECT_EQ(set.Altura_Punto(Utm(600100, 4600100), -1), 333);
}

TEST_F(Relieves, ReliefLayerAsAnElement) {
  TRelieve r(nullptr);
  DString error;
  EXPECT_TRUE(r.Es_Vacio());
  double minimo = -1, maximo = -1;
  r.Rango_Alturas(minimo, maximo);
  EXPECT_EQ(minimo, 0);
  EXPECT_EQ(maximo, 2000);
  EXPECT_FALSE(r.Lee("/x/a.3DR", error, nullptr));
  EXPECT_TRUE(error.IsEmpty());
  EXPECT_FALSE(r.Lee("/x/a.xyz", error, nullptr));
  EXPECT_EQ(error, LanguageText("Mapas", 24) + " /x/a.xyz");
  // The directory goes first, then everything up to the last '|': "zone|north|a.hdr" becomes
  // "a.hdr", while the description keeps the whole file name.
  r.Pon_Nombre("/x/zone|north|a.hdr");
  DString nombre;
  EXPECT_STREQ(r.Retorna_Nombre(nombre).Text(), "a.hdr");
  EXPECT_STREQ(r.Retorna_Descripcion(nombre).Text(), "zone|north|a.hdr");
  r.Pon_Nombre("/x/|a.hdr");
  EXPECT_STREQ(r.Retorna_Nombre(nombre).Text(), "|a.hdr") << "a '|' first does not count";

  ASSERT_TRUE(r.Lee(fino_.c_str(), error, nullptr)) << error.Text();
  EXPECT_FALSE(r.Es_Vacio());
  EXPECT_EQ(r.Nombre(), fino_.c_str());
  r.Rango_Alturas(minimo, maximo);
  // The fine grid's -9999 sample is left out of the range; otherwise it would be the minimum.
  EXPECT_EQ(minimo, 111);
  EXPECT_EQ(maximo, 111);
  EXPECT_EQ(r.Relieve(), &r);
  ASSERT_NE(r.visor, nullptr) << "the relief shows the model's picture";
  EXPECT_EQ(r.ancho, 20);
  TListaCampos campos;
  r.Retorna_Lista_Campos(campos);
  EXPECT_EQ(campos.Count(), 7);
  r.Vacia();
  EXPECT_TRUE(r.Es_Vacio());
}

// A map package whose layer names an elevation grid holds it as a relief
// sub-map, which the map set can offer to the relief set.
TEST_F(Relieves, PackageLayerNamesARelief) {
  // The subdirectory must exist before the grid and the package are written into it.
  ASSERT_EQ(std::system(("mkdir -p " + testenv::ScratchDir() + "pkgdem").c_str()), 0);
  Rejilla("pkgdem/hill", 20, 500015, 4600585, 30, 444);
  const std::string paquete =
      "Tarvolin MAP File\r\n<Header>\r\nDatum=WGS 84\r\n</Header>\r\n<ZandomapLayers>\r\n"
      "<ZLayer><File>hill.hdr</File><MaxZoomLevel>50</MaxZoomLevel></ZLayer>\r\n</ZandomapLayers>\r\n";
  DString error;
  auto m = maptest::Lee(maptest::Escribe("pkgdem/package.imp", paquete), error);
  ASSERT_NE(m, nullptr) << error.Text();
  ASSERT_EQ(m->Num_Submapas(), 1);
  TChartBase* sub = m->Submapa(0);
  EXPECT_EQ(sub->Tipo(), kTipoRelieve);
  EXPECT_TRUE(sub->Tiene_Flag(0x10));
  // The layer's MaxZoomLevel of 50 arrives as metres per pixel.
  EXPECT_EQ(static_cast<TMapa*>(sub)->max_metros_pixel, 50.0f);
  ASSERT_EQ(sub->Relieve(), sub);
  EXPECT_EQ(sub->Altura_Punto(Utm(500300, 4600300), -1), 444);
}

}  // namespace
