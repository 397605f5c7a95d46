// Importing the shapefile polygon under a position into an edited set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/importa_poligono_shp.h"
#include "geodesy/puntos.h"
#include "tests/app/anillo_ogrinfo.h"
#include "tests/geodesy/proyecciones_util.h"
#include "tests/common/test_env.h"
#include "vector/cjto_polilineas.h"
#include "vector/lista_plugins.h"
#include "vector/mapa_vectorial_base.h"
#include "vector/polilinea.h"
#include "vector/visor_plugin_rasters.h"

namespace {

TPuntoCoord Posicion(double lon, double lat) {
  TPuntoCoord p;
  p.lon = lon;
  p.lat = lat;
  return p;
}

}  // namespace

// A point on the largest island imports its county's ring as ogrinfo reads
// it; a point at sea imports nothing; a missing file says why.
TEST(ImportaPoligonoSHP, ThePolygonUnderThePositionJoinsTheEditedSet) {
  REQUIRE_SHARED_TESTDATA();
  if (!testenv::HaveTool("ogrinfo")) MISSING_REFERENCE() << "gdal-bin not installed";
  geotest::CargaProyecciones();
  DString error;
  ListaPlugIns().Carga_PlugIns(error);
  Instala_Lectores_PlugIn();
  Instala_Mapas_Vectoriales();
  const std::string shp = testenv::SharedTestdata() + "shapelib/CoHI_GCS12.shp";
  const std::vector<std::pair<double, double>> esperado = visortest::Anillo_Ogrinfo(shp, 0);
  // A short or empty reference ends the test here, before the importer is judged against it.
  ASSERT_GT(esperado.size(), 100u);

  TCjtoPolilineasCoords editado(nullptr);
  TPolilineaVectorial* p = Importa_Poligono_SHP(shp.c_str(), Posicion(-155.5, 19.6), editado, error);
  ASSERT_NE(p, nullptr) << error.Text();
  ASSERT_EQ(editado.Num_Polilineas(), 1);
  // The pointer handed back is the very polyline the set now holds, not a second copy, so the test
  // reads through it and does not free it.
  EXPECT_EQ(editado.Polilinea(0), p);
  EXPECT_EQ(p->tipo, kPolArea);
  // The counts must agree before the loop, which runs to the imported count and indexes esperado
  // with the same i.
  ASSERT_EQ(p->Num_Puntos(), static_cast<int>(esperado.size()));
  for (int i = 0; i < p->Num_Puntos(); ++i) {
    // The tolerance is in degrees: 1e-6 of latitude is about 0.11 m on the ground.
    EXPECT_NEAR(p->Punto(i).lon, esperado[i].first, 1e-6) << i;
    EXPECT_NEAR(p->Punto(i).lat, esperado[i].second, 1e-6) << i;
  }

  // Null with an empty text means no polygon lies there; null with a text, as for the missing file
  // below, means the import failed.
  EXPECT_EQ(Importa_Poligono_SHP(shp.c_str(), Posicion(-156.0, 21.5), editado, error), nullptr);
  EXPECT_STREQ(error.Text(), "");
  EXPECT_EQ(Importa_Poligono_SHP((testenv::ScratchDir() + "missing.shp").c_str(), Posicion(-155.5, 19.6), editado,
                                 error),
            nullptr);
  EXPECT_STRNE(error.Text(), "");
  // Still the one polygon of the first call.
  EXPECT_EQ(editado.Num_Polilineas(), 1);
  ListaPlugIns().Vacia();
}
