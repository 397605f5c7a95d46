// Wind from circling: sectors, ageing, the 13-sample threshold and the fitted centre.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tracks/estimador_viento.h"

namespace {



// Ground speed and course of an aircraft flying at `aire` on heading `h` (radians
// from north) in a wind blowing towards north at `hacia_norte` and east at `hacia_este`.
void Suelo(double aire, double h, double hacia_norte, double hacia_este, double& v, double& rumbo) {
  const double n = aire * std::cos(h) + hacia_norte, e = aire * std::sin(h) + hacia_este;
  v = std::hypot(n, e);
  rumbo = std::atan2(e, n);
}

TEST(EstimadorViento, CirclingInAWindFromTheSouthGivesThatWind) {
  TEstimadorViento w;
  TTemps t(2024, 7, 1, 12, 0, 0);
  double vel = -1, dir = -1;
  int estimaciones = 0;
  // Two full circles at 10 m/s in a 3 m/s wind towards the north, 16 s per turn.
  for (int k = 0; k <= 32; ++k) {
    double v, r;
    Suelo(10.0, k * 2 * kPi / 16 + 0.1, 3.0, 0.0, v, r);
    if (w.Anyade_Muestra(v, r, vel, dir, t)) ++estimaciones;
    t += TDifTemps(1.0);
    EXPECT_LE(w.Num_Muestras(), 16);
  }
  ASSERT_GT(estimaciones, 0);
  EXPECT_NEAR(vel, 3.0, 0.05);
  EXPECT_NEAR(dir, kPi, 0.02);
}

TEST(EstimadorViento, NoisyCirclesInACrossWind) {
  std::mt19937 rng(7);
  std::normal_distribution<double> ruido(0.0, 0.15);
  TEstimadorViento w;
  TTemps t(2024, 7, 1, 12, 0, 0);
  double vel = -1, dir = -1;
  // Wind from the west-south-west: blowing towards bearing 67.5 degrees at 4 m/s.
  const double hacia = 67.5 * kPi / 180;
  for (int k = 0; k < 200; ++k) {
    double v, r;
    Suelo(11.0, k * 2 * kPi / 23, 4 * std::cos(hacia), 4 * std::sin(hacia), v, r);
    w.Anyade_Muestra(v + ruido(rng), r + ruido(rng) * 0.05, vel, dir, t);
    t += TDifTemps(1.0);
  }
  EXPECT_NEAR(vel, 4.0, 0.3);
  EXPECT_NEAR(dir, hacia + kPi, 0.1);
}

TEST(EstimadorViento, ThresholdSectorsAndAgeing) {
  TEstimadorViento w;
  TTemps t(2024, 7, 1, 12, 0, 0);
  double vel = -1, dir = -1;
  double v, r;
  // The first call only records the velocity.
  Suelo(10, 0.05, 3, 0, v, r);
  EXPECT_FALSE(w.Anyade_Muestra(v, r, vel, dir, t));
  EXPECT_EQ(w.Num_Muestras(), 0);
  // Twelve sectors give nothing; the thirteenth gives the estimate.
  for (int k = 1; k <= 12; ++k) {
    Suelo(10, k * 2 * kPi / 16 + 0.05, 3, 0, v, r);
    t += TDifTemps(1.0);
    EXPECT_FALSE(w.Anyade_Muestra(v, r, vel, dir, t)) << k;
  }
  EXPECT_EQ(w.Num_Muestras(), 12);
  EXPECT_EQ(vel, -1);
  Suelo(10, 13 * 2 * kPi / 16 + 0.05, 3, 0, v, r);
  EXPECT_TRUE(w.Anyade_Muestra(v, r, vel, dir, t + TDifTemps(1.0)));
  EXPECT_EQ(w.Num_Muestras(), 13);
  // After 18000 s every old sample has gone before the new one is added.
  Suelo(10, 14 * 2 * kPi / 16 + 0.05, 3, 0, v, r);
  EXPECT_FALSE(w.Anyade_Muestra(v, r, vel, dir, t + TDifTemps(18100.0)));
  EXPECT_EQ(w.Num_Muestras(), 1);
}

TEST(EstimadorViento, StraightFlightGivesNoWind) {
  TEstimadorViento w;
  TTemps t(2024, 7, 1, 12, 0, 0);
  double vel = -1, dir = -1;
  for (int k = 0; k < 100; ++k) {
    EXPECT_FALSE(w.Anyade_Muestra(12.0 + 0.01 * (k % 3), 1.0, vel, dir, t));
    t += TDifTemps(1.0);
  }
  EXPECT_EQ(w.Num_Muestras(), 1);  // one sector, always replaced
  EXPECT_EQ(vel, -1);
}

}  // namespace
