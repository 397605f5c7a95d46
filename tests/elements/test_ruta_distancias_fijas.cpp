// A route's fixed distances: the same answers as the leg-by-leg sums, on the
// thread that holds them only, and made again when a waypoint or a leg changes.
#include <gtest/gtest.h>

#include <thread>

#include "elements/ruta.h"
#include "tests/elements/elements_util.h"
#include "tests/elements/ruta_prueba.h"

namespace {

using rutatest::Llena;
using rutatest::Pos;

TEST(RutaDistanciasFijas, AnswerAsTheLegSumsAndFollowEveryChange) {
  elemtest::CargaEntorno();
  TRuta r;
  Llena(r, {{42.5, 1.5}, {42.6, 1.7}, {42.7, 1.6}, {42.9, 1.9}, {43.0, 2.0}});
  auto todas = [&r] {
    std::vector<double> v;
    for (int de = -1; de <= r.Num_Balizas(); ++de)
      for (int a = -1; a <= r.Num_Balizas(); ++a) v.push_back(r.Distancia(de, a));
    return v;
  };
  auto compara = [&](const char* que) {
    const std::vector<double> sumas = todas();
    std::vector<double> fijas;
    {
      const TRuta::TDistanciasFijas f(r);
      fijas = todas();
      // Another thread still sums leg by leg.
      std::vector<double> otra;
      std::thread([&] { otra = todas(); }).join();
      ASSERT_EQ(otra.size(), sumas.size());
      for (size_t i = 0; i < sumas.size(); ++i) EXPECT_EQ(otra[i], sumas[i]) << que;
    }
    ASSERT_EQ(fijas.size(), sumas.size());
    for (size_t i = 0; i < sumas.size(); ++i) EXPECT_NEAR(fijas[i], sumas[i], 1e-6) << que << " " << i;
  };
  compara("as built");
  r.Retorna_Baliza(2)->Mueve_A(Pos(42.75, 1.65), 0);
  compara("a waypoint moved");
  auto* p = new TPolilineaCoords(&r);
  for (double f : {0.0, 0.3, 0.6, 1.0})
    p->Inserta_Punto(Pos(42.75 + f * 0.15 + 0.05 * std::sin(f * 3), 1.65 + f * 0.25));
  p->Calcula_Longitud();
  r.Asigna_Polilinea_Tramo(p, 2);
  compara("a road leg");
  r.Borra_Baliza(0);
  compara("a waypoint deleted");
}

}  // namespace
