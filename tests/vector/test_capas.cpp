// Polyline layers: visibility at a scale (inherited from parent layers), the
// look-ups, the binary layer block of every version and the layer definition
// text, both from the independent writer tests/data/vector/vector_fixtures.py.
#include <gtest/gtest.h>

#include <cstring>

#include "services/fichero.h"
#include "tests/vector/vector_util.h"
#include "vector/capa_polilineas.h"

namespace {

// Builds sets of layers by hand or from fixture bytes and checks what they answer. The layers form
// a tree: a set holds layers and a layer may hold a further set, so visibility, searches and both
// file formats have to follow it downwards. Fixture data goes through a reader into a set, whose
// fields are compared; sets in the current format are also written out and compared byte for byte
// with their source. Damaged, cut and too deeply nested input pins down where the readers stop.
TEST(Capas, VisibilityFollowsLimitsAndParentLayers) {
  TCapasPolilineas capas;
  capas.Anyade_Capa(1, true, 100.0, nullptr, nullptr, -1.0f);
  TCapaPolilineas* c = capas.Capa(0);
  c->mpp_minimo = 2.0;
  // The limits are 2 and 100: 50 lies between them, 150 is above the maximum and 1 below the
  // minimum.
  EXPECT_TRUE(c->Visible_A_Escala(50));
  EXPECT_FALSE(c->Visible_A_Escala(150));
  EXPECT_FALSE(c->Visible_A_Escala(1));
  c->mpp_maximo = 0;  // no maximum
  EXPECT_TRUE(c->Visible_A_Escala(1e6));
  // A sub-layer of a hidden layer is hidden at every scale.
  c->Crea_Subcapas()->Anyade_Capa(11, true, 0.0, nullptr, nullptr, -1.0f);
  TCapaPolilineas* sub = c->Subcapas()->Capa(0);
  EXPECT_TRUE(sub->Visible_A_Escala(10));
  c->Pon_Mostrada(false);
  for (double m : {0.5, 10.0, 1e6}) EXPECT_FALSE(sub->Visible_A_Escala(m)) << m;
  // Ids no layer has are visible; the look-up of the set's own layers does not
  // see sub-layers, the search does.
  EXPECT_TRUE(capas.Capa_Visible(10, 999));
  EXPECT_TRUE(capas.Capa_Visible(10, 11));
  EXPECT_EQ(capas.Busca_Capa(11), sub);
  // The style of a visible layer reaches the caller; a hidden one leaves it.
  TEstiloPolilinea e;
  EXPECT_FALSE(capas.Estilo_Capa(10, 1, e));
  c->Pon_Mostrada(true);
  c->estilo.color = 0x123456;
  EXPECT_TRUE(capas.Estilo_Capa(10, 1, e));
  EXPECT_EQ(e.color, 0x123456u);
  EXPECT_EQ(e.ancho_minimo, 1);  // a layer's default
}

TEST(Capas, FindOrCreateAndMarking) {
  TCapasPolilineas capas;
  EXPECT_EQ(capas.Busca_o_Crea_Capa("Roads", true, 0, nullptr, nullptr, -1, 3000), 3000);
  // An existing name wins over the requested id: 5 is ignored and the layer keeps 3000.
  EXPECT_EQ(capas.Busca_o_Crea_Capa("Roads", true, 0, nullptr, nullptr, -1, 5), 3000);
  // With -1 the set chooses the id, here 2 for its second layer.
  EXPECT_EQ(capas.Busca_o_Crea_Capa("Paths", true, 0, nullptr, nullptr, -1, -1), 2);
  EXPECT_EQ(capas.Busca_Por_Nombre("Paths"), 2);
  EXPECT_EQ(capas.Busca_Por_Nombre("None"), 0);
  EXPECT_EQ(capas.Busca_Capa_Marcada(false, true), -1);
  // Nothing is marked yet, so the first argument decides between answering -1 and falling back to
  // a layer, here 3000.
  EXPECT_EQ(capas.Busca_Capa_Marcada(true, true), 3000);
  capas.Capa(1)->Pon_Mostrada(false);
  capas.Marca_Capa(capas.Capa(1));
  EXPECT_TRUE(capas.Capa(1)->Mostrada());
  EXPECT_EQ(capas.Busca_Capa_Marcada(false, false), 2);
  EXPECT_TRUE(capas.Borra_Capa(capas.Capa(0)));
  EXPECT_EQ(capas.Num_Capas(), 1);
}

// The parameter is the version of the block. Fields are expected at their stored value from the
// version that adds them and at their default before it, so `v > 6 ? 0.5 : 0.0` means stored since
// version 7.
class BloqueCapas : public ::testing::TestWithParam<int> {};

TEST_P(BloqueCapas, ReadsEveryVersionOfTheIndependentBlock) {
  const int v = GetParam();
  const std::string bytes = vectest::Fixture("layers " + std::to_string(v));
  auto f = vectest::Lector(bytes);
  TCapasPolilineas capas;
  DString error;
  ASSERT_TRUE(capas.Lee_Binario(*f, error, nullptr)) << error.Text();
  // The reader must stop exactly at the end of the block. A field read in the wrong version would
  // shift the position even where the values compared below happened to agree.
  EXPECT_EQ(f->Tell(), static_cast<int64_t>(bytes.size()));
  ASSERT_EQ(capas.Num_Capas(), 2);
  const TCapaPolilineas& a = *capas.Capa(0);
  const TCapaPolilineas& b = *capas.Capa(1);
  EXPECT_EQ(a.id, 3000);
  EXPECT_EQ(a.estilo.color, 0x102030u);
  EXPECT_DOUBLE_EQ(a.mpp_maximo, 50.0);
  EXPECT_FALSE(b.Mostrada());
  EXPECT_STREQ(b.Nombre().Text(), v > 1 ? "Rivers, big" : "");
  EXPECT_FLOAT_EQ(a.estilo.opacidad_relleno, v > 2 ? 0.25f : -1.0f);
  // This layer has -1 in every version, the same as the default, so only the other layer's 0 shows
  // that version 4 stores the field.
  EXPECT_EQ(a.estilo.estilo_relleno, -1);
  EXPECT_EQ(b.estilo.estilo_relleno, v > 3 ? 0 : -1);
  EXPECT_EQ(a.estilo.ancho_minimo, v > 4 ? 3 : 1);
  EXPECT_FLOAT_EQ(a.estilo.ancho_metros, v > 4 ? 12.0f : 0.0f);
  EXPECT_EQ(a.estilo.estilo_linea, v > 5 ? 6 : 0);
  EXPECT_DOUBLE_EQ(a.mpp_minimo, v > 6 ? 0.5 : 0.0);
  EXPECT_EQ(a.edicion, v > 7 ? 1 : 0);
  EXPECT_FLOAT_EQ(a.valor_1116, v > 8 ? 1.5f : 0.0f);
  EXPECT_EQ(a.tipo_global, v > 10 ? 7 : -1);
  EXPECT_EQ(b.Subcapas() != nullptr, v > 11);
  EXPECT_EQ(a.flag_1118, v > 12 ? 0 : 1);
  EXPECT_EQ(b.mostrar_subcapas, v <= 13);
  // The marked id from version 10: layer 3000 until 11, the sub-layer after.
  EXPECT_EQ(a.marcada, v > 9 && v <= 11);
  if (v > 11) {
    const TCapaPolilineas& s = *b.Subcapas()->Capa(0);
    EXPECT_EQ(s.id, 4001);
    EXPECT_TRUE(s.marcada);
    EXPECT_STREQ(s.Nombre().Text(), "Streams");
    // The parent of a sub-layer is the set that holds it, not the layer above that set.
    EXPECT_EQ(s.Padre(), b.Subcapas());
  }
  // Only the current version can be compared with its source, because older blocks would be
  // written back in the current layout.
  if (v == TCapasPolilineas::kVersionBinaria) {
    auto w = vectest::Escritor();
    capas.Guarda_Binario(*w);
    EXPECT_EQ(vectest::Contenido(*w), bytes);
  }
}

// The end of Range is exclusive, so this runs versions 1 to 14.
INSTANTIATE_TEST_SUITE_P(Versiones, BloqueCapas, ::testing::Range(1, 15));

TEST(StreamCapas, CarriesTheBlockOnlyInBinaryMode) {
  const std::string bytes = vectest::Fixture("layers " + std::to_string(TCapasPolilineas::kVersionBinaria));
  TCapasPolilineas capas;
  ASSERT_TRUE(capas.Lee_Stream(*vectest::Lector(bytes)));
  ASSERT_EQ(capas.Num_Capas(), 2);
  auto w = vectest::Escritor();
  EXPECT_TRUE(capas.Guarda_Stream(*w));
  EXPECT_EQ(vectest::Contenido(*w), bytes);
  // A text stream gets no binary bytes, and a text stream read leaves the set as it was.
  TFicheroQJXdatos texto(TFicheroQJX::kWrite | TFicheroQJX::kText, 1000);
  // Writing to a text stream counts as success although nothing is written, while reading from one
  // returns false without moving the position.
  EXPECT_TRUE(capas.Guarda_Stream(texto));
  EXPECT_EQ(vectest::Contenido(texto), "");
  TFicheroQJXdatos lector(TFicheroQJX::kRead | TFicheroQJX::kText, bytes.data(), static_cast<int64_t>(bytes.size()));
  EXPECT_FALSE(capas.Lee_Stream(lector));
  EXPECT_EQ(capas.Num_Capas(), 2);
  EXPECT_EQ(lector.Tell(), 0);
}

TEST(BloqueCapasDanyado, TooNewTooManyTooDeepAndCutBlocksAreRefused) {
  TCapasPolilineas capas;
  DString error;
  std::string bytes = vectest::Fixture("layers 14");
  std::string b = bytes;
  const int32_t quince = 15;
  std::memcpy(&b[0], &quince, 4);
  EXPECT_FALSE(capas.Lee_Binario(*vectest::Lector(b), error, nullptr));
  EXPECT_EQ(std::strncmp(error.Text(), " _c1 ", 5), 0) << error.Text();
  // The layer count sits in bytes 4 to 7, after the version. 100001 and -1 are impossible counts;
  // 1000 is far more than the two layers the block has bytes for.
  for (int32_t n : {100001, -1, 1000}) {
    b = bytes;
    std::memcpy(&b[4], &n, 4);
    error.Clear();
    EXPECT_FALSE(capas.Lee_Binario(*vectest::Lector(b), error, nullptr)) << n;
  }
  // Tries every proper prefix, starting with no bytes at all. The full length is left out because
  // that block is valid.
  for (size_t corte = 0; corte < bytes.size(); ++corte) {
    error.Clear();
    EXPECT_FALSE(capas.Lee_Binario(*vectest::Lector(bytes.substr(0, corte)), error, nullptr)) << corte;
  }
  // Nesting: the deepest a reader follows, and one more.
  const std::string hondo = vectest::Fixture("nested " + std::to_string(TCapaPolilineas::kProfundidadMaxima));
  EXPECT_TRUE(capas.Lee_Binario(*vectest::Lector(hondo), error, nullptr)) << error.Text();
  const std::string demasiado =
      vectest::Fixture("nested " + std::to_string(TCapaPolilineas::kProfundidadMaxima + 1));
  EXPECT_FALSE(capas.Lee_Binario(*vectest::Lector(demasiado), error, nullptr));
}

TEST(TextoCapas, ReadsTheIndependentTextAndWritesItBackTheSame) {
  const std::string texto = vectest::Fixture("qlay");
  TFicheroQJXdatos f(TFicheroQJX::kRead | TFicheroQJX::kText, texto.data(), static_cast<int64_t>(texto.size()));
  TCapasPolilineas capas;
  capas.Lee_Capas(f, nullptr);
  ASSERT_EQ(capas.Num_Capas(), 2);
  // The comma in the name does not split the comma-separated line, because the text form stores it
  // as byte 0xAC.
  EXPECT_STREQ(capas.Capa(1)->Nombre().Text(), "Rivers, big");
  EXPECT_EQ(capas.Capa(0)->tipo_global, 7);
  ASSERT_NE(capas.Capa(1)->Subcapas(), nullptr);
  EXPECT_EQ(capas.Capa(1)->Subcapas()->Capa(0)->id, 4001);
  TFicheroQJXdatos w(TFicheroQJX::kWrite | TFicheroQJX::kText, 1000);
  capas.Guarda_Capas(w, 0);
  EXPECT_EQ(vectest::Contenido(w), texto);
}

TEST(TextoCapas, ShortLinesSetOnlyTheirFields) {
  struct Caso {
    const char* linea;
    bool leida;
    uint32_t color;
    double mpp_minimo;
    int estilo_linea;
  };
  // A line may end after any of these groups, and what it leaves out keeps its default. An empty
  // entry still takes its place: in "7.5,,4" the 7.5 is the minimum, the gap is passed over and 4
  // becomes the line style. A line with an id but no name is refused.
  const Caso casos[] = {
      {"Layer0=5,Ten", true, 0xFFFFFFFFu, 0.0, 0},
      {"Layer0=5,Ten,255,0,1,10.0,0.5,0,2,3.0", true, 255, 0.0, 0},
      {"Layer0=5,Ten,255,0,1,10.0,0.5,0,2,3.0,7.5,", true, 255, 7.5, 0},
      {"Layer0=5,Ten,255,0,1,10.0,0.5,0,2,3.0,7.5,,4,0,0", true, 255, 7.5, 4},
      {"Layer0=5", false, 0xFFFFFFFFu, 0.0, 0},
      {"no equals sign", false, 0xFFFFFFFFu, 0.0, 0},
  };
  for (const Caso& c : casos) {
    TCapaPolilineas capa;
    EXPECT_EQ(capa.Lee_Linea(c.linea, nullptr), c.leida) << c.linea;
    EXPECT_EQ(capa.estilo.color, c.color) << c.linea;
    EXPECT_EQ(capa.mpp_minimo, c.mpp_minimo) << c.linea;
    EXPECT_EQ(capa.estilo.estilo_linea, c.estilo_linea) << c.linea;
    if (c.leida) {
      EXPECT_EQ(capa.id, 5);
    }
  }
}

TEST(TextoCapas, DeepNestingIsNotFollowed) {
  std::string texto = "<Layers>\r\n";
  for (int i = 0; i < 40; ++i) texto += "Layer0=" + std::to_string(i) + ",x\r\n<Layers>\r\n";
  TFicheroQJXdatos f(TFicheroQJX::kRead | TFicheroQJX::kText, texto.data(), static_cast<int64_t>(texto.size()));
  TCapasPolilineas capas;
  capas.Lee_Capas(f, nullptr);
  int profundidad = 0;
  // Follows the first layer of each set downwards and counts the sets that hold layers. The text
  // nests 40 of them, and the bound adds one because the outermost set is counted too.
  for (TCapasPolilineas* c = &capas; c != nullptr && c->Num_Capas() > 0; c = c->Capa(0)->Subcapas()) ++profundidad;
  EXPECT_LE(profundidad, TCapaPolilineas::kProfundidadMaxima + 1);
}

}  // namespace

namespace {

TEST(TextoCapas, SavedAsQlayThroughATemporaryFile) {
  TCapasPolilineas capas;
  capas.Busca_o_Crea_Capa("Roads, main", true, 25, nullptr, nullptr, 0.5f, 3000);
  const std::string ruta = vectest::Scratch("capas.qlay");
  DString error;
  ASSERT_TRUE(capas.Guarda_Como(ruta.c_str(), error, nullptr)) << error.Text();
  const std::string texto = vectest::ReadBytes(ruta);
  // rfind with position 0 tests for a prefix. The space after \xAC also ends the hex escape, which
  // would otherwise take in following hex digits.
  EXPECT_EQ(texto.rfind("<Layers>\r\n  Layer0=3000,Roads\xAC main,", 0), 0u) << texto;
  TFicheroQJXdatos f(TFicheroQJX::kRead | TFicheroQJX::kText, texto.data(), static_cast<int64_t>(texto.size()));
  TCapasPolilineas leidas;
  leidas.Lee_Capas(f, nullptr);
  ASSERT_EQ(leidas.Num_Capas(), 1);
  EXPECT_STREQ(leidas.Capa(0)->Nombre().Text(), "Roads, main");
  EXPECT_DOUBLE_EQ(leidas.Capa(0)->mpp_maximo, 25.0);
  // Another extension is refused and writes nothing.
  const std::string otra = vectest::Scratch("capas.txt");
  EXPECT_FALSE(capas.Guarda_Como(otra.c_str(), error, nullptr));
  EXPECT_TRUE(vectest::ReadBytes(otra).empty());
  EXPECT_NE(std::string(error.Text()).find(otra), std::string::npos);
}

}  // namespace
