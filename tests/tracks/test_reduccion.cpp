// Point reduction: near points, protection, targets, and the invariants of every pass.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "tests/geodesy/referencia.h"
#include "tests/tracks/track_util.h"
#include "tracks/reduccion.h"

namespace {

// n points about 50 m apart heading east, with a sideways wiggle of `onda` metres.
void Llena(VectorQ<TPuntVol>& l, int n, double onda) {
  for (int i = 0; i < n; ++i) {
    TPuntVol* p = l.AppendNew();
    // Dividing by 111195, the metres in a degree of latitude, turns the wiggle into degrees. The
    // longitude step also divides by the cosine of 41°, since a degree of longitude is shorter
    // there.
    p->posicion.lat = 41.0 + onda * std::sin(i * 0.7) * std::sin(i * 0.13) / 111195.0;
    p->posicion.lon = 2.0 + i * 50.0 / (111195.0 * std::cos(41.0 * 3.14159265358979 / 180));
    p->Pon_Altura(100 + i);  // identifies the original point
  }
}

// Takes indices, which match the original numbers only until something is deleted, so it must run
// before the reduction.
void Protege(VectorQ<TPuntVol>& l, const std::set<int>& cuales) {
  for (int i : cuales) l[i].Crea_Tramo();
}

// The surviving points by original number.
std::set<int> Quedan(const VectorQ<TPuntVol>& l) {
  std::set<int> s;
  // Undoes the 100 added by Llena: an altitude of 105 is point 5, whatever index it has now.
  for (int i = 0; i < l.Count(); ++i) s.insert(static_cast<int>(l[i].Altitud_GPS().value_or(kAltitudSinDato)) - 100);
  return s;
}

class ReduccionTest : public testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaDatums();
    // Called for a pass with the indices it deletes and the count before it, so each test using
    // `ctx` also checks these rules.
    ctx.observador = [this](const std::vector<int>& borrados, int antes) {
      ++pasadas;
      // Integer division: a pass over 10 points may delete 2 at most, and one over 3 points none.
      EXPECT_LE(static_cast<int>(borrados.size()), antes / 4);
      for (size_t k = 0; k < borrados.size(); ++k) {
        EXPECT_GT(borrados[k], 0);
        EXPECT_LT(borrados[k], antes - 1);
        if (k > 0) {
          // Indices must rise by at least 2: 3 then 5 passes, 3 then 4 fails.
          EXPECT_GT(borrados[k], borrados[k - 1] + 1) << "two neighbours in one pass";
        }
      }
    };
  }
  TContextoReduccion ctx;
  int pasadas = 0;
};

TEST_F(ReduccionTest, TargetEqualToCountRunsOneCycleAndDeletesNothing) {
  VectorQ<TPuntVol> l;
  Llena(l, 10, 20);
  int32_t conservar = 1;
  EXPECT_TRUE(Reduce_Lista_Puntos(l, conservar, 10, ctx));
  EXPECT_EQ(l.Count(), 10);
  EXPECT_EQ(pasadas, 2);
}

TEST_F(ReduccionTest, NearPointGoesEvenAtTheStartingCount) {
  VectorQ<TPuntVol> l;
  Llena(l, 10, 20);
  l[5].posicion = l[4].posicion;
  l[5].posicion.lat += 0.1 / 111195.0;  // 0.1 m north of point 4
  // The position has an altitude member of its own, so the number is set again after the copy for
  // Quedan to tell 5 from 4.
  l[5].Pon_Altura(105);
  int32_t conservar = 1;
  EXPECT_TRUE(Reduce_Lista_Puntos(l, conservar, 9, ctx));
  EXPECT_EQ(l.Count(), 9);
  EXPECT_EQ(Quedan(l).count(5), 0u);
  // Just over the limit stays.
  VectorQ<TPuntVol> m;
  Llena(m, 10, 20);
  m[5].posicion = m[4].posicion;
  m[5].posicion.lat += 0.25 / 111195.0;
  // The target equals the count, so only the removal of near points could bring it below 10; 0.25
  // m apart is enough to stay.
  EXPECT_TRUE(Reduce_Lista_Puntos(m, conservar, 10, ctx));
  EXPECT_EQ(m.Count(), 10);
}

// Five protected points and two ends fit in a target of 20, so `conservar` stays 1. The neighbours
// 7, 8 and 40, 41 must both survive.
TEST_F(ReduccionTest, ProtectedPointsAndEndsStayWhileAffordable) {
  VectorQ<TPuntVol> l;
  Llena(l, 100, 30);
  const std::set<int> prot = {7, 8, 40, 41, 77};
  Protege(l, prot);
  int32_t conservar = 1;
  EXPECT_TRUE(Reduce_Lista_Puntos(l, conservar, 20, ctx));
  EXPECT_EQ(conservar, 1);
  EXPECT_EQ(l.Count(), 20);
  const std::set<int> q = Quedan(l);
  for (int i : prot) EXPECT_EQ(q.count(i), 1u) << i;
  EXPECT_EQ(q.count(0), 1u);
  EXPECT_EQ(q.count(99), 1u);
}

// Points 3, 6, ... 90 are 30 protected ones for a target of 20. The call clears `conservar` to
// report that protection was dropped, but the ends still stay.
TEST_F(ReduccionTest, TooManyProtectedPointsGiveUpProtection) {
  VectorQ<TPuntVol> l;
  Llena(l, 100, 30);
  std::set<int> prot;
  for (int i = 3; i < 93; i += 3) prot.insert(i);
  ASSERT_EQ(prot.size(), 30u);
  Protege(l, prot);
  int32_t conservar = 1;
  EXPECT_TRUE(Reduce_Lista_Puntos(l, conservar, 20, ctx));
  EXPECT_EQ(conservar, 0);
  EXPECT_EQ(l.Count(), 20);
  const std::set<int> q = Quedan(l);
  EXPECT_EQ(q.count(0), 1u);
  EXPECT_EQ(q.count(99), 1u);
}

TEST_F(ReduccionTest, StraightTrackKeepsItsEnds) {
  VectorQ<TPuntVol> l;
  Llena(l, 57, 0);
  int32_t conservar = 1;
  // With a quarter deleted at most, 57 goes to 43, 33, 25 and so on down to 4, then 3, where a
  // further pass could delete nothing.
  EXPECT_TRUE(Reduce_Lista_Puntos(l, conservar, 3, ctx));
  EXPECT_EQ(l.Count(), 3);
  const std::set<int> q = Quedan(l);
  EXPECT_EQ(q.count(0), 1u);
  EXPECT_EQ(q.count(56), 1u);
}

TEST_F(ReduccionTest, RefusedTargetsOnlyDropNearPoints) {
  VectorQ<TPuntVol> l;
  Llena(l, 10, 20);
  l[3].posicion = l[2].posicion;
  int32_t conservar = 1;
  EXPECT_FALSE(Reduce_Lista_Puntos(l, conservar, 2, ctx));
  EXPECT_EQ(l.Count(), 9);
  EXPECT_FALSE(Reduce_Lista_Puntos(l, conservar, 12, ctx));
  // The near point went without the observer being called, and neither refused target started a
  // pass.
  EXPECT_EQ(pasadas, 0);
}

TEST_F(ReduccionTest, LargeTrackReducesQuickly) {
  // A 20,000-point track: the ordering is n log n, so this stays well under a second.
  VectorQ<TPuntVol> l;
  Llena(l, 20000, 40);
  int32_t conservar = 1;
  EXPECT_TRUE(Reduce_Lista_Puntos(l, conservar, 500, ctx));
  EXPECT_EQ(l.Count(), 500);
}

TEST_F(ReduccionTest, ReducedTrackIsRecalculatedAndMarked) {
  TVolGPS t(nullptr);
  for (int i = 0; i < 200; ++i)
    t.Inserta_Punto(tracktest::Punto_Metros(i * 10.0, 30 * std::sin(i * 0.3), 100, i), -1, true);
  t.Recalculate();
  // Cleared here so that the mark checked below can only come from the reduction.
  t.Desmarca_Modificado();
  const double antes = t.Distancia_Total();
  TFuenteReduccion fuente;
  Inicia_Reduccion_Track(fuente, &t);
  ctx.fuente = &fuente;
  EXPECT_TRUE(Reduce_Puntos(ctx, 50));
  EXPECT_EQ(t.Num_Puntos(), 50);
  EXPECT_TRUE(t.Esta_Modificado());
  EXPECT_FALSE(t.Necesita_Recalculo());
  // Leaving out points of a winding track cuts its corners, so the total must drop.
  EXPECT_LT(t.Distancia_Total(), antes);
  // The ends lie 199 steps of 10 m apart, 1990 m; the 1% is slack for the distance calculation.
  EXPECT_GT(t.Distancia_Total(), 1990.0 * 0.99);  // never shorter than the straight line
  EXPECT_EQ(t.puntos[10].pantalla_x, -10000);
}

}  // namespace
