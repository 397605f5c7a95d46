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
      {100, -999, -9000, 0, -9000},         // -999 counts as none for the device fields
      {100, -998.5f, -9000, 0, -998.5f},
  };
  for (const Caso& c : casos) {
    TPuntVol p;
    p.posicion.altitud = c.pos;
    p.altitud_gps = c.gps;
    p.altitud_baro = c.baro;
    Config().Altitude_Mode_Baro_GPS.Set(c.modo);
    EXPECT_EQ(p.Altura(), c.esperada) << c.pos << " " << c.gps << " " << c.baro << " mode " << c.modo;
  }
}

TEST_F(PuntVolTest, IgcValidityFromFlagsOrAsRead) {
  TPuntVol p;
  EXPECT_EQ(p.Validez_IGC(), 'A');  // all fix bits, nothing read
  p.altitud_gps = 800;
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
  p.tiempo = TTempsUTC(TTemps(2005, 3, 12, 10, 11, 12));
  p.altitud_gps = 1234.5f;
  DString s;
  p.Escribe_Texto(s, 1);
  EXPECT_STREQ(s.Text(),
               "T  A 40.5000000000\xBAN 2.2500000000\xBA"
               "E 12-MAR-05 10:11:12 s 1234.5 0.0 0.0 0.0 0 -1000.0 -1.0 -1 -1 -1.0");
  p.conectado = 0;
  p.Pon_Altura(-5000);
  p.tramo = new TDatosTramoTrack;
  p.Escribe_Texto(s, 1);  // a default segment record is not written
  EXPECT_NE(std::string(s.Text()).find(" N -9999 "), std::string::npos) << s.Text();
  EXPECT_EQ(std::string(s.Text()).find("\r\n"), std::string::npos);
  p.tramo->nombre = "Climb\r\none";
  p.tramo->color = 0x00FF00;
  p.tramo->ancho_metros = 12.25f;
  p.Escribe_Texto(s, 1);
  const std::string t(s.Text());
  EXPECT_EQ(t.substr(t.find("\r\n")), "\r\nt 65280|Climb  one|-1|-1|12.2");
}

TEST_F(PuntVolTest, PointLineRoundTripAndTokenRules) {
  TPuntVol a;
  a.posicion.lat = -33.25;
  a.posicion.lon = -70.75;
  a.tiempo = TTempsUTC(TTemps(2021, 11, 30, 23, 59, 58));
  a.Pon_Altura(712.3f);
  a.velocidad = 12.5f;
  a.velocidad_aire = 14.1f;
  a.viento_velocidad = 3.2f;
  a.viento_direccion = 270;
  a.vario = -1.4f;
  a.temperatura = 21.5f;
  a.satelites = 9;
  a.rumbo = 181.5f;
  a.conectado = 0;
  for (int sistema : {0, 1}) {
    DString s;
    a.Escribe_Texto(s, sistema);
    TPuntVol b;
    ASSERT_TRUE(b.Lee_Texto(s, sistema)) << s.Text();
    EXPECT_NEAR(b.posicion.lat, a.posicion.lat, sistema == 1 ? 1e-9 : 1e-5);
    EXPECT_NEAR(b.posicion.lon, a.posicion.lon, sistema == 1 ? 1e-9 : 1e-5);
    EXPECT_TRUE(b.tiempo == a.tiempo);
    EXPECT_EQ(b.conectado, 0);
    EXPECT_FLOAT_EQ(b.altitud_gps, 712.3f);
    EXPECT_FLOAT_EQ(b.altitud_baro, 712.3f);
    EXPECT_FLOAT_EQ(b.velocidad, 12.5f);
    EXPECT_FLOAT_EQ(b.velocidad_aire, 14.1f);
    EXPECT_FLOAT_EQ(b.viento_velocidad, 3.2f);
    EXPECT_EQ(b.viento_direccion, 270);
    EXPECT_FLOAT_EQ(b.vario, -1.4f);
    EXPECT_FLOAT_EQ(b.temperatura, 21.5f);
    EXPECT_EQ(b.satelites, 9);
    EXPECT_FLOAT_EQ(b.rumbo, 181.5f);
  }
  struct Caso {
    const char* linea;
    bool ok;
    int conectado;
  };
  const Caso casos[] = {
      {"T  A 40.5\xBAN 2.25\xBA" "E 12-MAR-05 10:11:12", true, 1},  // nothing after the time
      {"T  A 40.5\xBAN 2.25\xBA" "E 12-MAR-05 10:11:12 N", true, 0},
      {"T  A 40.5\xBAN 2.25\xBA" "E 12-MAR-05 10:11:12  s", true, 1},  // runs of blanks
      {"T  A 40.5\xBAN 2.25\xBA" "E 12-MAR-05", false, 1},             // five tokens
      {"T  31T", false, 1},
  };
  for (const Caso& c : casos) {
    TPuntVol p;
    EXPECT_EQ(p.Lee_Texto(c.linea, 1), c.ok) << c.linea;
    if (!c.ok) continue;
    EXPECT_EQ(p.conectado, c.conectado) << c.linea;
    EXPECT_EQ(p.altitud_gps, -9000.0f);
    EXPECT_EQ(p.altitud_baro, -9000.0f);
    EXPECT_EQ(p.tiempo.hour, 10);
    EXPECT_EQ(p.tiempo.month, 3);
  }
}

TEST_F(PuntVolTest, SegmentLineFillsOnlyGivenFields) {
  TPuntVol p;
  ASSERT_TRUE(p.Lee_Tramo_Texto("t 255|Glide|3"));
  ASSERT_NE(p.tramo, nullptr);
  EXPECT_EQ(p.tramo->color, 255);
  EXPECT_STREQ(p.tramo->nombre.Text(), "Glide");
  EXPECT_EQ(p.tramo->ancho, 3);
  EXPECT_EQ(p.tramo->estilo, -1);
  EXPECT_EQ(p.tramo->ancho_metros, -1.0f);
  ASSERT_TRUE(p.Lee_Tramo_Texto("t 4294967295||2|1|7.5"));
  EXPECT_EQ(p.tramo->color, -1);
  EXPECT_TRUE(p.tramo->nombre.IsEmpty());
  EXPECT_EQ(p.tramo->estilo, 1);
  EXPECT_FLOAT_EQ(p.tramo->ancho_metros, 7.5f);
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
  EXPECT_EQ(p.tiempo.year, 2005);
  EXPECT_EQ(p.tiempo.day, 12);
  EXPECT_EQ(p.tiempo.hour, 10);
  EXPECT_EQ(p.tiempo.minute, 10);
  EXPECT_NEAR(p.tiempo.seconds, 0.0, 0.01);
}

TEST_F(PuntVolTest, CopyTakesSegmentStyleAndDropsStaleRecord) {
  TPuntVol a;
  a.Pon_Altura(10);
  a.tramo = new TDatosTramoTrack;
  a.tramo->nombre = "Leg";
  a.tramo->color = 7;
  a.tramo->extension = nullptr;
  TPuntVol b(a);
  ASSERT_NE(b.tramo, nullptr);
  EXPECT_NE(b.tramo, a.tramo);
  EXPECT_STREQ(b.tramo->nombre.Text(), "Leg");
  EXPECT_EQ(b.tramo->color, 7);
  EXPECT_EQ(b.altitud_gps, 10.0f);
  TPuntVol sin;
  b = sin;
  EXPECT_EQ(b.tramo, nullptr);
  EXPECT_FALSE(b.Tiene_Adjuntos());
}

}  // namespace
