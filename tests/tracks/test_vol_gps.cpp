// The track element: defaults, points and live insertion, segments, times, extent.
#include <gtest/gtest.h>

#include "core/color.h"
#include "services/config.h"
#include "tests/geodesy/referencia.h"
#include "tests/tracks/track_util.h"
#include "tracks/gps_utc.h"

namespace {

using tracktest::Punto;
using tracktest::Punto_Metros;

// The tests change two process-wide settings, the palette and the simple file mode. TearDown
// restores both, so no test depends on which ran before it.
class VolGPSTest : public testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaDatums();
    // Building the settings installs their palette: do it before a test sets its own.
    Config();
  }
  void TearDown() override {
    SetPalette(Config().Basic_Colors.Get().Text());
    Config().Simple_File_Mode.Set(false);
  }
};

TEST_F(VolGPSTest, NewTrackDefaults) {
  for (bool simple : {false, true}) {
    // Set before the track is built. Of the defaults checked here, the save flag is the one
    // expected to follow this setting.
    Config().Simple_File_Mode.Set(simple);
    TVolGPS t(nullptr);
    EXPECT_EQ(t.Num_Puntos(), 0);
    // The mask drops the top byte, so that white is recognised whatever that byte holds.
    EXPECT_NE(t.Color() & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(t.ancho, 2);
    EXPECT_TRUE(t.Necesita_Recalculo());
    EXPECT_EQ(t.Tiene_Flag(kFlagGuardarSinPreguntar), simple);
    EXPECT_EQ(t.Tipo(), kTipoTrack);
    EXPECT_EQ(t.masa, Config().Masa_Objeto.Value());
    // -1 stands for no point drawn yet, since 0 is a valid index.
    EXPECT_EQ(t.estadisticas.ultimo_dibujado, -1);
  }
}

TEST_F(VolGPSTest, SaveNameOfForeignFormats) {
  TVolGPS t(nullptr);
  // Every format a track is read from but cannot be saved in proposes the own format.
  const char* casos[][2] = {{"/d/a.plt", "/d/a.TRK"},   {"/d/a.PLT", "/d/a.TRK"},   {"/d/b.cmp", "/d/b.TRK"},
                            {"/d/c.igc", "/d/c.igc"},   {"/d/e.trk", "/d/e.trk"},   {"/d/f.gpx", "/d/f.gpx"},
                            {"/d/g.aprs", "/d/g.TRK"},  {"/d/h.NMEA", "/d/h.TRK"},  {"/d/i.log", "/d/i.TRK"},
                            {"/d/j.igz", "/d/j.TRK"},   {"/d/k.ttrk", "/d/k.TRK"},  {"/d/l.ple", "/d/l.ple"},
                            {"/d/ACTIVE LOG", "/d/ACTIVE LOG"}, {"", ""}};
  // Extensions are matched without regard to case (.plt and .PLT both become .TRK), and the rest
  // of the path is kept. A name without an extension and an empty name come back unchanged.
  for (auto& c : casos) {
    t.Pon_Nombre(c[0]);
    DString out;
    t.Retorna_Fichero_Guardar(out);
    EXPECT_STREQ(out.Text(), c[1]);
  }
  t.Pon_Nombre("/x/flight.igc");
  DString n;
  // The whole path was stored; the name is its last part.
  EXPECT_STREQ(t.Retorna_Nombre(n).Text(), "flight.igc");
  // Formats for export are separate from those a track is saved in: .csv is one, while .gpx, kept
  // as a save name above, is not.
  EXPECT_TRUE(t.Es_Formato_Exportacion("a.csv"));
  EXPECT_FALSE(t.Es_Formato_Exportacion("a.gpx"));
  t.Pon_Nombre("a.shp");
  EXPECT_FALSE(t.Se_Puede_Guardar());
}

TEST_F(VolGPSTest, LivePointsDuplicatesAndGaps) {
  TVolGPS t(nullptr);
  // The return value is the index where the point went. The second argument is the longest gap, in
  // seconds, that still joins two points.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(t.Inserta_Punto_Tiempo(Punto_Metros(i * 10.0, 0, 100, i * 10.0), 120), i);
  // 0.0005 s before point 3 and 1.5 m away: the same fix, kept out.
  TPuntVol* dup = Punto_Metros(30.0, 1.5, 100, 29.9995);
  // A refused point gives -1 and stays with the caller, which is why it is deleted here; an
  // accepted one must not be.
  EXPECT_EQ(t.Inserta_Punto_Tiempo(dup, 120), -1);
  delete dup;
  // 3 m away: a point of its own, before point 3.
  EXPECT_EQ(t.Inserta_Punto_Tiempo(Punto_Metros(30.0, 3.0, 100, 29.9995), 120), 3);
  EXPECT_EQ(t.Num_Puntos(), 6);
  // 200 s after the last point: a break.
  EXPECT_EQ(t.Inserta_Punto_Tiempo(Punto_Metros(50.0, 0, 100, 240.0), 120), 6);
  // The point before is at 40 s, so the gap is 240 - 40 = 200 s, above the limit of 120.
  EXPECT_EQ(t.puntos[6].conectado, 0);
  EXPECT_EQ(t.puntos[5].conectado, 1);
  // A point in the gap, 110 s after point 5 and 90 s before the next: both joined.
  EXPECT_EQ(t.Inserta_Punto_Tiempo(Punto_Metros(45.0, 0, 100, 150.0), 120), 6);
  EXPECT_EQ(t.puntos[6].conectado, 1);
  // The point at 240 s has moved from index 6 to 7, and its mark went from 0 to 1: an insertion
  // must also update the point that follows it.
  EXPECT_EQ(t.puntos[7].conectado, 1);
}

TEST_F(VolGPSTest, SegmentsSplitAndDelete) {
  TVolGPS t(nullptr);
  for (int i = 0; i < 10; ++i) t.Inserta_Punto(Punto_Metros(i * 20.0, 0, 100, i), -1, true);
  // A split this close to the start is ignored, and the count stays at 10.
  t.Nuevo_Tramo(1);
  EXPECT_EQ(t.Num_Puntos(), 10);
  t.Nuevo_Tramo(5);
  // Splitting at 5 repeats that point as number 6, which opens the new segment with a record of
  // its own. Both parts therefore meet at the same position.
  ASSERT_EQ(t.Num_Puntos(), 11);
  EXPECT_EQ(t.puntos[6].conectado, 0);
  ASSERT_NE(t.puntos[6].Tramo(), nullptr);
  EXPECT_EQ(t.puntos[6].posicion.lon, t.puntos[5].posicion.lon);
  EXPECT_NE(static_cast<uint32_t>(t.puntos[6].Tramo()->color), t.Color());
  EXPECT_EQ(t.Inicio_Tramo(8), 6);
  EXPECT_EQ(t.Inicio_Tramo(5), 0);
  // The segments are points 0 to 5 and 6 to 10. The end of the first is its own last index, 5, but
  // that of the last segment is the point count, 11, one past its last point. Loops over a segment
  // must allow for both.
  EXPECT_EQ(t.Fin_Tramo(2), 5);
  EXPECT_EQ(t.Fin_Tramo(7), 11);
  EXPECT_EQ(t.Fin_Tramo(10), 11);
  // The split leaves the length alone: the break adds nothing.
  t.Recalculate();
  // Nine legs of 20 m.
  EXPECT_NEAR(t.Distancia_Total(), 180.0, 1e-6);
  // Any index inside the segment selects it: 7 removes points 6 to 10 and leaves six.
  t.Borra_Tramo(7);
  EXPECT_EQ(t.Num_Puntos(), 6);
  // With one segment left, deleting it empties the track.
  t.Borra_Tramo(2);
  EXPECT_EQ(t.Num_Puntos(), 0);
}

TEST_F(VolGPSTest, NewSegmentColourSearchEnds) {
  // A palette of one colour: every try equals the neighbour; the search still ends.
  SetPalette("00FF00");
  TVolGPS t(nullptr);
  for (int i = 0; i < 6; ++i) t.Inserta_Punto(Punto_Metros(i * 20.0, 0, 100, i), -1, true);
  t.Nuevo_Tramo(3);
  // Six points and the repeated one; the new segment starts at 4, just after the split point.
  ASSERT_EQ(t.Num_Puntos(), 7);
  ASSERT_NE(t.puntos[4].Tramo(), nullptr);
  EXPECT_EQ(t.puntos[4].Tramo()->color, 0x00FF00);
}

TEST_F(VolGPSTest, DateChangeCrossesMidnight) {
  TVolGPS t(nullptr);
  for (int m = 0; m <= 30; m += 5) {
    TPuntVol* p = Punto_Metros(m * 10.0, 0, 100, 0);
    // The clock runs 23:50, 23:55, 00:00 ... 00:20, but all the points carry the same date, so the
    // third seems to come before the first.
    p->Pon_Tiempo(TTempsUTC(TTemps(2020, 1, 1, m < 10 ? 23 : 0, m < 10 ? 50 + m : m - 10, 0)));
    t.Inserta_Punto(p, -1, true);
  }
  // The given date goes to the first point, and the day advances where the clock falls back. 2024
  // is a leap year, so the day after is 29 February and not 1 March.
  t.Cambia_Fecha(TTemps(2024, 2, 28));
  EXPECT_EQ(t.puntos[0].Tiempo().day, 28);
  EXPECT_EQ(t.puntos[1].Tiempo().day, 28);
  for (int i = 2; i < t.Num_Puntos(); ++i) {
    EXPECT_EQ(t.puntos[i].Tiempo().day, 29) << i;
    EXPECT_EQ(t.puntos[i].Tiempo().month, 2);
  }
  EXPECT_EQ(t.formato, 0);
  // From 23:50 to 00:20 is 30 minutes, which comes out right only if the later points moved to the
  // next day.
  EXPECT_NEAR(t.Duracion(), 1800.0, 1e-6);
}

TEST_F(VolGPSTest, GpsTimeIsCorrectedByTheLeapSecondsOfItsDate) {
  TVolGPS t(nullptr);
  TPuntVol* a = Punto(2, 41, 0, 0);
  a->Pon_Tiempo(TTempsUTC(TTemps(2005, 6, 1, 12, 0, 13)));
  TPuntVol* b = Punto(2, 41.001, 0, 0);
  b->Pon_Tiempo(TTempsUTC(TTemps(2024, 6, 1, 12, 0, 18)));
  t.Inserta_Punto(a, -1, true);
  t.Inserta_Punto(b, -1, true);
  // GPS time was 13 s ahead of UTC in June 2005 and 18 s ahead in June 2024. Both points end at
  // 12:00:00, so the correction is looked up for each point and not once for the track.
  t.Corrige_Segundos_GPS();
  EXPECT_TRUE(t.puntos[0].Tiempo() == TTemps(2005, 6, 1, 12, 0, 0));
  EXPECT_TRUE(t.puntos[1].Tiempo() == TTemps(2024, 6, 1, 12, 0, 0));
}

TEST_F(VolGPSTest, ReservationIsBoundedByTheFileSize) {
  // A header claiming ten million points in a 2 kB file reserves about 100.
  TVolGPS t(nullptr);
  t.Reserva_Puntos(10000000, 2000);
  EXPECT_LE(t.puntos.Capacity(), 101);
  EXPECT_TRUE(t.puntos.IsBlock());
  // Points beyond the reservation are still taken.
  for (int i = 0; i < 250; ++i) *t.Nuevo_Punto() = TPuntVol();
  // The loop goes well past the capacity of at most 101, so the reservation is a hint and no
  // limit.
  EXPECT_EQ(t.Num_Puntos(), 250);
  TVolGPS u(nullptr);
  // A size of -1 means that it is not known: the requested count is then reserved as it is.
  u.Reserva_Puntos(5000, -1);
  EXPECT_EQ(u.puntos.Capacity(), 5000);
}

TEST_F(VolGPSTest, TimesIndexesAndExtent) {
  TVolGPS t(nullptr);
  // Without points there is no nearest end to fall back on, so the answer is -1 even with the flag
  // set.
  EXPECT_EQ(t.Indice_Punto_Tiempo(TTemps(2024, 7, 1), true), -1);
  for (int i = 0; i < 5; ++i) t.Inserta_Punto(Punto_Metros(i * 100.0, i * 50.0, 100, i * 10.0), -1, true);
  TTemps x;
  x.FromSeconds(tracktest::kT0 + 15);
  // 15 s lies between points 1 (10 s) and 2 (20 s): the later one is returned. Outside the track
  // the flag chooses between -1 and the nearest end.
  EXPECT_EQ(t.Indice_Punto_Tiempo(x, false), 2);
  x.FromSeconds(tracktest::kT0 + 99);
  EXPECT_EQ(t.Indice_Punto_Tiempo(x, false), -1);
  EXPECT_EQ(t.Indice_Punto_Tiempo(x, true), 4);
  x.FromSeconds(tracktest::kT0 - 5);
  EXPECT_EQ(t.Indice_Punto_Tiempo(x, false), -1);
  EXPECT_EQ(t.Indice_Punto_Tiempo(x, true), 0);
  // The extent and the distances along the track are read after this call, which brings them up to
  // date.
  t.Recalculate();
  EXPECT_TRUE(t.estadisticas.extension_valida);
  ASSERT_TRUE(t.extension.valida);
  TRectProy caja;
  EXPECT_TRUE(t.Anyade_Limites_Puntos(caja, 1, 2));
  // Both ends of the range are included: points 1 and 2 lie 100 m apart to the east.
  EXPECT_NEAR(caja.Ancho(), 100.0, 1.0);
  // Each leg is about 111.8 m (100 east, 50 north), so 200 m falls between point 1 at 111.8 and
  // point 2 at 223.6. A distance beyond the end gives the last point.
  EXPECT_EQ(t.Indice_Punto_Distancia(200.0), 2);
  EXPECT_EQ(t.Indice_Punto_Distancia(1e9), 4);
  EXPECT_NEAR(t.Distancia_Hasta(4), t.Distancia_Total(), 1e-3);
  // An index past the end gives null, so callers must check the pointer.
  EXPECT_EQ(t.Retorna_Posicion(7), nullptr);
}

TEST_F(VolGPSTest, MergedFixFillsTheLastPoint) {
  TVolGPS t(nullptr);
  TPuntVol* a = Punto(2, 41, -9000, 0);
  // -9000 in the altitudes counts as no data, which lets the merge put a real one in its place.
  a->Pon_Altitud_GPS(-9000);
  a->Pon_Altitud_Baro(-9000);
  t.Inserta_Punto(a, -1, true);
  TPuntVol b;
  // The same time is the condition for merging: one second more, or no time at all, is refused
  // further down.
  b.Pon_Tiempo(t.puntos[0].Tiempo());
  b.Pon_Velocidad(5);
  b.Pon_Rumbo(90);
  b.satelites = 7;
  b.Pon_Altitud_GPS(300);
  EXPECT_TRUE(t.Fusiona_Ultimo_Punto(b));
  // The fallback values differ from the expected ones, so a value that is still missing fails the
  // check.
  EXPECT_EQ(t.puntos[0].Velocidad().value_or(0.0f), 5);
  EXPECT_EQ(t.puntos[0].Rumbo().value_or(-1.0f), 90);
  EXPECT_EQ(t.puntos[0].satelites, 7);
  EXPECT_EQ(t.puntos[0].Altitud_GPS().value_or(kAltitudSinDato), 300);
  b.Pon_Segundos(b.Segundos() + 1.0);
  EXPECT_FALSE(t.Fusiona_Ultimo_Punto(b));
  TPuntVol sin_tiempo;
  EXPECT_FALSE(t.Fusiona_Ultimo_Punto(sin_tiempo));
}

TEST_F(VolGPSTest, PausesAreLongBreaksInside) {
  TVolGPS t(nullptr);
  const double tiempos[] = {0, 10, 20, 700, 710, 720, 730};
  for (double s : tiempos) t.Inserta_Punto_Tiempo(Punto_Metros(s, 0, 0, s), 120);
  // The step from 20 to 700 s is 680 s, above the limit of 120, so point 3 opens a new segment
  // with three points after it.
  EXPECT_EQ(t.puntos[3].conectado, 0);
  EXPECT_TRUE(t.Tiene_Pausas());
  // The same break among the last two points does not count.
  TVolGPS u(nullptr);
  // Here the break falls at point 4 of 0 to 5, with a single point after it.
  const double otros[] = {0, 10, 20, 30, 700, 710};
  for (double s : otros) u.Inserta_Punto_Tiempo(Punto_Metros(s, 0, 0, s), 120);
  EXPECT_FALSE(u.Tiene_Pausas());
}

}  // namespace
