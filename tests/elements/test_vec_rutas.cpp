// The collection of open routes: what it accepts, children, menu and icon.
#include <gtest/gtest.h>

#include <vector>

#include "elements/vec_rutas.h"
#include "elements/vector_comandas.h"
#include "tests/elements/elements_util.h"

namespace {

// The environment is loaded before each test body runs, so both tests can build elements and
// routes straight away.
class VecRutasTest : public ::testing::Test {
 protected:
  void SetUp() override { elemtest::CargaEntorno(); }
};

TEST_F(VecRutasTest, AcceptsATrackOnlyWhenDroppedAndAWaypointWhileAtMostOneRoute) {
  TVecRutas vec;
  TElementoGPS track(kTipoTrack, nullptr), baliza(kTipoBaliza, nullptr), set(kTipoBalizas, nullptr);
  EXPECT_FALSE(vec.Acepta_Elemento(&track, false));
  EXPECT_TRUE(vec.Acepta_Elemento(&track, true));
  EXPECT_FALSE(vec.Acepta_Elemento(&set, true));
  EXPECT_FALSE(vec.Acepta_Elemento(nullptr, true));
  EXPECT_TRUE(vec.Acepta_Elemento(&baliza, false));
  // One route still leaves the waypoint accepted. The second one added below turns the answer to
  // false, while the track stays accepted with two routes held.
  vec.Anyade_Ruta(new TRuta(&vec));
  EXPECT_TRUE(vec.Acepta_Elemento(&baliza, false));
  vec.Anyade_Ruta(new TRuta(&vec));
  EXPECT_FALSE(vec.Acepta_Elemento(&baliza, true));
  EXPECT_TRUE(vec.Acepta_Elemento(&track, true));
}

TEST_F(VecRutasTest, ChildrenMenuAndIcon) {
  TVecRutas vec;
  // A null parent here would show up as changed if adding the route made the collection its
  // parent.
  TRuta* suelta = new TRuta(nullptr);
  vec.Anyade_Ruta(suelta);
  EXPECT_EQ(suelta->Padre(), nullptr) << "the route keeps the parent its creator gave it";
  TRuta* primera = new TRuta(&vec);
  // Position 0 inserts in front and is returned as the index, so suelta moves from 0 to 1, which
  // the list of children confirms below.
  EXPECT_EQ(vec.Anyade_Ruta(primera, 0), 0);
  EXPECT_EQ(vec.Ruta(0), primera);
  EXPECT_EQ(vec.Num_Hijos(), 2);
  TListaElementos hijos;
  vec.Anyade_Hijos(hijos, 0);
  ASSERT_EQ(hijos.Count(), 2);
  EXPECT_EQ(hijos.At(1), suelta);

  TVectorComandas menu;
  ASSERT_TRUE(vec.Construye_Menu(menu, 0));
  std::vector<int> ids;
  for (int i = 0; i < menu.Count(); ++i) ids.push_back(menu.At(i)->id);
  // Comparing whole vectors fixes the order of the commands as well as their ids.
  EXPECT_EQ(ids, (std::vector<int>{151, 806}));
  int icono = 0;
  // Starts non-empty so that the check below proves the call cleared it.
  DString s("x");
  vec.Retorna_Icono(icono, s);
  EXPECT_EQ(icono, 5);
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(vec.Tipo_Hijos(), kTipoRuta);
  EXPECT_EQ(vec.Operaciones(), 4u);
  vec.Vacia();
  EXPECT_EQ(vec.Num_Hijos(), 0);
}

}  // namespace
