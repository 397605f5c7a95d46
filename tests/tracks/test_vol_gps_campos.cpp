// Track data fields: whole-track and point values, ranges, groups, editing, choices,
// and the state of a track at a moment.
#include <gtest/gtest.h>

#include <cmath>

#include "elements/campos.h"
#include "elements/fitxcont.h"
#include "elements/valcampo.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/geodesy/referencia.h"
#include "tests/tracks/track_util.h"

namespace {

using tracktest::Punto;
using tracktest::Punto_Metros;

// Texto drops the result of the query, so a field that the track does not answer shows the text of
// a new TValCampo. Checks on whether there is an answer call the query directly.
class CamposTrackTest : public testing::Test {
 protected:
  void SetUp() override { geotest::CargaDatums(); }
  static DString Texto(TVolGPS& t, int campo) {
    TValCampo v;
    t.Retorna_Val_Campo_Global(campo, v, true, false);
    return v.texto;
  }
};

TEST_F(CamposTrackTest, WholeTrackValues) {
  TVolGPS uno(nullptr);
  uno.Inserta_Punto(Punto(2, 41, 100, 0), -1, true);
  uno.Recalculate();
  // One point makes no distance and no altitude difference: both fields give a text from the
  // language file in place of a number.
  EXPECT_STREQ(Texto(uno, 107).Text(), LanguageText("Vuelos", 20).Text());
  EXPECT_STREQ(Texto(uno, 122).Text(), LanguageText("Vuelos", 20).Text());

  TVolGPS t(nullptr);
  for (int i = 0; i <= 10; ++i) t.Inserta_Punto(Punto_Metros(i * 100.0, 0, 500 - i * 10.0, i * 60.0), -1, true);
  t.distancia_reportada = 0.4;
  t.Recalculate();
  TValCampo v;
  ASSERT_TRUE(t.Retorna_Val_Campo_Global(107, v, true, false));
  EXPECT_NEAR(v.valor, 1000.0, 1e-6);  // the straight distance: 0.4 is no reported distance
  // Average interval 60 s: a whole number; 1.25 s: one decimal.
  EXPECT_STREQ(Texto(t, 117).Text(), "60");
  // Written straight into the statistics after Recalculate: the fields read what is stored there
  // and do not work it out again. 1.25 is an exact tie, and the expected text takes it down to
  // 1.2.
  t.estadisticas.intervalo_medio = 1.25;
  EXPECT_STREQ(Texto(t, 117).Text(), "1.2");
  // Ten minutes long, four stopped: six minutes moving.
  t.estadisticas.tiempo_parado = TDifTemps(240.0);
  ASSERT_TRUE(t.Retorna_Val_Campo_Global(162, v, true, false));
  // 600 - 240 = 360 s, shown as hours, minutes and seconds in the text.
  EXPECT_NEAR(v.valor, 360.0, 1e-9);
  EXPECT_STREQ(v.texto.Text(), "00:06:00");
  // Security record placeholder of the program's own.
  t.firma = "G___";
  t.firma_propia = 1;
  const std::string si = Texto(t, 139).Text();
  EXPECT_EQ(si, "Yes     (Tarvolin)");
  // firma_propia is still 1 here: an empty record alone is enough for a "No".
  t.firma.Clear();
  EXPECT_STREQ(Texto(t, 139).Text(), "No");
  // The line style by name.
  t.estilo = 2;
  EXPECT_STREQ(Texto(t, 175).Text(), "DOT");
  // Altitudes: first, last, difference, glide ratio over the track.
  ASSERT_TRUE(t.Retorna_Val_Campo_Global(137, v, true, false));
  EXPECT_EQ(v.valor, 500);
  ASSERT_TRUE(t.Retorna_Val_Campo_Global(122, v, true, false));
  // Last minus first, 400 - 500, so a descent is negative. The glide ratio below is positive for
  // the same descent: 1000 m along for 100 m down gives 10.
  EXPECT_EQ(v.valor, -100);
  ASSERT_TRUE(t.Retorna_Val_Campo_Global(208, v, true, false));
  EXPECT_NEAR(v.valor, 10.0, 1e-9);
  ASSERT_TRUE(t.Retorna_Val_Campo_Global(112, v, true, false));
  EXPECT_NEAR(v.valor, 1000.0, 1e-6);
  ASSERT_TRUE(t.Retorna_Val_Campo_Global(116, v, true, false));
  EXPECT_EQ(v.valor, 11);
  // These two fields have no value for this track, and the false result is how the caller learns
  // it.
  EXPECT_FALSE(t.Retorna_Val_Campo_Global(149, v, true, false));
  EXPECT_FALSE(t.Retorna_Val_Campo_Global(165, v, true, false));
  t.icono_3d = "glider.3ds";
  EXPECT_STREQ(Texto(t, 170).Text(), "glider.3ds");
}

TEST_F(CamposTrackTest, PointValuesAndRanges) {
  TVolGPS t(nullptr);
  for (int i = 0; i < 10; ++i) t.Inserta_Punto(Punto_Metros(i * 20.0, 0, 100 + i, i * 2.0), -1, true);
  t.puntos[4].satelites = 8;
  t.puntos[6].Pon_Adjuntos(nullptr);
  t.Recalculate();
  TValCampo v;
  EXPECT_TRUE(t.Retorna_Val_Campo_Punto(13, 4, v, true, false));
  EXPECT_STREQ(v.texto.Text(), "8");
  // Reset before each query, so that a value from the one before cannot pass for an answer.
  v = TValCampo();
  EXPECT_TRUE(t.Retorna_Val_Campo_Punto(3, 5, v, true, false));
  // 20 m every 2 s. The points were given no speed, so the track works it out from its positions
  // and times.
  EXPECT_NEAR(v.valor, 10.0, 1e-3);
  v = TValCampo();
  EXPECT_TRUE(t.Retorna_Val_Campo_Punto(15, 99, v, true, false));  // clamped
  // Index 99 becomes 9, the last point, and the call still succeeds.
  EXPECT_EQ(v.valor, 9);
  v = TValCampo();
  EXPECT_TRUE(t.Retorna_Val_Campo_Punto(1301, 5, v, true, false));
  EXPECT_NEAR(v.valor, 100.0, 1e-3);  // no earlier attachment: from point 0
  double mn = 0, mx = 0;
  // Both ends count: altitudes are 100 + i, so points 2 to 7 give 102 to 107. A range given
  // backwards is refused below.
  EXPECT_TRUE(t.Rango_Valor(6, mn, mx, 1, 2, 7));
  EXPECT_EQ(mn, 102);
  EXPECT_EQ(mx, 107);
  EXPECT_FALSE(t.Rango_Valor(6, mn, mx, 1, 5, 3));
  // A quantity no point has gives no range rather than a true over unset values.
  mn = mx = -7;
  EXPECT_FALSE(t.Rango_Valor(9999, mn, mx, 1, 0, 9));
  // On failure the outputs keep what the caller had put in them.
  EXPECT_EQ(mn, -7);
  EXPECT_EQ(mx, -7);
  // The quick path reads the statistics without visiting the points.
  t.estadisticas.altitud_maxima = 999;
  EXPECT_TRUE(t.Rango_Valor(6, mn, mx, 1, -1, -1));
  // The highest point is at 109, so 999 can come only from the statistics. After points change,
  // these must be recalculated before a whole-track range is asked for.
  EXPECT_EQ(mx, 999);
  TVolGPS vacio(nullptr);
  // Clamping the index does not help an empty track, so the query fails.
  EXPECT_FALSE(vacio.Retorna_Val_Campo_Punto(3, 0, v, true, false));
}

TEST_F(CamposTrackTest, PointRecordFields) {
  TPuntVol p;
  TValCampo v;
  // A point without this value still answers true, with a dash as text: the result alone does not
  // tell that there is data.
  EXPECT_TRUE(p.Retorna_Val_Campo(11, v));
  EXPECT_STREQ(v.texto.Text(), "-");
  EXPECT_FALSE(p.Retorna_Val_Campo(3, v));  // not kept by the point
  struct Caso {
    int campo;
    double valor;
    const char* texto;
  };
  // Numeric fields travel in the value and leave the text empty; time and date are given as text.
  // The time is set first and the date after it, and the checks below find both, so setting one
  // keeps the other.
  const Caso asignados[] = {{3, 7.5, ""}, {4, 12, ""}, {5, 0, ""}, {6, 321, ""}, {9, 271.9, ""}, {10, -2.5, ""},
                            {13, 9, ""}, {38, 0, ""}, {44, 300, ""}, {2, 0, "13:14:15"}, {1, 0, "2023-08-09"}};
  for (const Caso& c : asignados) EXPECT_TRUE(p.Asigna_Val_Campo(c.campo, TValCampo(c.valor, c.texto))) << c.campo;
  EXPECT_EQ(p.Velocidad().value_or(0.0f), 7.5f);
  EXPECT_EQ(p.Velocidad_Aire(), 12.0f);
  EXPECT_EQ(p.conectado, 0);
  EXPECT_EQ(p.Altitud_GPS().value_or(kAltitudSinDato), 321.0f);
  // 271.9 is cut to whole degrees, not rounded to 272.
  EXPECT_EQ(p.Viento_Direccion(), 271);
  EXPECT_EQ(p.vario, -2.5f);
  EXPECT_EQ(p.satelites, 9);
  // Assigning 0 to field 38 clears the lowest bit of the flags.
  EXPECT_EQ(p.flags & 1u, 0u);
  EXPECT_EQ(p.Altitud_Baro().value_or(kAltitudSinDato), 300.0f);
  EXPECT_EQ(p.Tiempo().hour, 13);
  EXPECT_EQ(p.Tiempo().year, 2023);
  EXPECT_EQ(p.Tiempo().day, 9);
  // Seconds with an empty text change only the date.
  TTemps d(2001, 2, 3, 4, 5, 6);
  EXPECT_TRUE(p.Asigna_Val_Campo(1, TValCampo(d.ToSeconds(), "")));
  EXPECT_EQ(p.Tiempo().year, 2001);
  EXPECT_EQ(p.Tiempo().hour, 13);
  EXPECT_FALSE(p.Asigna_Val_Campo(999, TValCampo(1, "")));
  EXPECT_TRUE(p.Retorna_Val_Campo(43, v));
  // Field 43 reads back the 321 that was assigned through field 6: both reach the GPS altitude.
  EXPECT_EQ(v.valor, 321);
  p.Pon_Altitud_Baro(-9000);
  EXPECT_TRUE(p.Retorna_Val_Campo(44, v));
  // A barometric altitude of -9000 is reported as -1000, and with a true result, so readers of
  // this field must know that value.
  EXPECT_EQ(v.valor, -1000);
}

TEST_F(CamposTrackTest, GroupsEditingAndChoices) {
  TVolGPS t(nullptr);
  TListaCampos l;
  t.Retorna_Lista_Campos(l);
  ASSERT_EQ(l.Count(), 10);
  // Registering the same name again gives the id that the group already has, so no number needs to
  // be written here.
  EXPECT_EQ(l[0].id, Registra_Campo("Trk:Track Data", "", -1));
  int total = 0;
  // A group may come without a list of subfields; it then counts as zero.
  for (int i = 0; i < l.Count(); ++i) total += l[i].subcampos != nullptr ? l[i].subcampos->Count() : 0;
  // One term for each of the ten groups, 58 in all. A field added to a group means changing its
  // term.
  EXPECT_EQ(total, 7 + 8 + 3 + 6 + 4 + 4 + 3 + 14 + 4 + 5);
  EXPECT_TRUE(t.Es_Campo_Editable(101));
  EXPECT_FALSE(t.Es_Campo_Editable(109));
  EXPECT_FALSE(t.Es_Campo_Editable(112));
  // This switch opens fields such as 109 and 138 to editing; 101 was editable without it.
  t.campos_editables = 1;
  EXPECT_TRUE(t.Es_Campo_Editable(109));
  EXPECT_TRUE(t.Es_Campo_Editable(138));
  VectorP<TValCampo> op;
  EXPECT_TRUE(t.Retorna_Opciones_Campo(175, op));
  ASSERT_EQ(op.Count(), 11);
  EXPECT_STREQ(op[2].texto.Text(), "DOT");
  // The value of a choice is its position in the list, so choice 2 carries the same text that
  // style 2 shows in field 175.
  EXPECT_EQ(op[10].valor, 10);
  EXPECT_FALSE(t.Retorna_Opciones_Campo(160, op));
}

TEST_F(CamposTrackTest, StateAtAMoment) {
  TVolGPS t(nullptr);
  for (int i = 0; i < 4; ++i) t.Inserta_Punto(Punto_Metros(i * 100.0, 0, 100 + i * 10.0, i * 10.0), -1, true);
  t.Recalculate();
  TEstadoTrack e;
  // The request is a set of bits naming the values wanted, and must be filled in before the call.
  e.peticion = TEstadoTrack::kPosicion | TEstadoTrack::kVario | TEstadoTrack::kVelocidad | TEstadoTrack::kAltitudGPS;
  TTemps x;
  x.FromSeconds(tracktest::kT0 + 15);
  // 15 s is halfway between points 1 (10 s, 110 m) and 2 (20 s, 120 m), hence 115 m, a climb of 10
  // m in 10 s and a speed of 100 m in 10 s.
  ASSERT_TRUE(t.Estado_En_Tiempo(x, e));
  EXPECT_EQ(e.interpolado, 1);
  EXPECT_EQ(e.pasado_final, 0);
  EXPECT_NEAR(e.posicion.lon, (t.puntos[1].posicion.lon + t.puntos[2].posicion.lon) / 2, 1e-12);
  EXPECT_NEAR(e.posicion.altitud, 115.0, 1e-4);
  EXPECT_NEAR(e.altitud_gps, 115.0, 1e-9);
  EXPECT_NEAR(e.vario, 1.0, 1e-6);
  EXPECT_NEAR(e.velocidad, 10.0, 1e-3);
  // The course is an angle in radians with east at 0, so a value just below a full turn is as good
  // as one just above 0; the remainder brings both close to zero.
  EXPECT_NEAR(std::remainder(e.rumbo, 2 * kPi), 0.0, 0.02);  // east, turned a little by the grid convergence
  x.FromSeconds(tracktest::kT0 + 35);
  ASSERT_TRUE(t.Estado_En_Tiempo(x, e));
  // 5 s after the last point the call still succeeds: it holds the last position and raises this
  // mark.
  EXPECT_EQ(e.pasado_final, 1);
  EXPECT_EQ(e.posicion.lon, t.puntos[3].posicion.lon);
  x.FromSeconds(tracktest::kT0 - 10);
  ASSERT_TRUE(t.Estado_En_Tiempo(x, e));
  // Before the start the first point is returned as it is, with nothing interpolated.
  EXPECT_EQ(e.interpolado, 0);
  EXPECT_EQ(e.posicion.lon, t.puntos[0].posicion.lon);
  TVolGPS vacio(nullptr);
  EXPECT_FALSE(vacio.Estado_En_Tiempo(x, e));
}

TEST_F(CamposTrackTest, CourseBlendAcrossNorth) {
  // A leg heading 350 degrees, then one heading 10 degrees: the blend runs through
  // north (mathematical angle pi/2), never through south.
  TVolGPS t(nullptr);
  const double r = kPi / 180;
  double x = 0, y = 0;
  t.Inserta_Punto(Punto_Metros(x, y, 0, 0), -1, true);
  // Compass courses count from north, so the sine gives the step to the east and the cosine the
  // step to the north.
  x += 100 * std::sin(-10 * r), y += 100 * std::cos(-10 * r);
  t.Inserta_Punto(Punto_Metros(x, y, 0, 10), -1, true);
  x += 100 * std::sin(10 * r), y += 100 * std::cos(10 * r);
  t.Inserta_Punto(Punto_Metros(x, y, 0, 20), -1, true);
  t.Recalculate();
  TEstadoTrack e;
  e.peticion = TEstadoTrack::kPosicion;
  // A negative value means no earlier sample. It cannot be confused with a course, as the bounds
  // below keep these near pi/2.
  double previo = -1;
  // From the middle of the first leg (5 s) to the middle of the second (15 s), the stretch in
  // which one course turns into the other.
  for (double s = 5.0; s <= 15.0; s += 0.5) {
    TTemps m;
    m.FromSeconds(tracktest::kT0 + s);
    ASSERT_TRUE(t.Estado_En_Tiempo(m, e));
    // Compass 350 and 10 degrees are 100 and 80 as mathematical angles. The bounds, 102 and 78,
    // leave 2 degrees of slack; a blend through south would fall far outside.
    EXPECT_GT(e.rumbo, kPi / 2 - 12 * r) << s;
    EXPECT_LT(e.rumbo, kPi / 2 + 12 * r) << s;
    if (previo >= 0) {
      EXPECT_LE(e.rumbo, previo + 1e-9) << s;  // turning right: the angle falls
    }
    previo = e.rumbo;
  }
  // Midway between the legs' middle times: due north.
  TTemps m;
  m.FromSeconds(tracktest::kT0 + 10);
  ASSERT_TRUE(t.Estado_En_Tiempo(m, e));
  EXPECT_NEAR(e.rumbo, kPi / 2, 1.5 * r);
}

TEST_F(CamposTrackTest, StateCarriesFieldsAttachmentsAndTimeInSegment) {
  TVolGPS t(nullptr);
  for (int i = 0; i < 6; ++i) t.Inserta_Punto(Punto_Metros(i * 50.0, 0, 100, i * 10.0), -1, true);
  t.puntos[3].Crea_Tramo();
  // The attachments hang from the segment's record at its first point, so the points after it find
  // them by going back to the segment's start.
  t.puntos[3].Tramo()->adjuntos = new TVecFitxCont(&t);
  t.puntos[3].Tramo()->adjuntos->Anyade("/x/leg.wav");
  t.puntos[1].satelites = 4;
  t.puntos[2].satelites = 8;
  t.Recalculate();
  TEstadoTrack e;
  e.peticion = TEstadoTrack::kAdjuntos | TEstadoTrack::kCampo | TEstadoTrack::kInclinacion;
  // Field 13 is the satellite count, set on points 1 and 2 alone.
  e.campo = 13;
  TTemps m;
  m.FromSeconds(tracktest::kT0 + 15);  // between points 1 and 2, in the first segment
  ASSERT_TRUE(t.Estado_En_Tiempo(m, e));
  EXPECT_EQ(e.adjuntos, nullptr);
  EXPECT_NEAR(e.tiempo_en_tramo, 15.0, 1e-9);
  // Halfway between 4 and 8.
  EXPECT_NEAR(e.valor_campo, 6.0, 1e-9);
  EXPECT_NEAR(e.inclinacion, 0.0, 1e-3);  // straight flight: no bank
  m.FromSeconds(tracktest::kT0 + 42);  // between points 4 and 5, in the second segment
  ASSERT_TRUE(t.Estado_En_Tiempo(m, e));
  // The same state object is used again, so the null from the first segment must be replaced. The
  // pointer is compared: the state refers to the segment's own list and not to a copy.
  EXPECT_EQ(e.adjuntos, t.puntos[3].Tramo()->adjuntos);
  // Time in the segment counts from its first point, at 30 s: 42 - 30 = 12.
  EXPECT_NEAR(e.tiempo_en_tramo, 12.0, 1e-9);
}

TEST_F(CamposTrackTest, PlugInPointRecord) {
  TPuntoPlugIn r;
  r.lon = 2.5;
  r.lat = 41.25;
  r.altitud_gps = 812;
  // -9999 marks an altitude that the device does not give, so the position takes the GPS one, 812.
  r.altitud_baro = -9999;
  r.segundos = tracktest::kT0 + 3.5;
  TPuntVol p;
  ASSERT_TRUE(p.Pon_Datos_PlugIn(r));
  EXPECT_NEAR(p.posicion.lon, 2.5, 1e-9);
  EXPECT_NEAR(p.posicion.lat, 41.25, 1e-9);
  EXPECT_EQ(p.posicion.altitud, 812.0f);  // the only known device altitude
  EXPECT_NEAR(p.Segundos(), tracktest::kT0 + 3.5, 1e-6);
}

}  // namespace
