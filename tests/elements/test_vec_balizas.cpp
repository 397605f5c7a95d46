// The collection of open waypoint files: children, the file-mode field, what it
// accepts, removal without deletion and the menu.
#include <gtest/gtest.h>

#include <vector>

#include "elements/valcampo.h"
#include "elements/vec_balizas.h"
#include "elements/vector_comandas.h"
#include "services/config.h"
#include "tests/elements/elements_util.h"

namespace {

// Tests TVecBalizas as the holder of open waypoint sets: how it counts, finds and removes them,
// which elements it accepts, and how its file-mode field reads and writes a program setting. The
// fixture loads the shared test environment before each test. Sets are created with new and handed
// to the collection, which becomes their parent. The setting lives in Config(), so the test that
// changes it puts the old value back.
class VecBalizasTest : public ::testing::Test {
 protected:
  void SetUp() override { elemtest::CargaEntorno(); }
};

TEST_F(VecBalizasTest, ChildrenCountAndSearchByFileName) {
  TVecBalizas vec;
  EXPECT_EQ(vec.Num_Hijos(), 0);
  TBalizas* sin_nombre = new TBalizas();
  sin_nombre->Pon_Nombre("");
  vec.Anyade_Balizas(sin_nombre);
  EXPECT_EQ(sin_nombre->Padre(), &vec);
  EXPECT_EQ(vec.Num_Hijos(), 0) << "one unnamed set";
  sin_nombre->Pon_Nombre("/wpt/a.wpt");
  EXPECT_EQ(vec.Num_Hijos(), 1);
  TBalizas* b = new TBalizas();
  b->Pon_Nombre("/wpt/B.wpt");
  vec.Anyade_Balizas(b);
  TBalizas* otra_b = new TBalizas();
  otra_b->Pon_Nombre("/wpt/b.WPT");
  vec.Anyade_Balizas(otra_b);
  EXPECT_EQ(vec.Num_Balizas(), 3) << "names are not checked";
  // Num_Hijos tells whether there are children rather than how many: it stays at 1 with three
  // sets, while Num_Balizas counts them.
  EXPECT_EQ(vec.Num_Hijos(), 1);
  // Letter case is ignored and the first match wins: B.wpt at position 1 is found before b.WPT at
  // 2.
  EXPECT_EQ(vec.Busca("/WPT/b.wpt"), 1);
  EXPECT_EQ(vec.Busca("/wpt/c.wpt"), -1);

  // Removal goes by pointer, so the second call finds nothing and returns false. From here on the
  // test owns b and has to delete it.
  EXPECT_TRUE(vec.Quita_Hijo(b));
  EXPECT_FALSE(vec.Quita_Hijo(b));
  EXPECT_EQ(vec.Num_Balizas(), 2);
  delete b;  // removed, not deleted
  TListaElementos hijos;
  vec.Anyade_Hijos(hijos, 0);
  EXPECT_EQ(hijos.Count(), 2);
  vec.Vacia();
  EXPECT_EQ(vec.Num_Balizas(), 0);
}

TEST_F(VecBalizasTest, AcceptsSetsWaypointsWhileAtMostOneSetAndDropsTable) {
  TVecBalizas vec;
  struct Caso {
    int tipo;
    bool soltar, acepta;
  };
  // Types 35 and 17 are accepted only when dropped; tracks, routes and type 36 are refused even
  // then.
  const Caso casos[] = {
      {kTipoBalizas, false, true}, {kTipoBaliza, false, true}, {35, false, false}, {35, true, true},
      {33, true, true},            {18, true, true},           {17, true, true},   {17, false, false},
      {kTipoTrack, true, false},   {kTipoRuta, true, false},   {36, true, false},
  };
  for (const Caso& c : casos) {
    // A bare element that carries only its type code is enough for this decision.
    TElementoGPS item(static_cast<uint8_t>(c.tipo), nullptr);
    EXPECT_EQ(vec.Acepta_Elemento(&item, c.soltar), c.acepta) << c.tipo << " " << c.soltar;
  }
  vec.Anyade_Balizas(new TBalizas());
  TElementoGPS baliza(kTipoBaliza, nullptr);
  // With a single set open the waypoint's destination is still clear.
  EXPECT_TRUE(vec.Acepta_Elemento(&baliza, false));
  vec.Anyade_Balizas(new TBalizas());
  EXPECT_FALSE(vec.Acepta_Elemento(&baliza, true)) << "two sets open: which one is not clear";
  EXPECT_FALSE(vec.Acepta_Elemento(nullptr, true));
}

TEST_F(VecBalizasTest, FileModeFieldMenuAndIcon) {
  TVecBalizas vec;
  const bool antes = Config().Multiples_WaypointFiles.Value();
  // Assigning the field writes through to the program setting, which is checked below from both
  // sides.
  vec.Asigna_Val_Campo_Texto(1801, "1", 1);
  TValCampo v;
  ASSERT_TRUE(vec.Retorna_Val_Campo_Global(1801, v, true, false));
  EXPECT_EQ(v.valor, 1);
  EXPECT_TRUE(Config().Multiples_WaypointFiles.Value());
  vec.Asigna_Val_Campo_Texto(1801, "0", 0);
  EXPECT_FALSE(Config().Multiples_WaypointFiles.Value());
  // A field number the collection does not know returns false.
  EXPECT_FALSE(vec.Retorna_Val_Campo_Global(1802, v, true, false));
  EXPECT_TRUE(vec.Es_Campo_Editable(1801));
  Config().Multiples_WaypointFiles.Set(antes);

  TVectorComandas menu;
  vec.Construye_Menu(menu, 0);
  std::vector<int> ids;
  for (int i = 0; i < menu.Count(); ++i) ids.push_back(menu.At(i)->id);
  // The order matters as well as the ids, since the vectors are compared element by element.
  EXPECT_EQ(ids, (std::vector<int>{402, 413, 414, 151}));
  int icono = 0;
  DString s;
  vec.Retorna_Icono(icono, s);
  EXPECT_EQ(icono, 4);
  EXPECT_EQ(vec.Tipo_Hijos(), kTipoBalizas);
  EXPECT_EQ(vec.Operaciones(), 4u);
  EXPECT_TRUE(vec.Es_Visible());
}

}  // namespace
