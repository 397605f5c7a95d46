// The track drawing's cache: levels of detail and segment ends followed through
// appends, late fixes, insertions, removals and moves anywhere come out as a
// fresh build of the same points; the
// rules of what a level keeps; what makes it build again.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "geodesy/proyeccion.h"
#include "geodesy/rect_proy.h"
#include "tests/geodesy/referencia.h"
#include "tests/tracks/track_util.h"
#include "tracks/cache_dibujo_track.h"
#include "tracks/vol_gps.h"

namespace {

// The scales at which the levels are asked for (pixels per metre).
constexpr double kEscalas[] = {1.0, 0.1, 0.01, 0.0004};

class CacheDibujoTrackTest : public testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaDatums();
    utm.Pon_TM(3.0);
  }

  // A wandering walk, a point every few metres; now and then a segment record
  // or an attachment.
  TPuntVol* Siguiente(TVolGPS& t) {
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    rumbo_ += u(rng_) * 0.3;
    const double paso = 2.0 + u(rng_);
    este_ += std::cos(rumbo_) * paso;
    norte_ += std::sin(rumbo_) * paso;
    TPuntVol* p = tracktest::Punto_Metros(este_, norte_, 500, s_++);
    if (s_ % 1777 == 0) p->Crea_Tramo();
    if (s_ % 2311 == 0) p->Pon_Imagen("pk.bmp", "PK", &t);
    return p;
  }

  // u: the points of t, their statistics and extent from a whole pass.
  static void Pasada_Entera(const TVolGPS& t, TVolGPS& u) {
    for (int i = 0; i < t.puntos.Count(); ++i) *u.Nuevo_Punto() = t.puntos[i];
    u.Recalculate();
  }

  static void Misma_Extension(const TVolGPS& t, const TVolGPS& u) {
    EXPECT_EQ(t.extension.valida, u.extension.valida);
    TLimitesGrados a, b;
    t.extension.Limites(a);
    u.extension.Limites(b);
    EXPECT_EQ(a.norte, b.norte);
    EXPECT_EQ(a.sur, b.sur);
    EXPECT_EQ(a.este, b.este);
    EXPECT_EQ(a.oeste, b.oeste);
  }

  static void Igual(const TCacheDibujoTrack::TNivel* a, const TCacheDibujoTrack::TNivel* b, double escala) {
    ASSERT_EQ(a == nullptr, b == nullptr) << escala;
    if (a == nullptr) return;
    EXPECT_EQ(a->numero, b->numero);
    EXPECT_EQ(a->asentados, b->asentados);
    ASSERT_EQ(a->indices, b->indices) << escala;
    ASSERT_EQ(a->cajas.size(), b->cajas.size());
    for (size_t i = 0; i < a->cajas.size(); ++i) {
      const TCajaBloque &ca = a->cajas[i], &cb = b->cajas[i];
      ASSERT_TRUE(ca.x0 == cb.x0 && ca.y0 == cb.y0 && ca.x1 == cb.x1 && ca.y1 == cb.y1) << escala << " block " << i;
    }
  }

  // Everything `a` answers equals what `b` answers.
  void Iguales(TCacheDibujoTrack& a, TCacheDibujoTrack& b, TVolGPS& t) {
    const int n = t.Num_Puntos();
    for (int i = 0; i < n; ++i) {
      vector2D pa, pb;
      ASSERT_EQ(a.Plano(i, pa), b.Plano(i, pb));
      EXPECT_EQ(pa.x, pb.x);
    }
    for (int i = 0; i < n; ++i) ASSERT_EQ(a.Fin_Tramo(i), b.Fin_Tramo(i)) << i;
    EXPECT_EQ(a.Con_Adjuntos(), b.Con_Adjuntos());
    for (int k = 0; k < (n + kEntradasBloque - 1) / kEntradasBloque; ++k) {
      const TCajaBloque &ca = a.Cajas()[k], &cb = b.Cajas()[k];
      ASSERT_TRUE(ca.x0 == cb.x0 && ca.y0 == cb.y0 && ca.x1 == cb.x1 && ca.y1 == cb.y1) << "block " << k;
    }
    for (double e : kEscalas) Igual(a.Nivel(t.puntos, e), b.Nivel(t.puntos, e), e);
  }

  TProyeccion utm;

 private:
  std::mt19937 rng_{3};
  double este_ = 0, norte_ = 0, rumbo_ = 0;
  int s_ = 1;
};

TEST_F(CacheDibujoTrackTest, AppendsAndLateFixesAreFollowedAsAFreshBuild) {
  TVolGPS t(nullptr);
  for (int i = 0; i < 6000; ++i) t.puntos.Insert(Siguiente(t));
  TCacheDibujoTrack seguida;
  ASSERT_TRUE(seguida.Prepara(t.puntos, &utm));
  for (double e : kEscalas) seguida.Nivel(t.puntos, e);
  for (int i = 0; i < 4000; ++i) {
    TPuntVol* p = Siguiente(t);
    // Every 50th fix comes late, among the last few points; every 333rd is
    // inserted far back (an edit), every 999th with a segment record.
    int donde = i % 50 == 49 ? t.Num_Puntos() - 1 - i % 7 : t.Num_Puntos();
    if (i % 333 == 332) donde = 1 + static_cast<int>(static_cast<long>(i) * 7919 % (t.Num_Puntos() - 100));
    if (i % 999 == 998) p->Crea_Tramo();
    t.puntos.Insert(p, donde);
    seguida.Inserta(t.puntos, donde);
    ASSERT_TRUE(seguida.Vigente()) << i;
    // Levels dropped by an edit are built again from the positions kept.
    if (i % 333 == 332)
      for (double e : kEscalas) seguida.Nivel(t.puntos, e);
  }
  TCacheDibujoTrack nueva;
  ASSERT_TRUE(nueva.Prepara(t.puntos, &utm));
  Iguales(seguida, nueva, t);
  // A coarser level leaves points out; the first, the segment ends, the points
  // with attachments and the last 20 stay.
  const auto* nivel = nueva.Nivel(t.puntos, 0.01);
  ASSERT_NE(nivel, nullptr);
  EXPECT_LT(static_cast<int>(nivel->indices.size()), t.Num_Puntos() / 10);
  std::vector<bool> esta(t.Num_Puntos());
  for (int i : nivel->indices) esta[i] = true;
  const int n = t.Num_Puntos();
  for (int i = 0; i < n; ++i) {
    const bool debe = i == 0 || i >= n - TCacheDibujoTrack::kPuntosFinales || t.puntos[i].Tramo() != nullptr ||
                      t.puntos[i].Adjuntos() != nullptr || (i + 1 < n && t.puntos[i + 1].Tramo() != nullptr);
    if (debe) {
      EXPECT_TRUE(esta[i]) << i;
    }
  }
  for (size_t k = 1; k < nivel->indices.size(); ++k) EXPECT_LT(nivel->indices[k - 1], nivel->indices[k]);
}

// A live track's floating last point: removed and replaced by the next fix
// between recorded ones, its drawing followed through, levels and all.
TEST_F(CacheDibujoTrackTest, AReplacedLastPointIsFollowedAsAFreshBuild) {
  TVolGPS t(nullptr);
  for (int i = 0; i < 6000; ++i) t.puntos.Insert(Siguiente(t));
  TCacheDibujoTrack seguida;
  ASSERT_TRUE(seguida.Prepara(t.puntos, &utm));
  for (double e : kEscalas) seguida.Nivel(t.puntos, e);
  for (int i = 0; i < 3000; ++i) {
    // Two of three fixes replace the last point; every 400th starts a segment.
    if (i % 3 != 0) {
      t.puntos.Remove(t.Num_Puntos() - 1);
      seguida.Quita(t.puntos, t.Num_Puntos());
      ASSERT_TRUE(seguida.Vigente()) << i;
    }
    TPuntVol* p = Siguiente(t);
    if (i % 400 == 399) p->Crea_Tramo();
    t.puntos.Insert(p);
    seguida.Inserta(t.puntos, t.Num_Puntos() - 1);
    ASSERT_TRUE(seguida.Vigente()) << i;
  }
  TCacheDibujoTrack nueva;
  ASSERT_TRUE(nueva.Prepara(t.puntos, &utm));
  Iguales(seguida, nueva, t);
  // A removal the cache did not see first is not followed.
  t.puntos.Remove(t.Num_Puntos() - 1);
  t.puntos.Remove(t.Num_Puntos() - 1);
  seguida.Quita(t.puntos, t.Num_Puntos());
  EXPECT_FALSE(seguida.Vigente());
}

// One edit of each kind at the places where following it can go wrong: the
// first and the last point, either side of a block boundary, among the last
// points, the only point of a segment, the point before a segment's start.
// Each time the cache (positions, segment ends, attachments, boxes, every
// level already built) equals a fresh build of the same points.
TEST_F(CacheDibujoTrackTest, EachEditAnywhereIsFollowedAsAFreshBuild) {
  enum Tipo { kInserta, kInsertaTramo, kQuita, kMueve };
  struct Caso {
    Tipo tipo;
    int donde;  // -1: the last point, -2: the one-point segment, -3: a segment's start
  };
  const Caso casos[] = {
      {kInserta, 0},     {kInserta, -1},    {kInserta, 3200},  {kInserta, 3199},  {kInserta, -3},
      {kInsertaTramo, 2}, {kInsertaTramo, 3201}, {kInsertaTramo, -1},
      {kQuita, 0},       {kQuita, -1},      {kQuita, 3200},    {kQuita, 3199},    {kQuita, 6995},
      {kQuita, -2},      {kQuita, -3},      {kQuita, 1},
      {kMueve, 0},       {kMueve, -1},      {kMueve, 3200},    {kMueve, 3263},    {kMueve, 6990},
      {kMueve, -2},      {kMueve, 2500},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(testing::Message() << "edit " << c.tipo << " at " << c.donde);
    TVolGPS t(nullptr);
    for (int i = 0; i < 7000; ++i) t.puntos.Insert(Siguiente(t));
    // A segment of one point (4000) and a segment that starts at 4500; the
    // second point starts one too (the first's record starts none).
    t.puntos[0].Crea_Tramo();
    t.puntos[1].Crea_Tramo();
    t.puntos[4000].Crea_Tramo();
    t.puntos[4001].Crea_Tramo();
    t.puntos[4500].Crea_Tramo();
    TCacheDibujoTrack seguida;
    ASSERT_TRUE(seguida.Prepara(t.puntos, &utm));
    for (double e : kEscalas) seguida.Nivel(t.puntos, e);
    const int n = t.Num_Puntos();
    const int i = c.donde == -1 ? (c.tipo == kInserta || c.tipo == kInsertaTramo ? n : n - 1)
                  : c.donde == -2 ? 4000
                  : c.donde == -3 ? 4500
                                  : c.donde;
    if (c.tipo == kQuita) {
      t.puntos.Remove(i);
      seguida.Quita(t.puntos, i);
    } else if (c.tipo == kMueve) {
      // Far enough to change the levels' decisions around it.
      t.puntos[i].posicion.lat += 3e-4;
      t.puntos[i].posicion.lon -= 2e-4;
      seguida.Mueve(t.puntos, i);
    } else {
      TPuntVol* p = Siguiente(t);
      p->posicion = t.puntos[std::max(0, i - 1)].posicion;
      p->posicion.lat += 1e-4;
      if (c.tipo == kInsertaTramo) p->Crea_Tramo();
      t.puntos.Insert(p, i);
      seguida.Inserta(t.puntos, i);
    }
    ASSERT_TRUE(seguida.Vigente());
    TCacheDibujoTrack nueva;
    ASSERT_TRUE(nueva.Prepara(t.puntos, &utm));
    Iguales(seguida, nueva, t);
  }
}

// Through the track: a point removed or moved keeps the drawing in step (no
// point projected again but the one moved) and the extent that of the points
// left, also when the point held an edge of it.
TEST_F(CacheDibujoTrackTest, TheTracksRemovalAndMoveKeepTheDrawingAndTheExtent) {
  TVolGPS t(nullptr);
  for (int i = 0; i < 3000; ++i) t.Inserta_Punto(Siguiente(t), -1, true);
  t.Recalculate();
  t.Proyecta_Puntos(&utm);
  int norte = 0;
  for (int i = 0; i < t.Num_Puntos(); ++i)
    if (t.puntos[i].posicion.lat > t.puntos[norte].posicion.lat) norte = i;
  TPuntoCoord lejos = t.puntos[10].posicion;
  lejos.lat += 0.01;
  const auto Comprueba = [&](const char* que) {
    SCOPED_TRACE(que);
    vector2D p;
    EXPECT_TRUE(t.Proyectado(t.Num_Puntos() / 2, p));  // followed, not dropped
    TVolGPS u(nullptr);
    Pasada_Entera(t, u);
    Misma_Extension(t, u);
  };
  ASSERT_TRUE(t.Quita_Punto(norte));
  Comprueba("the northernmost point removed");
  ASSERT_TRUE(t.Mueve_Punto(10, lejos));
  Comprueba("a point moved north of every other");
  ASSERT_TRUE(t.Mueve_Punto(10, t.puntos[11].posicion));
  Comprueba("and back among the others");
  ASSERT_TRUE(t.Quita_Punto(0));
  Comprueba("the first point removed");
  EXPECT_FALSE(t.Quita_Punto(t.Num_Puntos()));
  EXPECT_FALSE(t.Mueve_Punto(-1, lejos));
}

// The box of the valid positions follows removals and moves as a whole pass
// would make it: on a level track (every point on both altitude edges), with
// the point on an edge taken away again and again (more times than values
// are kept next to an edge), the last point taken away as a live track's
// floating point is, and points moved beyond an edge (the altitude's too) and
// back.
TEST_F(CacheDibujoTrackTest, TheBoxFollowsRemovalsAndMovesAsAWholePass) {
  TVolGPS t(nullptr);
  for (int i = 0; i < 2000; ++i) t.Inserta_Punto(Siguiente(t), -1, true);
  t.Recalculate();
  const auto Comprueba = [&](const std::string& que) {
    SCOPED_TRACE(que);
    TVolGPS u(nullptr);
    Pasada_Entera(t, u);
    Misma_Extension(t, u);
    const TPuntosTrack::TCajaValida& a = t.caja_valida;
    const TPuntosTrack::TCajaValida& b = u.caja_valida;
    ASSERT_EQ(a.hay, b.hay);
    EXPECT_EQ(a.bajo.lon, b.bajo.lon);
    EXPECT_EQ(a.bajo.lat, b.bajo.lat);
    EXPECT_EQ(a.bajo.altitud, b.bajo.altitud);
    EXPECT_EQ(a.alto.lon, b.alto.lon);
    EXPECT_EQ(a.alto.lat, b.alto.lat);
    EXPECT_EQ(a.alto.altitud, b.alto.altitud);
  };
  // The point furthest along `d` (degrees of latitude and longitude).
  const auto Extremo = [&](double dlat, double dlon) {
    int k = 0;
    const auto v = [&](int i) { return t.puntos[i].posicion.lat * dlat + t.puntos[i].posicion.lon * dlon; };
    for (int i = 1; i < t.Num_Puntos(); ++i)
      if (v(i) > v(k)) k = i;
    return k;
  };
  const struct {
    const char* que;
    int veces;
    std::function<bool()> edita;
  } ediciones[] = {
      {"the northernmost point removed", 40, [&] { return t.Quita_Punto(Extremo(1, 0)); }},
      {"the westernmost point removed", 3, [&] { return t.Quita_Punto(Extremo(0, -1)); }},
      {"the last point moved furthest east, then removed", 5,
       [&] {
         TPuntoCoord c = t.puntos[Extremo(0, 1)].posicion;
         c.lon += 1e-3;
         if (!t.Mueve_Punto(t.Num_Puntos() - 1, c)) return false;
         t.Quita_Ultimo_Punto();
         return true;
       }},
      {"a point moved above every altitude and back", 2,
       [&] {
         TPuntoCoord c = t.puntos[700].posicion;
         const TPuntoCoord antes = c;
         c.altitud += 400;
         c.lat -= 0.05;
         return t.Mueve_Punto(700, c) && t.Mueve_Punto(700, antes);
       }},
      {"a point moved furthest south", 1,
       [&] {
         TPuntoCoord c = t.puntos[Extremo(-1, 0)].posicion;
         c.lat -= 1e-3;
         return t.Mueve_Punto(900, c);
       }},
      {"that point removed", 1, [&] { return t.Quita_Punto(900); }},
  };
  for (const auto& e : ediciones)
    for (int k = 0; k < e.veces; ++k) {
      ASSERT_TRUE(e.edita()) << e.que;
      Comprueba(std::string(e.que) + " #" + std::to_string(k + 1));
    }
}

TEST_F(CacheDibujoTrackTest, WhatMakesItBuildAgain) {
  TVolGPS t(nullptr);
  for (int i = 0; i < 100; ++i) t.puntos.Insert(Siguiente(t));
  TCacheDibujoTrack c;
  EXPECT_FALSE(c.Prepara(t.puntos, nullptr));
  ASSERT_TRUE(c.Prepara(t.puntos, &utm));
  EXPECT_EQ(c.Fin_Tramo(0), 99);
  // An insertion the cache was not told of, or at the wrong place, is not followed.
  t.puntos.Insert(Siguiente(t), 50);
  t.puntos.Insert(Siguiente(t), 50);
  c.Inserta(t.puntos, 50);
  EXPECT_FALSE(c.Vigente());
  ASSERT_TRUE(c.Prepara(t.puntos, &utm));
  EXPECT_TRUE(c.Vigente());
  // A new segment before the last points is followed: its ends come at once.
  TPuntVol* p = Siguiente(t);
  p->Crea_Tramo();
  const int k = t.Num_Puntos() - TCacheDibujoTrack::kPuntosFinales;
  t.puntos.Insert(p, k);
  c.Inserta(t.puntos, k);
  EXPECT_TRUE(c.Vigente());
  EXPECT_EQ(c.Fin_Tramo(0), k - 1);
  EXPECT_EQ(c.Fin_Tramo(k), t.Num_Puntos() - 1);
  // A recalculation that drops the segment records.
  for (int i = 0; i < t.Num_Puntos(); ++i) t.puntos[i].Borra_Tramo();
  c.Comprueba_Tramos(t.puntos);
  EXPECT_FALSE(c.Vigente());
  ASSERT_TRUE(c.Prepara(t.puntos, &utm));
  EXPECT_EQ(c.Fin_Tramo(0), t.Num_Puntos() - 1);
  // Another projection: the positions are those of the new one.
  TProyeccion otra;
  otra.Crea_Por_Tipo(0);  // UTM, zone 32
  otra.Pon_Zona_Letra(32, 'N');
  vector2D antes, despues;
  ASSERT_TRUE(c.Plano(3, antes));
  ASSERT_TRUE(c.Prepara(t.puntos, &otra));
  ASSERT_TRUE(c.Plano(3, despues));
  EXPECT_GT(std::abs(despues.x - antes.x), 1000.0);
}

TEST_F(CacheDibujoTrackTest, ShortOrSparseTracksHaveNoLevels) {
  TVolGPS t(nullptr);
  for (int i = 0; i < TCacheDibujoTrack::kMinimoPuntosNivel - 1; ++i) t.puntos.Insert(Siguiente(t));
  TCacheDibujoTrack c;
  ASSERT_TRUE(c.Prepara(t.puntos, &utm));
  EXPECT_EQ(c.Nivel(t.puntos, 0.001), nullptr);
  t.puntos.Insert(Siguiente(t));
  c.Inserta(t.puntos, t.Num_Puntos() - 1);
  EXPECT_NE(c.Nivel(t.puntos, 0.001), nullptr);
  // Points 2 m apart are 6 pixels apart at 3 pixels a metre: drawn as they are.
  EXPECT_EQ(c.Nivel(t.puntos, 3.0), nullptr);
}

}  // namespace
