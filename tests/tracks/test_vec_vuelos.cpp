// The collection of open tracks: the sums of its fields, the earliest start, what
// it accepts, search by file name and the menu.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/color.h"
#include "elements/ruta.h"
#include "elements/valcampo.h"
#include "elements/vector_comandas.h"
#include "services/config.h"
#include "tests/geodesy/referencia.h"
#include "tests/tracks/track_util.h"
#include "tracks/vec_vuelos.h"

namespace {

using tracktest::Punto_Metros;

// The palette belongs to the whole process and not to a track, so TearDown installs the configured
// one again, whatever a test left behind.
class VecVuelosTest : public testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaDatums();
    // The result is dropped: the call is made so that the settings exist before a track is built.
    Config();
  }
  void TearDown() override { SetPalette(Config().Basic_Colors.Get().Text()); }
};

// A track of points (east, north, altitude, seconds) named `fichero`.
TVolGPS* Track(const char* fichero, std::vector<std::vector<double>> puntos) {
  // The caller gets a bare pointer. The tests below pass it straight to a collection and do not
  // delete it themselves.
  TVolGPS* t = new TVolGPS(nullptr);
  t->Pon_Nombre(fichero);
  // Each inner list must hold four numbers, as they are read by index without a check. An empty
  // outer list gives a track without points.
  for (const auto& p : puntos) t->Anyade_Punto(Punto_Metros(p[0], p[1], p[2], p[3]), false);
  return t;
}

TEST_F(VecVuelosTest, FieldsAddUpTheTracks) {
  TVecVuelos vec;
  EXPECT_FALSE(vec.Tiene_Datos());
  EXPECT_FALSE(vec.Hora_Inicio().IsValid());
  TVolGPS* a = Track("/t/a.trk", {{0, 0, 100, 500}, {0, 3000, 400, 800}, {0, 6000, 200, 1100}});
  TVolGPS* b = Track("/t/b.igc", {{0, 0, 1000, 200}, {4000, 0, 1000, 400}});
  vec.Anyade_Track(a);
  vec.Anyade_Track(b);
  EXPECT_EQ(a->Padre(), &vec);
  EXPECT_TRUE(vec.Tiene_Datos());

  struct Caso {
    int campo;
    double valor, tolerancia;
  };
  // 6 km with 300 m up and 200 m down, and 4 km on the level.
  const double d3 = std::hypot(3000.0, 300.0) + std::hypot(3000.0, 200.0) + 4000.0;
  // 1901 expects the 2 tracks and 1902 their 3 + 2 points. The length includes the climb: 3015.0 +
  // 3006.7 + 4000 = about 10021.6 m, with 1% of slack. The level track adds nothing to the 300 m
  // up and 200 m down.
  const Caso casos[] = {{1901, 2, 0}, {1902, 5, 0}, {153, d3, d3 * 0.01}, {124, 300, 0}, {186, 200, 0}};
  for (const Caso& c : casos) {
    // A new value for each field, so that a number left from the field before cannot pass.
    TValCampo v;
    ASSERT_TRUE(vec.Retorna_Val_Campo_Global(c.campo, v, true, false)) << c.campo;
    EXPECT_NEAR(v.valor, c.valor, c.tolerancia) << c.campo;
  }
  TValCampo v;
  EXPECT_FALSE(vec.Retorna_Val_Campo_Global(1903, v, true, false));

  // The track added second starts first (200 against 500), so the result has to be the minimum and
  // not the start of child 0.
  EXPECT_EQ(vec.Hora_Inicio().ToSeconds(), tracktest::kT0 + 200);
  // A track without points counts only when no track has any.
  TVecVuelos vacios;
  TVolGPS* sin = new TVolGPS(nullptr);
  sin->hora_inicio_explicita.FromSeconds(tracktest::kT0 + 50);
  vacios.Anyade_Track(sin);
  EXPECT_EQ(vacios.Hora_Inicio().ToSeconds(), tracktest::kT0 + 50);
  vacios.Anyade_Track(Track("/t/c.trk", {{0, 0, 0, 900}}), 0);
  // 900 replaces 50 although it is later: once one track has points, the explicit start of the
  // empty one no longer counts.
  EXPECT_EQ(vacios.Hora_Inicio().ToSeconds(), tracktest::kT0 + 900);
}

TEST_F(VecVuelosTest, SearchAcceptAndMenu) {
  TVecVuelos vec;
  vec.Anyade_Track(Track("/t/A.trk", {}));
  vec.Anyade_Track(Track("/t/a.TRK", {}));
  EXPECT_EQ(vec.Num_Hijos(), 2) << "the same file twice: names are not checked";
  // The text differs in case from both names, so both match, and the lower index is returned.
  EXPECT_EQ(vec.Busca("/T/a.trk"), 0);
  EXPECT_EQ(vec.Busca("/t/b.trk"), -1);
  // Neither track has a point: having children is enough to count as data.
  EXPECT_TRUE(vec.Tiene_Datos());

  struct Caso {
    int tipo;
    bool soltar, acepta;
  };
  // Routes are taken even with the flag off, tracks are refused with either value, and kinds 18
  // and 41 depend on the flag.
  const Caso casos[] = {{kTipoRuta, false, true}, {kTipoTrack, false, false}, {kTipoTrack, true, false},
                        {18, false, false},       {18, true, true},           {41, true, true},
                        {41, false, false},       {kTipoBalizas, true, false}};
  for (const Caso& c : casos) {
    // A bare element carrying just a kind number, so the answer comes from the kind and not from
    // the class.
    TElementoGPS item(static_cast<uint8_t>(c.tipo), nullptr);
    EXPECT_EQ(vec.Acepta_Elemento(&item, c.soltar), c.acepta) << c.tipo << " " << c.soltar;
  }
  TRuta ruta;  // a real route is of kind 1, whatever it is built on
  EXPECT_TRUE(vec.Acepta_Elemento(&ruta, false));
  TVectorComandas menu;
  vec.Construye_Menu(menu, 0);
  std::vector<int> ids;
  for (int i = 0; i < menu.Count(); ++i) ids.push_back(menu.At(i)->id);
  // Comparing whole vectors fixes the order of the entries as well as their ids.
  EXPECT_EQ(ids, (std::vector<int>{701, 709, 720, 703, 729, 151}));
  int icono = 0;
  DString s;
  vec.Retorna_Icono(icono, s);
  EXPECT_EQ(icono, 3);
  EXPECT_EQ(vec.Tipo_Hijos(), kTipoTrack);
  vec.Vacia();
  EXPECT_EQ(vec.Num_Hijos(), 0);
}

}  // namespace
