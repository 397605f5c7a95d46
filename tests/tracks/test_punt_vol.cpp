// Track point: altitude choice, IGC validity, the own-format point and segment lines,
// PLT point lines, copies.
#include <gtest/gtest.h>

#include <cmath>

#include "services/config.h"
#include "tests/geodesy/referencia.h"
#include "tracks/punt_vol.h"

namespace {

class PuntVolTest : public testing::Test {
 protected:
  void SetUp() override { geotest::CargaDatums(); }
  void TearDown() override { Config().Altitude_Mode_Baro_GPS.Set(0); }
};

TEST_F(PuntVolTest, AltitudeChoiceFollowsKnownAltitudesAndSetting) {
  struct Caso {
    float pos, gps, baro;
    int modo;
    float esperada;
  };
  const Caso casos[] = {
      {-1.0f, -9000, -9000, 0, -1.0f},      // new point: the position altitude
      {-1.0f, -9000, -9000, 1, -1.0f},
      {100, 500, -9000, 0, 500},            // only GPS known
      {100, 500, -9000, 1, 500},
      {100, -9000, 480, 1, 480},            // only barometric known
      {100, 500, 480, 0, 480},              // both: the setting decides
      {100, 500, 480, 1, 500},
      {-9999, -9999, -9999, 0, -9999},      // nothing known anywhere
      {100, -999, -9000, 0, 100},           // -999 counts as none: the position altitude shows
      {100, -998.5f, -9000, 0, -998.5f},
  };
  for (const Caso& c : casos) {
    TPuntVol p;
    p.posicion.altitud = c.pos;
    p.Pon_Altitud_GPS(c.gps);
    p.Pon_Altitud_Baro(c.baro);
    Config().Altitude_Mode_Baro_GPS.Set(c.modo);
    EXPECT_EQ(p.Altura(), c.esperada) << c.pos << " " << c.gps << " " << c.baro << " mode " << c.modo;
  }
}

TEST_F(PuntVolTest, IgcValidityFromFlagsOrAsRead) {
  TPuntVol p;
  EXPECT_EQ(p.Validez_IGC(), 'A');  // all fix bits, nothing read
  p.Pon_Altitud_GPS(800);
  p.Pon_Validez_IGC('V');
  EXPECT_EQ(p.Validez_IGC(), 'V');
  EXPECT_EQ(p.flags & 0x1F, 0x18u);
  p.validez = 0;  // derived again: no position fix bit
  EXPECT_EQ(p.Validez_IGC(), 'V');
  p.flags = 0x19;  // position fix and bits 3, 4; altitude above -100 suffices
  EXPECT_EQ(p.Validez_IGC(), 'A');
  p.Pon_Altura(-500);
  EXPECT_EQ(p.Validez_IGC(), 'V');
  p.flags = 0x1B;  // altitude fix bit
  EXPECT_EQ(p.Validez_IGC(), 'A');
  p.Pon_Validez_IGC('A');
  EXPECT_EQ(p.flags & 0x1F, 0x1Fu);
}

TEST_F(PuntVolTest, PointLineIsWrittenExactly) {
  TPuntVol p;
  p.posicion.lat = 40.5;
  p.posicion.lon = 2.25;
  p.Pon_Tiempo(TTempsUTC(TTemps(2005, 3, 12, 10, 11, 12)));
  p.Pon_Altitud_GPS(1234.5f);
  DString s;
  p.Escribe_Texto(s, 1);
  EXPECT_STREQ(s.Text(),
               "T  A 40.5000000000\xC2\xBAN 2.2500000000\xC2\xBA"
               "E 12-MAR-05 10:11:12 s 1234.5 0.0 0.0 0.0 0 -1000.0 -1.0 -1 -1 -1.0");
  p.conectado = 0;
  p.Pon_Altura(-5000);
  p.Crea_Tramo();
  p.Escribe_Texto(s, 1);  // a default segment record is not written
  EXPECT_NE(std::string(s.Text()).find(" N -9999 "), std::string::npos) << s.Text();
  EXPECT_EQ(std::string(s.Text()).find("\r\n"), std::string::npos);
  p.Tramo()->nombre = "Climb\r\none";
  p.Tramo()->color = 0x00FF00;
  p.Tramo()->ancho_metros = 12.25f;
  p.Escribe_Texto(s, 1);
  const std::string t(s.Text());
  EXPECT_EQ(t.substr(t.find("\r\n")), "\r\nt 65280|Climb  one|-1|-1|12.2");
}

TEST_F(PuntVolTest, PointLineRoundTripAndTokenRules) {
  TPuntVol a;
  a.posicion.lat = -33.25;
  a.posicion.lon = -70.75;
  a.Pon_Tiempo(TTempsUTC(TTemps(2021, 11, 30, 23, 59, 58)));
  a.Pon_Altura(712.3f);
  a.Pon_Velocidad(12.5f);
  a.Pon_Velocidad_Aire(14.1f);
  a.Pon_Viento_Velocidad(3.2f);
  a.Pon_Viento_Direccion(270);
  a.vario = -1.4f;
  a.Pon_Temperatura(21.5f);
  a.satelites = 9;
  a.Pon_Rumbo(181.5f);
  a.conectado = 0;
  for (int sistema : {0, 1}) {
    DString s;
    a.Escribe_Texto(s, sistema);
    TPuntVol b;
    ASSERT_TRUE(b.Lee_Texto(s, sistema)) << s.Text();
    EXPECT_NEAR(b.posicion.lat, a.posicion.lat, sistema == 1 ? 1e-9 : 1e-5);
    EXPECT_NEAR(b.posicion.lon, a.posicion.lon, sistema == 1 ? 1e-9 : 1e-5);
    EXPECT_TRUE(b.Tiempo() == a.Tiempo());
    EXPECT_EQ(b.conectado, 0);
    EXPECT_FLOAT_EQ(b.Altitud_GPS().value_or(kAltitudSinDato), 712.3f);
    EXPECT_FLOAT_EQ(b.Altitud_Baro().value_or(kAltitudSinDato), 712.3f);
    EXPECT_FLOAT_EQ(b.Velocidad().value_or(0.0f), 12.5f);
    EXPECT_FLOAT_EQ(b.Velocidad_Aire(), 14.1f);
    EXPECT_FLOAT_EQ(b.Viento_Velocidad(), 3.2f);
    EXPECT_EQ(b.Viento_Direccion(), 270);
    EXPECT_FLOAT_EQ(b.vario, -1.4f);
    EXPECT_FLOAT_EQ(b.Temperatura(), 21.5f);
    EXPECT_EQ(b.satelites, 9);
    EXPECT_FLOAT_EQ(b.Rumbo().value_or(-1.0f), 181.5f);
  }
  struct Caso {
    const char* linea;
    bool ok;
    int conectado;
  };
  const Caso casos[] = {
      {"T  A 40.5\xC2\xBAN 2.25\xC2\xBA" "E 12-MAR-05 10:11:12", true, 1},  // nothing after the time
      {"T  A 40.5\xC2\xBAN 2.25\xC2\xBA" "E 12-MAR-05 10:11:12 N", true, 0},
      {"T  A 40.5\xC2\xBAN 2.25\xC2\xBA" "E 12-MAR-05 10:11:12  s", true, 1},  // runs of blanks
      {"T  A 40.5\xC2\xBAN 2.25\xC2\xBA" "E 12-MAR-05", false, 1},             // five tokens
      {"T  31T", false, 1},
  };
  for (const Caso& c : casos) {
    TPuntVol p;
    EXPECT_EQ(p.Lee_Texto(c.linea, 1), c.ok) << c.linea;
    if (!c.ok) continue;
    EXPECT_EQ(p.conectado, c.conectado) << c.linea;
    EXPECT_FALSE(p.Altitud_GPS().has_value());
    EXPECT_FALSE(p.Altitud_Baro().has_value());
    EXPECT_EQ(p.Tiempo().hour, 10);
    EXPECT_EQ(p.Tiempo().month, 3);
  }
}

TEST_F(PuntVolTest, SegmentLineFillsOnlyGivenFields) {
  TPuntVol p;
  ASSERT_TRUE(p.Lee_Tramo_Texto("t 255|Glide|3"));
  ASSERT_NE(p.Tramo(), nullptr);
  EXPECT_EQ(p.Tramo()->color, 255);
  EXPECT_STREQ(p.Tramo()->nombre.Text(), "Glide");
  EXPECT_EQ(p.Tramo()->ancho, 3);
  EXPECT_EQ(p.Tramo()->estilo, -1);
  EXPECT_EQ(p.Tramo()->ancho_metros, -1.0f);
  ASSERT_TRUE(p.Lee_Tramo_Texto("t 4294967295||2|1|7.5"));
  EXPECT_EQ(p.Tramo()->color, -1);
  EXPECT_TRUE(p.Tramo()->nombre.IsEmpty());
  EXPECT_EQ(p.Tramo()->estilo, 1);
  EXPECT_FLOAT_EQ(p.Tramo()->ancho_metros, 7.5f);
}

TEST_F(PuntVolTest, PltPointLines) {
  struct Caso {
    const char* linea;
    bool pies;
    int version;
    bool ok;
    int conectado;
    float altura;
  };
  const Caso casos[] = {
      {"40.5,2.25,1,3281", true, 21, true, 0, 1000.0488f},
      {"40.5,2.25,1,3281", true, 10, true, 1, -9999.0f},
      {" 40.5 , 2.25 , 0 , 250 ", false, 21, true, 1, 250.0f},
      {"40.5,2.25", false, 21, true, 1, -9999.0f},
      {"40.5", false, 21, false, 1, 0},
  };
  for (const Caso& c : casos) {
    TPuntVol p;
    ASSERT_EQ(p.Lee_PLT(c.linea, c.pies, 0, c.version), c.ok) << c.linea;
    if (!c.ok) continue;
    EXPECT_NEAR(p.posicion.lat, 40.5, 1e-12);
    EXPECT_NEAR(p.posicion.lon, 2.25, 1e-12);
    EXPECT_EQ(p.conectado, c.conectado) << c.linea;
    EXPECT_NEAR(p.Altura(), c.altura, 1e-3) << c.linea;
  }
  // The day number gives the time: 38423.4236111 is 2005-03-12 10:10:00 UTC.
  TPuntVol p;
  ASSERT_TRUE(p.Lee_PLT("40.5,2.25,0,100,38423.4236111,12-Mar-05,10:10:00", false, 0, 21));
  EXPECT_EQ(p.Tiempo().year, 2005);
  EXPECT_EQ(p.Tiempo().day, 12);
  EXPECT_EQ(p.Tiempo().hour, 10);
  EXPECT_EQ(p.Tiempo().minute, 10);
  EXPECT_NEAR(p.Tiempo().seconds, 0.0, 0.01);
}

TEST_F(PuntVolTest, CopyTakesSegmentStyleAndDropsStaleRecord) {
  TPuntVol a;
  a.Pon_Altura(10);
  a.Crea_Tramo();
  a.Tramo()->nombre = "Leg";
  a.Tramo()->color = 7;
  a.Tramo()->extension = nullptr;
  TPuntVol b(a);
  ASSERT_NE(b.Tramo(), nullptr);
  EXPECT_NE(b.Tramo(), a.Tramo());
  EXPECT_STREQ(b.Tramo()->nombre.Text(), "Leg");
  EXPECT_EQ(b.Tramo()->color, 7);
  EXPECT_EQ(b.Altitud_GPS().value_or(kAltitudSinDato), 10.0f);
  TPuntVol sin;
  b = sin;
  EXPECT_EQ(b.Tramo(), nullptr);
  EXPECT_FALSE(b.Tiene_Adjuntos());
}

}  // namespace

namespace {

// The ordinary point holds no allocation and fits the budget of a long track; the
// values few tracks carry live apart and come back unchanged through a copy.
TEST_F(PuntVolTest, PlainPointIsCompactAndRareValuesLiveApart) {
  static_assert(sizeof(TPuntVol) <= 96, "a plain track point takes at most 96 bytes");
  TPuntVol p;
  EXPECT_FALSE(p.Tiene_Tiempo());
  EXPECT_FALSE(p.Altitud_GPS() || p.Altitud_Baro() || p.Velocidad() || p.Rumbo());
  EXPECT_EQ(p.Temperatura(), -1.0f);
  p.Pon_Temperatura(21.5f);
  p.Pon_Viento_Direccion(270);
  p.Crea_Tramo()->nombre = "leg";
  TPuntVol q(p);
  EXPECT_EQ(q.Temperatura(), 21.5f);
  EXPECT_EQ(q.Viento_Direccion(), 270);
  ASSERT_NE(q.Tramo(), nullptr);
  EXPECT_EQ(std::string(q.Tramo()->nombre.Text()), "leg");
  // Back to defaults: the copy drops what the source no longer has.
  p.Pon_Temperatura(-1.0f);
  p.Pon_Viento_Direccion(0);
  p.Borra_Tramo();
  q = p;
  EXPECT_EQ(q.Tramo(), nullptr);
  EXPECT_EQ(q.Temperatura(), -1.0f);
}

// Setting a rare value to its default skips the record on a bare point; a point
// that has a record (a segment style) or held another value reads the default back
// all the same.
TEST_F(PuntVolTest, RareValueDefaultsReadBackWithOrWithoutRecord) {
  for (int estado = 0; estado < 3; ++estado) {
    TPuntVol p;
    if (estado == 1) p.Crea_Tramo()->nombre = "leg";
    if (estado == 2) {
      p.Pon_Velocidad_Aire(12.0f);
      p.Pon_Viento_Velocidad(3.0f);
      p.Pon_Viento_Direccion(90);
      p.Pon_Temperatura(21.5f);
    }
    p.Pon_Velocidad_Aire(0.0f);
    p.Pon_Viento_Velocidad(0.0f);
    p.Pon_Viento_Direccion(0);
    p.Pon_Temperatura(-1.0f);
    EXPECT_EQ(p.Velocidad_Aire(), 0.0f) << estado;
    EXPECT_EQ(p.Viento_Velocidad(), 0.0f) << estado;
    EXPECT_EQ(p.Viento_Direccion(), 0) << estado;
    EXPECT_EQ(p.Temperatura(), -1.0f) << estado;
    EXPECT_EQ(p.Tramo() != nullptr, estado == 1) << estado;
    p.Pon_Temperatura(-1.0f);
    p.Pon_Velocidad_Aire(7.0f);
    EXPECT_EQ(p.Velocidad_Aire(), 7.0f) << estado;
  }
}

// The time is one count of milliseconds: calendar times go in and come back alike,
// the count's arithmetic needs no calendar, and an unset time stays "no time".
TEST_F(PuntVolTest, TimeIsACountOfMilliseconds) {
  struct Caso {
    TTemps t;
    double segundos;
  };
  const Caso casos[] = {
      {TTemps(2005, 3, 12, 10, 11, 12), 1110622272.0},
      {TTemps(1969, 12, 31, 23, 59, 59), -1.0},    // before the epoch
      {TTemps(2000, 2, 29, 0, 0, 0), 951782400.0},  // leap day
  };
  for (const Caso& c : casos) {
    TPuntVol p;
    p.Pon_Tiempo(c.t);
    EXPECT_EQ(p.Segundos(), c.segundos);
    EXPECT_EQ(p.Tiempo(), c.t);
  }
  TPuntVol p;
  TTemps t(2021, 6, 1, 8, 0, 0);
  t.seconds = 1.25f;
  p.Pon_Tiempo(t);
  EXPECT_EQ(p.Milisegundos(), 1622534401250LL);
  EXPECT_FLOAT_EQ(p.Tiempo().seconds, 1.25f);
  p.Pon_Tiempo(TTemps());
  EXPECT_FALSE(p.Tiene_Tiempo());
  EXPECT_EQ(p.Segundos(), 0.0);
  EXPECT_TRUE(p.Tiempo().IsUnset());
  p.Pon_Segundos(std::nan(""));
  EXPECT_FALSE(p.Tiene_Tiempo());
}

// An optional value is set with its validity: the devices' and files' "no altitude"
// numbers are none, a course below 0 is none, and the own point line spells none as
// its markers.
TEST_F(PuntVolTest, OptionalValuesAndTheirMarkers) {
  TPuntVol p;
  p.Pon_Altitud_GPS(-1000.0f);
  p.Pon_Altitud_Baro(-9999.0f);
  EXPECT_FALSE(p.Altitud_GPS().has_value());
  EXPECT_FALSE(p.Altitud_Baro().has_value());
  p.Pon_Rumbo(-1.0f);
  EXPECT_FALSE(p.Rumbo().has_value());
  p.Pon_Rumbo(0.0f);
  EXPECT_EQ(p.Rumbo(), 0.0f);
  p.Pon_Velocidad(std::nullopt);
  p.Pon_Rumbo(std::nullopt);
  p.posicion = TPuntoCoord{-1000.0f, 0.0f, 2.25, 40.5};
  for (int modo : {0, 1}) {
    Config().Altitude_Mode_Baro_GPS.Set(modo);
    EXPECT_FALSE(p.Altitud().has_value()) << modo;
    DString linea;
    p.Escribe_Texto(linea, 1);
    EXPECT_NE(std::string(linea.Text()).find(" s -9999 0.0 "), std::string::npos) << linea.Text();
    EXPECT_EQ(std::string(linea.Text()).substr(linea.Length() - 5), " -1.0") << linea.Text();
  }
}

}  // namespace
