// Operations on a whole track: cutting stationary ends, deleting ranges,
// splitting, times from a speed, field edits, copies, the datum change and the
// context menu.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "elements/fitxcont.h"
#include "elements/vector_comandas.h"
#include "geodesy/datum.h"
#include "tests/elements/elements_util.h"
#include "tests/tracks/track_util.h"
#include "tracks/vol_gps.h"

namespace {

using tracktest::Punto_Metros;

// Builds small synthetic tracks from positions in metres and times in seconds after kT0, runs
// operations on them and compares what is left with values worked out from how each track was laid
// out. The fixture loads the common environment before each test. Recta makes the evenly spaced
// tracks, and cases that need pauses or breaks add or shift points themselves. Steps inside a test
// build on each other, so a later count can depend on an earlier cut or edit.
class OperacionesTrackTest : public testing::Test {
 protected:
  void SetUp() override { elemtest::CargaEntorno(); }
};

// n points `paso` metres apart eastwards, `dt` seconds apart, climbing `sube` m each.
void Recta(TVolGPS& t, int n, double paso, double dt, double sube = 0) {
  // Point i lies i * paso metres east at i * dt seconds, so paso 0 gives a track standing still
  // and dt 0 one whose points share a single time.
  for (int i = 0; i < n; ++i) t.Anyade_Punto(Punto_Metros(i * paso, 0, 500 + i * sube, i * dt), false);
  t.Recalculate();
}

TEST_F(OperacionesTrackTest, CortaParadasRemovesBothStationaryEnds) {
  TVolGPS corto(nullptr);
  Recta(corto, 3, 0, 10);
  // Three points on one spot, 20 s in all, are not cut: the call returns false and the track keeps
  // its length.
  EXPECT_FALSE(corto.Corta_Paradas(false));
  EXPECT_EQ(corto.Num_Puntos(), 3);

  // 10 minutes still (a metre of jitter), an hour at 10 m/s, 10 minutes still.
  TVolGPS t(nullptr);
  double s = 0;
  // s runs on through all three loops, so points stay 10 s apart across take-off and landing too.
  // The jitter visits the corners of a one-metre square.
  for (int i = 0; i < 60; ++i, s += 10) t.Anyade_Punto(Punto_Metros(i % 2, (i / 2) % 2, 500, s), false);
  const int despegue = t.Num_Puntos();
  // Starts at 1 so that the first flying point, index 60, is already about 100 m from the still
  // ones; 100 m every 10 s is 36 km/h, far above the 5 km/h limit.
  for (int i = 1; i <= 360; ++i, s += 10) t.Anyade_Punto(Punto_Metros(i * 100.0, 0, 500, s), false);
  const int aterrizaje = t.Num_Puntos();
  const double fin_vuelo = 360 * 100.0;
  for (int i = 0; i < 60; ++i, s += 10) t.Anyade_Punto(Punto_Metros(fin_vuelo + i % 2, 0, 500, s), false);
  t.Recalculate();
  ASSERT_EQ(t.Num_Puntos(), 480);
  // Asking about stops must not cut anything, hence the count checked again before the real cut.
  EXPECT_TRUE(t.Tiene_Paradas());
  EXPECT_EQ(t.Num_Puntos(), 480);
  t.Corta_Paradas(false);
  // What is left starts at the last still point whose speed over its neighbours
  // stays below 5 km/h (the one before the last still point) and ends before the
  // first still point after the landing.
  EXPECT_EQ(t.Num_Puntos(), aterrizaje - (despegue - 2));
  // Here despegue is 60 and aterrizaje 420, so indices 58 to 419 stay, 362 points. Point 59
  // already averages about 18 km/h between its neighbours 58 and 60, which makes 58, at 580 s, the
  // first one kept.
  EXPECT_NEAR(t.puntos[0].Segundos() - tracktest::kT0, (despegue - 2) * 10.0, 0.5);
  EXPECT_NEAR(t.puntos[t.Num_Puntos() - 1].Segundos() - tracktest::kT0, (aterrizaje - 1) * 10.0, 0.5);
  EXPECT_TRUE(t.Esta_Modificado());
  EXPECT_EQ(t.puntos[0].conectado, 1);
}

TEST_F(OperacionesTrackTest, BorraPrimerosYDesde) {
  TVolGPS t(nullptr);
  Recta(t, 10, 50, 10);
  t.firma = "G123";
  t.firma_propia = 1;
  t.Borra_Primeros(3);
  EXPECT_EQ(t.Num_Puntos(), 7);
  EXPECT_EQ(t.firma, DString("G___"));  // our own record becomes the placeholder
  t.firma_propia = 0;
  t.firma = "Gforeign";
  // Keeps indices 0 to 4. With firma_propia at 0 the signature is emptied instead of being
  // replaced by the placeholder.
  t.Borra_Desde(5);
  EXPECT_EQ(t.Num_Puntos(), 5);
  EXPECT_TRUE(t.firma.IsEmpty());
  // A negative start counts as the beginning of the track, so no point is left.
  t.Borra_Desde(-4);
  EXPECT_EQ(t.Num_Puntos(), 0);
}

TEST_F(OperacionesTrackTest, DivideBoundaries) {
  TVolGPS t(nullptr);
  Recta(t, 1000, 20, 5);
  t.piloto = "Anna";
  std::vector<std::unique_ptr<TVolGPS>> piezas;
  // Divide hands over raw pointers; the callback takes ownership of each piece, which lives until
  // piezas is cleared or goes out of scope.
  const auto anyade = [&](TVolGPS* p) {
    piezas.emplace_back(p);
    return true;
  };
  // A refused division must not have handed out any piece.
  EXPECT_FALSE(t.Divide(1, anyade, 100));
  EXPECT_TRUE(piezas.empty());
  ASSERT_TRUE(t.Divide(1, anyade, 250));
  ASSERT_EQ(piezas.size(), 5u);
  // Neighbouring pieces share their boundary point, so 250 points per piece advance only 249
  // indices: 0, 249, 498 and so on, with a last piece of just 4 points, 996 to 999.
  const int desde[] = {0, 249, 498, 747, 996}, hasta[] = {249, 498, 747, 996, 999};
  for (int k = 0; k < 5; ++k) {
    TVolGPS& p = *piezas[k];
    ASSERT_EQ(p.Num_Puntos(), hasta[k] - desde[k] + 1) << k;
    EXPECT_EQ(p.puntos[0].Segundos(), t.puntos[desde[k]].Segundos()) << k;
    EXPECT_EQ(p.piloto, DString("Anna"));
    EXPECT_NE(p.Color() & 0xFFFFFFu, 0xFFFFFFu);
  }
  // Mode 0: at a break with a pause of more than 600 s.
  piezas.clear();
  TVolGPS pausa(nullptr);
  Recta(pausa, 20, 20, 5);
  // Shifting the second half by an hour leaves 3605 s between points 9 and 10. Together with the
  // break set on point 10 this splits the track 10 and 10, with no shared point, unlike mode 1.
  for (int i = 10; i < 20; ++i) pausa.puntos[i].Pon_Segundos(pausa.puntos[i].Segundos() + 3600);
  pausa.puntos[10].conectado = 0;
  ASSERT_TRUE(pausa.Divide(0, anyade, 0));
  ASSERT_EQ(piezas.size(), 2u);
  EXPECT_EQ(piezas[0]->Num_Puntos(), 10);
  EXPECT_EQ(piezas[1]->Num_Puntos(), 10);
}

TEST_F(OperacionesTrackTest, TimesFromASpeed) {
  TVolGPS t(nullptr);
  Recta(t, 5, 100, 0);
  t.firma = "Gx";
  TTemps inicio(2024, 5, 1, 12, 0, 0);
  // The speed is in m/s: legs of 100 m at 10 m/s put the points 10 s apart, counted from inicio.
  // New times also void the signature.
  t.Pon_Tiempos_Velocidad(inicio, 10.0);
  EXPECT_TRUE(t.firma.IsEmpty());
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(t.puntos[i].Segundos() - inicio.ToSeconds(), 10.0 * i, 0.01) << i;
  const double antes = t.puntos[4].Segundos();
  // A speed this close to zero is ignored as a whole: neither the times nor the new start date are
  // applied.
  t.Pon_Tiempos_Velocidad(TTemps(2030, 1, 1), 0.00001);
  EXPECT_EQ(t.puntos[4].Segundos(), antes);
}

TEST_F(OperacionesTrackTest, FieldsFromText) {
  TVolGPS t(nullptr);
  Recta(t, 2, 1000, 600);
  // Cleared so that the flag checked below can only come from the field edit.
  t.Desmarca_Modificado();
  t.Asigna_Val_Campo_Texto(101, "Pilot", 0);
  EXPECT_EQ(t.piloto, DString("Pilot"));
  EXPECT_TRUE(t.Esta_Modificado());
  t.Asigna_Val_Campo_Texto(169, "255", 0);
  EXPECT_EQ(t.Color(), 255u);
  t.Asigna_Val_Campo_Texto(103, "-01:30:00", 0);
  EXPECT_TRUE(t.zona_propia);
  // The offset is kept in seconds with its sign: -(1 h 30 min) is -5400.
  EXPECT_DOUBLE_EQ(t.zona_horaria.value, -5400.0);
  t.Asigna_Val_Campo_Texto(160, "5", 0);
  // With an empty text the number is used, cut to a whole value: 3.7 gives 3, not 4.
  t.Asigna_Val_Campo_Texto(175, "", 3.7);
  EXPECT_EQ(t.ancho, 5);
  EXPECT_EQ(t.estilo, 3);
  // Hand-entered flight fields need the editable flag and exactly two points.
  t.Asigna_Val_Campo_Texto(108, "02:00:00", 0);
  EXPECT_NEAR(t.puntos[1].Segundos() - t.puntos[0].Segundos(), 600.0, 1e-6);
  t.campos_editables = 1;
  t.Asigna_Val_Campo_Texto(108, "02:00:00", 0);
  EXPECT_NEAR(t.puntos[1].Segundos() - t.puntos[0].Segundos(), 7200.0, 1e-6);
  t.Asigna_Val_Campo_Texto(137, "", 1234.0);
  EXPECT_FLOAT_EQ(t.puntos[0].Altura(), 1234.0f);
  // Time of day 10:15 local with the track's offset -1:30 (local = UTC + 1:30).
  t.Asigna_Val_Campo_Texto(110, "10:15:00", 0);
  // 10:15 local less 1:30 is 08:45 UTC. Both points move together, so the two-hour duration set
  // above survives.
  EXPECT_EQ(t.puntos[0].Tiempo().hour, 8);
  EXPECT_EQ(t.puntos[0].Tiempo().minute, 45);
  EXPECT_NEAR(t.puntos[1].Segundos() - t.puntos[0].Segundos(), 7200.0, 1e-6);
}

TEST_F(OperacionesTrackTest, CopyDataAndCopyInto) {
  TVolGPS t(nullptr);
  Recta(t, 10, 100, 10);
  t.Pon_Nombre("/tracks/a.trk");
  t.piloto = "Anna";
  t.descripcion = "desc";
  t.nombre_corto = "AP";
  t.ancho = 7;
  t.Pon_Color(0x123456);
  t.firma = "Gabc";
  TVolGPS c(nullptr);
  // Both ends of the range are included and limited to the track: -5 to 3 becomes 0 to 3, four
  // points.
  c.Copia_Datos(t, -5, 3);
  EXPECT_EQ(c.Num_Puntos(), 4);
  EXPECT_EQ(c.Nombre(), DString("/tracks/a.trk"));
  EXPECT_EQ(c.piloto, DString("Anna"));
  EXPECT_EQ(c.Color(), 0x123456u);
  EXPECT_TRUE(c.nombre_corto.IsEmpty());  // not copied
  EXPECT_EQ(c.ancho, 2);
  EXPECT_TRUE(c.firma.IsEmpty());
  // Copying again replaces the earlier four points; 8 to 50 is limited to 8 and 9.
  c.Copia_Datos(t, 8, 50);
  EXPECT_EQ(c.Num_Puntos(), 2);
  TVolGPS d(nullptr);
  EXPECT_TRUE(t.Copia_En(0, &d));
  EXPECT_EQ(d.Num_Puntos(), 10);
  EXPECT_FALSE(t.Copia_En(1, &d));
}

TEST_F(OperacionesTrackTest, DatumChangeGoesAndComesBack) {
  const int ed50 = ListaDatums().Busca_Nombre("European 1950");
  if (ed50 < 0) GTEST_SKIP() << "no European 1950 datum in the list";
  TVolGPS t(nullptr);
  Recta(t, 3, 100, 10);
  // Saved beforehand because the change rewrites the positions in place.
  const double lon = t.puntos[1].posicion.lon, lat = t.puntos[1].posicion.lat;
  t.Desmarca_Modificado();
  t.Cambia_Datum(0, ed50);
  // The shift must exceed 1e-4 degrees in total, about 11 m of latitude, while the way back may
  // miss by only 1e-6, so a conversion that does nothing fails here.
  EXPECT_GT(std::fabs(t.puntos[1].posicion.lon - lon) + std::fabs(t.puntos[1].posicion.lat - lat), 1e-4);
  EXPECT_TRUE(t.Esta_Modificado());
  t.Cambia_Datum(ed50, 0);
  EXPECT_NEAR(t.puntos[1].posicion.lon, lon, 1e-6);
  EXPECT_NEAR(t.puntos[1].posicion.lat, lat, 1e-6);
}

// Flattens one menu level for comparison: an entry with a submenu shows as -1, whatever its own
// id, and the submenu is checked by a separate call.
std::vector<int> Ids(const TVectorComandas& l) {
  std::vector<int> v;
  for (int i = 0; i < l.Count(); ++i) v.push_back(l.At(i)->submenu ? -1 : l.At(i)->id);
  return v;
}

TEST_F(OperacionesTrackTest, ContextMenu) {
  TVolGPS t(nullptr);
  Recta(t, 3, 100, 10);
  t.puntos[1].Pon_Adjuntos(new TVecFitxCont(&t));
  t.puntos[1].Adjuntos()->Anyade("/photos/one.jpg", "one", 5);
  TVectorComandas l;
  ASSERT_TRUE(t.Construye_Menu(l, false, false, 1));
  EXPECT_EQ(Ids(l), (std::vector<int>{751, 750, 758, 759, 753, 150, 10, 755, 761, 10, 10, 10, -1, -1, 10, -1}));
  // A single attachment is a direct entry at index 5, named after its file.
  EXPECT_TRUE(l.At(5)->seleccionado);
  EXPECT_NE(std::string(l.At(5)->texto.Text()).find("one.jpg"), std::string::npos) << l.At(5)->texto.Text();
  EXPECT_EQ(Ids(*l.At(15)->submenu), (std::vector<int>{786, 2206, 2207, 2209, 754}));
  // b: close-others and zoom, no segment submenu; several attachments give a submenu.
  t.puntos[1].Adjuntos()->Anyade("/photos/two.jpg", "two", 5);
  TVectorComandas m;
  t.Construye_Menu(m, false, true, 1);
  // With the third argument true, 786 moves from the last submenu to the top level. The two
  // attachments now sit behind the -1 at index 6, where the single one had its own entry.
  EXPECT_EQ(Ids(m), (std::vector<int>{751, 750, 758, 786, 759, 753, -1, 10, 755, 123, 10, 10, 10, -1, 10, -1}));
  EXPECT_EQ(m.At(6)->submenu->Count(), 2);
  EXPECT_EQ(Ids(*m.At(15)->submenu), (std::vector<int>{2206, 2207, 2209, 754}));
}

}  // namespace
