// The projection holder: the factory by type code, the text form of every kind read
// back, units, offsets and height factors, copies and comparisons, and grid forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/containers.h"
#include "geodesy/lista_proyecciones.h"
#include "geodesy/proyeccion.h"
#include "geodesy/proyeccion_tm.h"
#include "geodesy/proyeccion_virtual.h"
#include "geodesy/puntos.h"
#include "services/fichero.h"
#include "tests/common/test_env.h"
#include "tests/geodesy/proyecciones_util.h"
#include "tests/geodesy/test_coord_util.h"

namespace {

class Holder : public ::testing::Test {
 protected:
  void SetUp() override { geotest::CargaProyecciones(); }
};

// Every kind's text form reads back into the same kind with the same parameters, and
// the projection read back converts exactly as the one written.
TEST_F(Holder, TextFormOfEveryKindReadsBack) {
  struct Caso {
    int tipo;
    const char* ajuste;  // a text form read first, so that parameters other than the defaults travel
    int tipo_leido;
  } casos[] = {
      {0, "0,UTM,31,N,", 0},         {0, "0,UTM,33,S,", 0},
      {1, nullptr, 1},               {2, nullptr, 2},
      {3, "3,Transversal Mercator,-3.5,40,-10,200000,0.9995,", 3},
      {4, "4,Lambert 2SP,33,45,39,-96,100,200,", 4},
      {5, "5,Lambert 1SP,46.8,2.3,600000,2200000,0.99987742,", 5},
      {6, nullptr, 6},  {7, nullptr, 7},  {8, nullptr, 8},   {9, nullptr, 9},   {10, nullptr, 10},
      {11, nullptr, 11}, {12, nullptr, 12}, {14, nullptr, 14}, {15, nullptr, 15}, {17, nullptr, 1},
      {18, "18,Polyconic,-60,", 18},  {19, "19,Automatic,32,N,", 19},
      {21, nullptr, 21}, {22, nullptr, 22}, {23, nullptr, 23}, {24, nullptr, 24},
      {25, "25,Albers,20,60,40,-96,1000,2000,", 25},
      {100, nullptr, 100},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.tipo);
    TProyeccion h;
    ASSERT_TRUE(h.Crea_Por_Tipo(c.tipo));
    DString error;
    if (c.ajuste != nullptr) {
      ASSERT_TRUE(h.Lee_Texto(c.ajuste, error)) << error.Text();
    }
    DString texto;
    h.Escribe_Texto(texto);
    if (c.ajuste != nullptr) {
      DString esperado(c.ajuste);
      EXPECT_EQ(texto.FindChar(','), esperado.FindChar(','));
    }
    TProyeccion leido;
    ASSERT_TRUE(leido.Lee_Texto(texto, error)) << texto.Text() << " " << error.Text();
    EXPECT_EQ(leido.Tipo(), c.tipo_leido) << texto.Text();
    EXPECT_TRUE(leido.Igual(h)) << texto.Text();
    DString otra_vez;
    leido.Escribe_Texto(otra_vez);
    EXPECT_STREQ(otra_vez.Text(), texto.Text());
    vector3D a, b;
    const TPuntoCoord p = geotest::Coord(2.5, 46.5);
    const bool ok = h.Proyecta(p, a, -1);
    EXPECT_EQ(leido.Proyecta(p, b, -1), ok);
    if (ok) {
      EXPECT_EQ(a.x, b.x);
      EXPECT_EQ(a.y, b.y);
    }
  }
}

TEST_F(Holder, ReadsTextsAndNames) {
  TProyeccion h;
  DString error;
  ASSERT_TRUE(h.Lee_Texto("0", error));
  ASSERT_EQ(h.Tipo(), 0);
  char zl[2] = {1, 1};
  h.Zona_Letra(zl);
  EXPECT_EQ(zl[0], 0);
  EXPECT_EQ(zl[1], 'T');

  ASSERT_TRUE(h.Lee_Texto("25,Albers,20,60,40,-96,0,0,", error));
  DString texto;
  h.Escribe_Texto(texto);
  EXPECT_STREQ(texto.Text(),
               "25,Albers,20.00000000,60.00000000,40.00000000,-96.00000000,0.00000000,0.00000000,");

  ASSERT_TRUE(h.Lee_Texto("7", error));
  EXPECT_EQ(h.Tipo(), 7);
  ASSERT_TRUE(h.Lee_Texto("France Lambert III", error));
  EXPECT_EQ(h.Tipo(), 10);

  struct Malo {
    const char* texto;
    const char* error;
  } malos[] = {
      {"", "Error reading IMP file, projection not accepted: "},
      {",,,", "Error reading IMP file, projection not accepted: ,"},
      {"3,Unknown Kind,1,2,", "Error reading IMP file, projection not accepted: Unknown Kind"},
      {"25,Albers,20,60,", "Error reading IMP file: Albers"},
      {"20", "Error reading IMP file, projection not accepted: 20"},  // a type code no kind has
  };
  for (const Malo& m : malos) {
    error.Clear();
    EXPECT_FALSE(h.Lee_Texto(m.texto, error)) << m.texto;
    EXPECT_STREQ(error.Text(), m.error);
  }
}

TEST_F(Holder, FactoryByTypeCode) {
  TProyeccion h;
  ASSERT_TRUE(h.Crea_Por_Tipo(kProyTransversalMercator));
  auto* tm = static_cast<TProyeccionTransversalMercator*>(h.Proyeccion());
  tm->param.lon_origin = 9;
  ASSERT_TRUE(h.Crea_Por_Tipo(kProyTransversalMercator));  // the same code keeps its parameters
  EXPECT_EQ(static_cast<TProyeccionTransversalMercator*>(h.Proyeccion())->param.lon_origin, 9);

  EXPECT_FALSE(h.Crea_Por_Tipo(20));
  EXPECT_TRUE(h.Vacia());
  EXPECT_EQ(h.Tipo(), -1);
  EXPECT_TRUE(h.Unidades_Metros());

  ASSERT_TRUE(h.Crea_Por_Tipo(kProyLatLonGrados));
  EXPECT_EQ(h.Tipo(), kProyLatLon);
  ASSERT_TRUE(h.Crea_Por_Tipo(kProyLatLonGrados));  // reports 1, so a new object is built
  EXPECT_EQ(h.Tipo(), kProyLatLon);

  for (int tipo : {int{kProyLambertAlps}, int{kProyHolanda}, int{kProyAlbers}, 100}) {
    ASSERT_TRUE(h.Crea_Por_Tipo(tipo)) << tipo;
    EXPECT_NE(h.Proyeccion(), ListaProyecciones().Busca_Tipo(tipo));  // a clone, not the prototype
  }
  EXPECT_FALSE(h.Crea_Por_Tipo(101));

  // The type code travels alone in data files.
  const std::string path = testenv::ScratchDir() + "tipo.bin";
  {
    TFicheroQJX f;
    ASSERT_TRUE(f.Abre(path.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kBinary));
    TProyeccion a;
    a.Crea_Por_Tipo(kProySuecia);
    a.Escribe_Tipo(f);
    TProyeccion vacio;
    vacio.Escribe_Tipo(f);
    ASSERT_TRUE(f.Close());
  }
  TFicheroQJX f;
  ASSERT_TRUE(f.Abre(path.c_str(), TFicheroQJX::kRead | TFicheroQJX::kBinary));
  TProyeccion b;
  EXPECT_TRUE(b.Lee_Tipo(f));
  EXPECT_EQ(b.Tipo(), kProySuecia);
  EXPECT_FALSE(b.Lee_Tipo(f));  // -1: no projection
  EXPECT_TRUE(b.Vacia());
  EXPECT_FALSE(b.Lee_Tipo(f));  // the end of the file
}

TEST_F(Holder, UnitOffsetAndHeightFactor) {
  TProyeccion h;
  DString error;
  ASSERT_TRUE(h.Lee_Texto("3,Transversal Mercator,3,0,0,500000,0.9996,", error));
  const TPuntoCoord p = geotest::Coord(3.5, 45, 120);
  vector3D base;
  ASSERT_TRUE(h.Proyecta(p, base, 0));
  EXPECT_FLOAT_EQ(base.z, 120);

  h.offset = vector3D(1000, 2000, 0);
  h.factor_altura = 2;
  vector3D v;
  ASSERT_TRUE(h.Proyecta(p, v, 0));
  EXPECT_NEAR(v.x, base.x - 1000, 1e-9);
  EXPECT_NEAR(v.y, base.y - 2000, 1e-9);
  EXPECT_FLOAT_EQ(v.z, 240);
  TPuntoCoord q;
  ASSERT_TRUE(h.Desproyecta(v, q, 0));
  EXPECT_NEAR(q.lon, 3.5, 1e-8);
  EXPECT_NEAR(q.lat, 45, 1e-8);
  EXPECT_FLOAT_EQ(q.altitud, 120);

  h.unidad = 14;  // feet
  vector2D f;
  ASSERT_TRUE(h.Proyecta(p, f, 0));
  EXPECT_NEAR(f.x, base.x / 0.3048 - 1000, 1e-6);
  EXPECT_NEAR(f.y, base.y / 0.3048 - 2000, 1e-6);
  ASSERT_TRUE(h.Desproyecta(f, q, 0));
  EXPECT_NEAR(q.lon, 3.5, 1e-8);
  EXPECT_FLOAT_EQ(q.altitud, 0);

  // A failed conversion (UTM without a zone) leaves a 2-D target and the position alone.
  ASSERT_TRUE(h.Lee_Texto("0", error));
  vector2D intacto(5, 6);
  EXPECT_FALSE(h.Proyecta(geotest::Coord(3, 45), intacto, 0));
  EXPECT_EQ(intacto.x, 5);
  TPuntoCoord antes = geotest::Coord(1, 2, 3);
  EXPECT_FALSE(h.Desproyecta(vector3D(500000, 1000000, 0), antes, 0));
  EXPECT_EQ(antes.lon, 1);
  EXPECT_EQ(antes.altitud, 3);

  TProyeccion vacio;
  EXPECT_FALSE(vacio.Proyecta(p, v, 0));
  EXPECT_FALSE(vacio.Desproyecta(v, q, 0));
}

TEST_F(Holder, CopyAndComparison) {
  TProyeccion a, b;
  a.Crea_Por_Tipo(kProyUTM);
  b.Crea_Por_Tipo(kProyUTM);
  a.Pon_Zona_Letra(30, 'T');
  b.Pon_Zona_Letra(31, 'T');
  EXPECT_FALSE(a.Igual(b));
  b.Pon_Zona_Letra(30, 'T');
  EXPECT_TRUE(a.Igual(b));

  TProyeccion g1, g2;
  g1.Crea_Por_Tipo(kProyLatLon);
  g2.Crea_Por_Tipo(kProyLatLon);
  g2.Pon_Unidades_Metros(true);
  EXPECT_FALSE(g1.Unidades_Metros());
  EXPECT_TRUE(g2.Unidades_Metros());
  EXPECT_TRUE(g1.Igual(g2));
  EXPECT_FALSE(g1.Igual(a));

  TProyeccion c;
  c.offset = vector3D(7, 8, 9);
  c.factor_altura = 3;
  c.Crea_Por_Tipo(kProyAlbers);
  c.Copia(nullptr);
  EXPECT_TRUE(c.Vacia());
  EXPECT_EQ(c.offset.x, 7);

  a.offset = vector3D(1, 2, 3);
  a.unidad = 11;
  c.Copia(&a);
  EXPECT_TRUE(c.Igual(a));
  EXPECT_NE(c.Proyeccion(), a.Proyeccion());
  EXPECT_EQ(c.offset.z, 3);
  EXPECT_EQ(c.unidad, 11);
  EXPECT_EQ(c.factor_altura, 3);  // not copied
}

// Two holders are equal only when every parameter that places a point is: each
// parameter of a kind changed alone (a number moved by one, the hemisphere turned)
// makes them differ, as does a grid's bound datum; the same text read twice stays
// equal.
TEST_F(Holder, ComparisonSeesEveryParameterThatPlacesAPoint) {
  const char* const formas[] = {
      "0,UTM,37,N,",
      "3,Transversal Mercator,39,0,0,500000,1,",
      "4,Lambert 2SP,33,45,39,-96,100,200,",
      "5,Lambert 1SP,46.8,2.3,600000,2200000,0.99987742,",
      "18,Polyconic,-60,",
      "19,Automatic,32,N,",
      "25,Albers,20,60,40,-96,1000,2000,",
  };
  for (const char* forma : formas) {
    SCOPED_TRACE(forma);
    DString error;
    TProyeccion a, b;
    ASSERT_TRUE(a.Lee_Texto(forma, error)) << error.Text();
    ASSERT_TRUE(b.Lee_Texto(forma, error)) << error.Text();
    EXPECT_TRUE(a.Igual(b));
    std::vector<std::string> campos;
    std::string campo;
    for (const char* c = forma; *c != 0; ++c) {
      if (*c != ',') {
        campo += *c;
        continue;
      }
      campos.push_back(campo);
      campo.clear();
    }
    for (size_t i = 2; i < campos.size(); ++i) {
      std::vector<std::string> otro = campos;
      otro[i] = otro[i] == "N" ? "S" : std::to_string(std::stod(otro[i]) + 1.0);
      std::string texto;
      for (const std::string& f : otro) texto += f + ",";
      TProyeccion c;
      ASSERT_TRUE(c.Lee_Texto(texto.c_str(), error)) << texto << " " << error.Text();
      EXPECT_FALSE(a.Igual(c)) << texto;
      EXPECT_FALSE(c.Igual(a)) << texto;
    }
  }
  // A grid bound to another datum places its points elsewhere.
  TProyeccion g1, g2;
  ASSERT_TRUE(g1.Crea_Por_Tipo(kProyBNG));
  ASSERT_TRUE(g2.Crea_Por_Tipo(kProyBNG));
  EXPECT_TRUE(g1.Igual(g2));
  g2.Proyeccion()->Pon_Datum(g1.Datum() + 1);
  EXPECT_FALSE(g1.Igual(g2));
}

TEST_F(Holder, GridReferenceToPosition) {
  TProyeccion h;
  ASSERT_TRUE(h.Crea_Por_Tipo(kProyBNG));
  TPuntoProyZona r;
  r.zona = "TG";
  r.x = 51409;
  r.y = 13177;
  TPuntoCoord c;
  ASSERT_TRUE(h.Desde_Referencia_Rejilla(r, c, h.Datum()));
  // The Ordnance Survey's point (52 39' 27.2531" N, 1 43' 4.5177" E) lies 0.9 m east and
  // 0.3 m north of the whole-metre reference.
  EXPECT_NEAR(c.lat, 52.6575703, 0.3 / 111000 + 1e-6);
  EXPECT_NEAR(c.lon, 1.7179216 - 0.9 / 67500, 2e-6);

  TPuntoCoord intacto = geotest::Coord(4, 5);
  r.zona = "tg";
  EXPECT_FALSE(h.Desde_Referencia_Rejilla(r, intacto, h.Datum()));
  EXPECT_EQ(intacto.lon, 4);
}

}  // namespace
