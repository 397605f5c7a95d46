// A route's stored extent kept by additions: after every marked addition it
// equals the extent made over every waypoint, including those added unmarked
// before whose positions were set only after they were added (as the device
// readers do), and building a route looks at each waypoint's limits once,
// not once per later add.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "elements/ruta.h"
#include "geodesy/rect_proy.h"
#include "tests/elements/elements_util.h"
#include "tests/elements/ruta_prueba.h"

namespace {

using rutatest::Pos;

class RutaExtensionTest : public ::testing::Test {
 protected:
  void SetUp() override { elemtest::CargaEntorno(); }
};

void ExpectMismaExtension(const TRuta& r, const char* paso) {
  TRectProy esperada;
  esperada.Invalida();
  for (int i = 0; i < r.Num_Balizas(); ++i) r.Retorna_Baliza(i)->Anyade_Limites(esperada, 0);
  const TRectProy& e = r.Extension();
  ASSERT_EQ(e.valida, esperada.valida) << paso;
  if (!e.valida) return;
  TLimitesGrados a, b;
  e.Limites(a);
  esperada.Limites(b);
  EXPECT_EQ(a.oeste, b.oeste) << paso;
  EXPECT_EQ(a.este, b.este) << paso;
  EXPECT_EQ(a.sur, b.sur) << paso;
  EXPECT_EQ(a.norte, b.norte) << paso;
}

TEST_F(RutaExtensionTest, EveryKindOfAdditionLeavesTheExtentOfAllWaypoints) {
  std::mt19937 azar(58);
  std::uniform_real_distribution<double> lat(-60, 60), lon(-179, 179);
  std::uniform_int_distribution<int> modo(0, 3);
  TRuta r;
  // A header's extent far away gives way to the first waypoint.
  TRectProy cabecera;
  cabecera.Desde_Coords(Pos(-80, -170), Pos(-79, -169));
  r.Fija_Extension(cabecera);
  for (int k = 0; k < 300; ++k) {
    const TPuntoCoord p = Pos(lat(azar), lon(azar));
    const std::string paso = "step " + std::to_string(k);
    bool marcada = true;
    switch (modo(azar)) {
      case 0: r.Anyade_Baliza_En(p, ("a" + std::to_string(k)).c_str()); break;
      case 1: {  // inserted in the middle, with a radius (a UTM margin)
        DString error;
        int64_t n = r.Num_Balizas() / 2;
        r.Inserta_Baliza(p, n, nullptr, error);
        r.Retorna_Baliza(static_cast<int>(n))->radio = 500.0f;
        r.Retorna_Baliza(static_cast<int>(n))->Marca_Modificado();
        break;
      }
      case 2: {  // appended with a radius
        TBaliza* b = new TBaliza(&r);
        b->posicion = p;
        b->radio = 1500.0f;
        r.Anyade_Baliza(b, -1, true);
        break;
      }
      default: {  // appended unmarked, its position set afterwards, as a reader does
        TBaliza* b = new TBaliza(&r);
        r.Anyade_Baliza(b, -1, false);
        b->posicion = p;
        marcada = false;
      }
    }
    if (marcada) ExpectMismaExtension(r, paso.c_str());
  }
  // Removal and a moved waypoint make it again.
  r.Borra_Baliza(0);
  ExpectMismaExtension(r, "removal");
  r.Retorna_Baliza(3)->posicion = Pos(75, 170);
  r.Retorna_Baliza(3)->Marca_Modificado();
  ExpectMismaExtension(r, "moved");
}

TEST_F(RutaExtensionTest, TheFaiStartMovedByAnAdditionLeavesTheExtent) {
  TRuta r;
  r.Pon_FAI(1);
  r.Anyade_Baliza_En(Pos(10, 10), "s");
  r.Anyade_Baliza_En(Pos(10.2, 10.1), "b");
  r.Anyade_Baliza_En(Pos(10.1, 10.3), "c");
  // The closing point away from the start: the start follows it, so the old
  // start no longer belongs to the extent.
  r.Anyade_Baliza_En(Pos(10.15, 10.2), "f");
  ASSERT_EQ(r.Retorna_Baliza(0)->posicion.lat, 10.15);
  ExpectMismaExtension(r, "start followed the closing point");
}

TEST_F(RutaExtensionTest, AReaderThatSetsPositionsAfterAddingLeavesTheExtentOfAllWaypoints) {
  TRuta r;
  r.Anyade_Baliza_En(Pos(10, 10), "a");
  // The stops of a route sentence: added unmarked, then filled in.
  for (int k = 0; k < 3; ++k) {
    TBaliza* b = new TBaliza(&r);
    r.Anyade_Baliza(b, -1, false);
    b->posicion = Pos(-20 - k, 30 + k);
  }
  // The next marked addition takes them all in, not only itself.
  r.Anyade_Baliza_En(Pos(11, 11), "b");
  ExpectMismaExtension(r, "marked after unmarked");
  // A removal without a mark, then a marked addition: the removed waypoint
  // leaves the extent.
  r.Elimina_Baliza(1);
  r.Anyade_Baliza_En(Pos(12, 12), "c");
  ExpectMismaExtension(r, "marked after removal");
}

// A waypoint that counts how often its limits are asked for.
class TBalizaContada : public TBaliza {
 public:
  TBalizaContada(TElementoGPS* padre, int& cuenta) : TBaliza(padre), cuenta_(cuenta) {}
  bool Anyade_Limites(TRectProy& caja, int flag) override {
    ++cuenta_;
    return TBaliza::Anyade_Limites(caja, flag);
  }

 private:
  int& cuenta_;
};

TEST_F(RutaExtensionTest, BuildingARouteAsksEachWaypointForItsLimitsOnce) {
  TRuta r;
  int cuenta = 0;
  constexpr int kBalizas = 2000;
  for (int k = 0; k < kBalizas; ++k) {
    auto* b = new TBalizaContada(&r, cuenta);
    b->posicion = Pos(40 + k * 1e-4, 2 + k * 1e-4);
    r.Anyade_Baliza(b, -1, true);
  }
  EXPECT_EQ(cuenta, kBalizas);
  ExpectMismaExtension(r, "built");
}

}  // namespace
