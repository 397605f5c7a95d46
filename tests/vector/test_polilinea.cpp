// The vector map's polyline: parts, kilometre values, copies, the attribute
// row and the binary record of every version (fixtures from the independent
// writer tests/data/vector/vector_fixtures.py).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "tests/geodesy/proyecciones_util.h"
#include "tests/vector/vector_util.h"
#include "vector/datos_shape.h"
#include "vector/polilinea.h"

namespace {

TPuntoCoord P(double lon, double lat, float alt = 0.0f) {
  TPuntoCoord p;
  p.lon = lon;
  p.lat = lat;
  p.altitud = alt;
  return p;
}

void Llena(TPolilineaVectorial& p, std::initializer_list<std::pair<double, double>> puntos) {
  for (const auto& q : puntos) p.Inserta_Punto(P(q.first, q.second));
}

TEST(PolilineaPartes, DetectedFromTheClosingCopies) {
  struct Caso {
    const char* que;
    std::vector<std::pair<double, double>> puntos;
    std::vector<int> partes;
  };
  const std::pair<double, double> A{1, 1}, B{2, 1}, C{2, 2}, D{5, 5}, E{6, 5}, F{6, 6}, G{9, 9}, H{10, 9};
  const Caso casos[] = {
      {"two rings", {A, B, C, A, D, E, F, D}, {4, 4}},
      {"a ring and a remainder of two points", {A, B, C, A, D, E}, {}},
      {"a ring and a remainder of three points", {A, B, C, A, D, E, F}, {4, 3}},
      {"one closed ring", {A, B, C, A}, {}},
      {"a triangle of three points is no part", {A, B, A, D, E, F, D}, {}},
      {"three rings, the last one open", {A, B, C, A, D, E, F, D, G, H}, {4, 4, 2}},
  };
  for (const Caso& c : casos) {
    TPolilineaVectorial p;
    for (const auto& q : c.puntos) p.Inserta_Punto(P(q.first, q.second));
    p.Detecta_Partes();
    EXPECT_EQ(p.Partes(), c.partes) << c.que;
  }
}

TEST(PolilineaPartes, BoundariesAndEnds) {
  TPolilineaVectorial p;
  Llena(p, {{1, 1}, {2, 1}, {2, 2}, {1, 1}, {5, 5}, {6, 5}, {6, 6}, {5, 5}});
  p.Detecta_Partes();
  for (int v : {0, 3, 4, 7}) EXPECT_TRUE(p.Es_Limite_Parte(v)) << v;
  for (int v : {1, 2, 5, 6}) EXPECT_FALSE(p.Es_Limite_Parte(v)) << v;
  for (int v : {3, 7}) EXPECT_TRUE(p.Es_Fin_Parte(v)) << v;
  EXPECT_FALSE(p.Es_Fin_Parte(4));
  // Deleting vertex 0 of a multi-part area is refused; vertex 1 goes.
  EXPECT_FALSE(p.Borra_Punto(0));
  EXPECT_TRUE(p.Borra_Punto(5));
  EXPECT_EQ(p.Num_Puntos(), 7);
  EXPECT_EQ(p.Partes(), (std::vector<int>{4, 3}));
  // Without parts vertex 0 may go.
  TPolilineaVectorial q;
  Llena(q, {{1, 1}, {2, 1}, {2, 2}});
  EXPECT_TRUE(q.Borra_Punto(0));
}

// The plane points kept for a projection holder are not taken for another
// projection at the same address: a holder assigned anew, or a freed holder's
// address given to the next (the map view frees its eleventh last projection).
TEST(PolilineaProyectados, AnotherProjectionAtTheSameAddressProjectsAnew) {
  geotest::CargaProyecciones();
  TPolilineaVectorial p;
  Llena(p, {{179.5, -17}, {-179.5, -17}});
  TProyeccion meridiano_170, meridiano_180, vista;
  meridiano_170.Pon_TM(170.0);
  meridiano_180.Pon_TM(180.0);
  vista = meridiano_170;
  ASSERT_TRUE(p.Calcula_Proyectados(&vista));
  const std::vector<vector2D> antes = p.Proyectados();
  vista = meridiano_180;
  ASSERT_TRUE(p.Calcula_Proyectados(&vista));
  for (int i = 0; i < p.Num_Puntos(); ++i) {
    vector3D esperado;
    ASSERT_TRUE(meridiano_180.Proyecta(p.Punto(i), esperado, -1));
    EXPECT_DOUBLE_EQ(p.Proyectados()[i].x, esperado.x) << i;
    EXPECT_DOUBLE_EQ(p.Proyectados()[i].y, esperado.y) << i;
    EXPECT_NE(p.Proyectados()[i].x, antes[i].x) << i;
  }
}

TEST(PolilineaDatos, KilometreKindClearsTheValuesOnlyWhenItBecomesTwo) {
  TPolilineaVectorial p;
  Llena(p, {{1, 1}, {2, 1}});
  p.Pon_Tipo_Dato_Aux(2);
  EXPECT_EQ(p.Punto(0).valor_extra, -1.0f);
  const_cast<TPuntoCoord&>(p.Punto(0)).valor_extra = 7.5f;
  p.Pon_Tipo_Dato_Aux(2);
  EXPECT_EQ(p.Punto(0).valor_extra, 7.5f);
  p.Pon_Tipo_Dato_Aux(0);
  EXPECT_EQ(p.Punto(0).valor_extra, 7.5f);
}

TEST(PolilineaDatos, CopyKeepsTheTargetsStyleWhenTheSourceHasNone) {
  TPolilineaVectorial origen, destino;
  Llena(origen, {{1, 1}, {2, 1}, {2, 2}});
  origen.capa_id = 17;
  origen.nivel = 2;
  origen.Pon_Nombre("Trail");
  destino.Retorna_Atributos()->color = 0x123456;
  destino.Copia_Puntos(origen);
  ASSERT_NE(destino.Estilo(), nullptr);
  EXPECT_EQ(destino.Estilo()->color, 0x123456u);
  EXPECT_EQ(destino.Num_Puntos(), 3);
  EXPECT_EQ(destino.capa_id, 17);
  EXPECT_EQ(destino.nivel, 2);
  EXPECT_STREQ(destino.Nombre().Text(), "Trail");
  EXPECT_NE(destino.Serie(), origen.Serie());
  origen.Retorna_Atributos()->color = 0x00FF00;
  destino.Copia_Rango(origen, 1, 2);
  EXPECT_EQ(destino.Estilo()->color, 0x00FF00u);
  EXPECT_EQ(destino.Num_Puntos(), 2);
  EXPECT_EQ(destino.Punto(0).lon, 2.0);
}

// An attribute row with fixed answers.
class FilaPrueba : public TDatosShapeDBF {
 public:
  bool Color_DBF(int relacion, uint32_t& color) override {
    color = relacion == 0 ? 0x0000FFu : 0xFF0000u;  // red fill, blue outline
    return true;
  }
  bool Nombre_DBF(DString& nombre) override {
    nombre = "Main street";
    return true;
  }
  bool Capa_DBF(int& capa) override {
    capa = 3050;
    return true;
  }
  bool Sentido_DBF(int& sentido) override {
    sentido = -1;
    return true;
  }
};

TEST(PolilineaDatos, AttributeRowGivesColoursNameLayerAndDirection) {
  TPolilineaVectorial p;
  Llena(p, {{1, 1}, {2, 1}, {3, 1}});
  p.Pon_Datos_DBF(std::make_unique<FilaPrueba>());
  p.Aplica_Atributos_DBF();
  ASSERT_NE(p.Estilo(), nullptr);
  EXPECT_EQ(p.Estilo()->color_2, 0x0000FFu);
  EXPECT_EQ(p.Estilo()->color, 0xFF0000u);
  EXPECT_STREQ(p.Nombre().Text(), "Main street");
  EXPECT_EQ(p.capa_id, 3050);
  EXPECT_TRUE(p.sentido_unico);
  EXPECT_EQ(p.Punto(0).lon, 3.0);  // reversed: travel follows the points
}

// ---- Binary records ----

class RegistroBinario : public ::testing::TestWithParam<int> {};

TEST_P(RegistroBinario, ReadsTheIndependentRecordAndWritesItBackByteForByte) {
  const int v = GetParam();
  const std::string bytes = vectest::Fixture("polyline " + std::to_string(v));
  ASSERT_FALSE(bytes.empty());
  auto f = vectest::Lector(bytes, v);
  TPolilineaVectorial p;
  DString error;
  ASSERT_TRUE(p.Lee_Binario(*f, true, v, error)) << error.Text();
  EXPECT_EQ(f->Tell(), static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(p.tipo, 3);
  ASSERT_EQ(p.Num_Puntos(), 8);
  EXPECT_DOUBLE_EQ(p.Punto(4).lon, 1.60);
  EXPECT_FLOAT_EQ(p.Punto(6).altitud, 202.0f);
  EXPECT_EQ(p.Partes(), (std::vector<int>{4, 4}));
  const TEstiloPolilinea& e = *p.Estilo();
  EXPECT_EQ(e.color, 0x0000FFu);
  EXPECT_EQ(e.color_2, 0x00FF00u);
  EXPECT_EQ(e.estilo_relleno, 1);
  if (v >= 11) {
    EXPECT_STREQ(p.Nombre().Text(), "Ring road");
    EXPECT_EQ(p.capa_id, 3010);
    EXPECT_FLOAT_EQ(e.limite_visibilidad, 250.0f);
    // The narrow field of version 23 keeps the low byte only.
    EXPECT_EQ(e.ancho_minimo, v >= 23 ? -56 : 200);
  } else {
    EXPECT_EQ(p.capa_id, 0);
    EXPECT_EQ(e.ancho_minimo, -1);
  }
  EXPECT_EQ(p.sentido_unico, v >= 15);
  EXPECT_FLOAT_EQ(e.opacidad_relleno, v >= 15 ? 0.5f : -1.0f);
  EXPECT_FLOAT_EQ(e.elevacion, v >= 16 ? 812.5f : -9999.0f);
  EXPECT_EQ(e.estilo_linea, v >= 18 ? 7 : -1);
  EXPECT_EQ(p.nivel, v >= 23 ? 3 : 255);
  EXPECT_EQ(p.Etiqueta() != nullptr, v >= 23);
  if (v >= 23) {
    EXPECT_EQ(p.Etiqueta()->tamanyo_2, 14);
  }
  EXPECT_EQ(p.Tipo_Dato_Aux(), v >= 21 ? 2 : 0);
  if (v >= 21) {
    EXPECT_FLOAT_EQ(p.Punto(2).valor_extra, 2.5f);
  }

  auto w = vectest::Escritor(v);
  ASSERT_TRUE(p.Guarda_Binario(*w, true, v));
  EXPECT_EQ(vectest::Contenido(*w), bytes);
}

INSTANTIATE_TEST_SUITE_P(Versiones, RegistroBinario, ::testing::Values(1, 11, 15, 16, 18, 20, 21, 22, 23, 25));

TEST(RegistroBinarioDanyado, CountsBeyondTheFileAreRefused) {
  std::string bytes = vectest::Fixture("polyline 25");
  ASSERT_GT(bytes.size(), 200u);
  // The point count sits just before the 8 points of 28 bytes.
  const size_t cuenta = bytes.size() - 8 * 28 - 4;
  for (int32_t n : {-1, 9, 1000000000}) {
    std::string b = bytes;
    std::memcpy(&b[cuenta], &n, 4);
    auto f = vectest::Lector(b, 25);
    TPolilineaVectorial p;
    DString error;
    EXPECT_FALSE(p.Lee_Binario(*f, true, 25, error)) << n;
    EXPECT_FALSE(error.IsEmpty());
  }
  // Every cut of the record is refused with a message, never read past.
  for (size_t corte = 0; corte < bytes.size(); corte += 7) {
    const std::string b = bytes.substr(0, corte);
    auto f = vectest::Lector(b, 25);
    TPolilineaVectorial p;
    DString error;
    EXPECT_FALSE(p.Lee_Binario(*f, true, 25, error)) << corte;
  }
}

TEST(RegistroBinarioDanyado, FileVersionBelow21StoresNoKilometreValues) {
  TPolilineaVectorial p;
  Llena(p, {{1, 1}, {2, 1}});
  p.Pon_Tipo_Dato_Aux(2);
  auto w20 = vectest::Escritor(20);
  auto w21 = vectest::Escritor(21);
  p.Guarda_Binario(*w20, true, 25);
  p.Guarda_Binario(*w21, true, 25);
  EXPECT_EQ(vectest::Contenido(*w21).size(), vectest::Contenido(*w20).size() + 8);
}

TEST(RegistroBinarioDanyado, UtmPointsRoundTrip) {
  geotest::CargaProyecciones();
  TPolilineaVectorial p;
  p.Inserta_Punto(P(1.5, 42.5, 300));
  p.Inserta_Punto(P(1.6, 42.55, 310));
  auto w = vectest::Escritor(25);
  ASSERT_TRUE(p.Guarda_Binario(*w, false, 25));
  const std::string bytes = vectest::Contenido(*w);
  auto f = vectest::Lector(bytes, 25);
  TPolilineaVectorial q;
  DString error;
  ASSERT_TRUE(q.Lee_Binario(*f, false, 25, error)) << error.Text();
  ASSERT_EQ(q.Num_Puntos(), 2);
  EXPECT_NEAR(q.Punto(1).lon, 1.6, 1e-9);
  EXPECT_NEAR(q.Punto(1).lat, 42.55, 1e-9);
  EXPECT_FLOAT_EQ(q.Punto(1).altitud, 310.0f);
}

}  // namespace
