// Data fields of polylines (2301-2320, 2404) and of layers (1101-1119), read
// with the element tests' language file, whose texts name their entries.
#include <gtest/gtest.h>

#include "elements/campos.h"
#include "elements/valcampo.h"
#include "tests/elements/idioma_prueba.h"
#include "vector/cjto_polilineas.h"

namespace {

// Reads and writes the data fields of one polyline and one layer by numeric id. SetUp loads the
// test language before each test, because expected strings such as "Mapas 164" come out of it. A
// value travels as a number plus a text, and after a write the tests look at the object itself or
// read the field again.
class Campos : public ::testing::Test {
 protected:
  void SetUp() override { prueba::Carga_Idioma(); }
};

TEST_F(Campos, StyleFieldsOfAPolylineWithoutStyleAreUnset) {
  TPolilineaVectorial p;
  for (int campo : {2303, 2304, 2305, 2306, 2307, 2309, 2310, 2311, 2312, 2317}) {
    TValCampo v;
    // An unset field is still a successful read: it gives -1 and the language's text for unset.
    ASSERT_TRUE(p.Retorna_Val_Campo_Global(campo, v, false, false)) << campo;
    EXPECT_EQ(v.valor, -1.0) << campo;
    EXPECT_STREQ(v.texto.Text(), "Mapas 164") << campo;
  }
  // The ten reads must not have created a style. The first write below does, with colour and
  // elevation still at their unset values.
  EXPECT_EQ(p.Estilo(), nullptr);
  p.Asigna_Val_Campo_Texto(2311, "4", 4);
  ASSERT_NE(p.Estilo(), nullptr);
  EXPECT_EQ(p.Estilo()->ancho_minimo, 4);
  EXPECT_EQ(p.Estilo()->color, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(p.Estilo()->elevacion, -9999.0f);
  p.Asigna_Val_Campo_Texto(2303, "255", 255);
  EXPECT_EQ(p.Estilo()->color, 255u);
  // The text for unset wins over the number beside it: 0 is passed, yet the colour becomes
  // 0xFFFFFFFF and not 0.
  p.Asigna_Val_Campo_Texto(2303, "Mapas 164", 0);
  EXPECT_EQ(p.Estilo()->color, 0xFFFFFFFFu);
  TValCampo v;
  p.Asigna_Val_Campo_Texto(2317, "", 6);
  p.Retorna_Val_Campo_Global(2317, v, false, false);
  EXPECT_STREQ(v.texto.Text(), "DOUBLE");
}

TEST_F(Campos, KindChoicesAndFieldListByKind) {
  TPolilineaVectorial p;
  VectorP<TValCampo> opciones(5, 5, true);
  p.Retorna_Opciones_Campo(2302, opciones);
  EXPECT_EQ(opciones.Count(), 2);  // "Point" only once the polyline holds a point
  TPuntoCoord q;
  q.lon = 1;
  q.lat = 40;
  p.Inserta_Punto(q);
  VectorP<TValCampo> mas(5, 5, true);
  p.Retorna_Opciones_Campo(2302, mas);
  EXPECT_STREQ(mas.At(0)->texto.Text(), "Point");
  auto ids = [](TPolilineaVectorial& pol) {
    TListaCampos lista;
    pol.Retorna_Lista_Campos(lista);
    std::vector<int> out;
    for (int i = 0; i < lista.Count(); ++i) out.push_back(lista.At(i)->id);
    return out;
  };
  p.tipo = kPolArea;
  EXPECT_EQ(ids(p), (std::vector<int>{2301, 2302, 2313, 2303, 2305, 2307, 2311, 2312, 2318, 2316, 2314, 2315}));
  p.tipo = kPolPunto;
  p.nivel = 2;
  // Order counts as well as content. Against the area list, 2404, 2319 and 2320 come in and seven
  // fields, such as 2305 and 2311, drop out.
  EXPECT_EQ(ids(p), (std::vector<int>{2301, 2302, 2313, 2404, 2303, 2319, 2320, 2307}));
  TValCampo v;
  p.Retorna_Val_Campo_Global(2302, v, false, false);
  EXPECT_STREQ(v.texto.Text(), "Point");
}

TEST_F(Campos, LayerChoicesNameTheLayersOfTheOwningSet) {
  TCjtoPolilineasCoords cjto;
  cjto.Capas().Busca_o_Crea_Capa("Roads", true, 0, nullptr, nullptr, -1, 3000);
  auto* p = new TPolilineaVectorial();
  // The polyline joins the set before 2313 is written, since 3000 is resolved among that set's
  // layers.
  cjto.Anyade_Polilinea(p);
  p->Asigna_Val_Campo_Texto(2313, "3000", 3000);
  EXPECT_EQ(p->capa, cjto.Capas().Capa(0));
  TValCampo v;
  p->Retorna_Val_Campo_Global(2313, v, false, false);
  EXPECT_STREQ(v.texto.Text(), "Roads");
}

TEST_F(Campos, LayerFields) {
  TCapasPolilineas capas;
  capas.Anyade_Capa(3090, true, 0, nullptr, nullptr, -1);
  TCapaPolilineas& c = *capas.Capa(0);
  TValCampo v;
  ASSERT_TRUE(c.Retorna_Val_Campo_Global(1102, v, false, false));
  EXPECT_STREQ(v.texto.Text(), "Layers 8");  // the default name of id 3090
  c.Retorna_Val_Campo_Global(1106, v, false, false);
  EXPECT_STREQ(v.texto.Text(), "ZarerADE 143");
  c.Retorna_Val_Campo_Global(1111, v, false, false);
  EXPECT_STREQ(v.texto.Text(), "SOLID");
  // An unknown id returns false but still fills the value with an error text.
  EXPECT_FALSE(c.Retorna_Val_Campo_Global(4242, v, false, false));
  EXPECT_STREQ(v.texto.Text(), "Internal Error");
  TValCampo nuevo(0, "Motorways");
  EXPECT_TRUE(c.Asigna_Val_Campo(1102, nuevo));
  EXPECT_STREQ(c.Nombre().Text(), "Motorways");
  EXPECT_FALSE(c.Es_Campo_Editable(1115));
  TListaCampos lista;
  c.Retorna_Lista_Campos(lista);
  EXPECT_EQ(lista.Count(), 14);
}

}  // namespace
