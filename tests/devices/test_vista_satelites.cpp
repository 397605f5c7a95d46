// Satellites from GSV/GSA texts and from the program's own satellite sentence; the
// batch of current fixes.
#include <gtest/gtest.h>

#include <cmath>

#include "core/fatal.h"
#include "devices/datos_gps_actual.h"
#include "devices/vista_satelites.h"
#include "tracks/punt_vol.h"

namespace {

TEST(VistaSatelites, GSVyGSA) {
  TVistaSatelites v;
  v.Lee_NMEA(
      "$GPGSV,2,1,06,01,40,083,55,02,17,308,,12,07,344,39,14,22,228,45*75\r\n"
      "$BDGSV,2,2,06,201,90,000,20,202,00,180,10,,,,*00\r\n"
      "$GPGSA,A,2,01,12,,,,,,,,,,,3.1,2.2,2.3*00\r\n",
      false, true);
  ASSERT_EQ(v.Num_Satelites(), 6);
  EXPECT_EQ(v.Satelite(0).prn, 1);
  EXPECT_EQ(v.Satelite(0).elevation, 40);
  EXPECT_EQ(v.Satelite(0).azimuth, 83);
  EXPECT_EQ(v.Satelite(0).signal, 100);  // SNR 55 x 2, capped
  EXPECT_EQ(v.Satelite(1).signal, 0);    // empty SNR
  EXPECT_EQ(v.Satelite(4).prn, 201);     // another satellite system
  EXPECT_EQ(v.Satelite(0).used + v.Satelite(2).used, 2);
  EXPECT_EQ(v.Satelite(1).used + v.Satelite(3).used, 0);
  EXPECT_TRUE(v.hay_fix);
  EXPECT_FALSE(v.fix_3d);
  EXPECT_FALSE(v.modo_manual);
  EXPECT_DOUBLE_EQ(v.pdop, 3.1);
  EXPECT_DOUBLE_EQ(v.vdop, 2.3);

  // A GSA of fewer than 18 fields leaves the fix flag, the DOPs and the use alone.
  v.Lee_NMEA("$GPGSV,1,1,01,01,40,083,30\r\n$GPGSA,M,3,01,,,\r\n", true, true);
  ASSERT_EQ(v.Num_Satelites(), 1);
  EXPECT_TRUE(v.hay_fix);
  EXPECT_EQ(v.Satelite(0).used, 0);
  EXPECT_EQ(v.pdop, 3.1);
}

TEST(VistaSatelites, SentenciaPropia) {
  TVistaSatelites v;
  v.Lee_NMEA("$GPGSV,1,1,01,09,40,083,30\r\n$QJXSIRFGSV,,2,5,45.0,120.0,77,1,0,10,10,50,0\r\n", false, true);
  ASSERT_EQ(v.Num_Satelites(), 1);  // PRN 0 skipped; the GSV is not read
  EXPECT_EQ(v.Satelite(0).prn, 5);
  EXPECT_EQ(v.Satelite(0).signal, 77);
  EXPECT_EQ(v.Satelite(0).used, 1);
  // Four announced, fewer than 23 fields: none.
  v.Lee_NMEA("$QJXSIRFGSV,,4,5,45.0,120.0,77,1,6,10,10,50,0,7,1,1,1,1,8,1,1,1", false, true);
  EXPECT_EQ(v.Num_Satelites(), 0);
  for (const char* t : {"$QJXSIRFGSV", "$QJXSIRFGSV,,", "$QJXSIRFGSV,,-3", "$QJXSIRFGSV,,99999999", "", "$GPGSV",
                        "$GPGSA,,,,,,,,,,,,,,,,,,,,,", "$$$GSV$"})
    v.Lee_NMEA(t, false, false);
  v.Lee_NMEA(nullptr, false, false);
  EXPECT_EQ(v.Num_Satelites(), 0);
}

TEST(LoteDatosGPSActual, Operaciones) {
  LoteDatosGPSActual lote;
  ASSERT_EQ(lote.Count(), 1);
  EXPECT_EQ(lote.Actual().status, kEstadoConectando);
  auto* r = new TDatosGPSActual();
  r->satellites = 7;
  lote.Anyade(r);
  lote.Anyade(new TDatosGPSActual());
  EXPECT_EQ(lote.Count(), 3);
  lote.Borra(2);
  EXPECT_EQ(lote.Actual().satellites, 7);
  lote.Anyade(new TDatosGPSActual());
  lote.Deja_Primero();
  EXPECT_EQ(lote.Count(), 1);
  EXPECT_EQ(lote.Actual().satellites, -1);
  lote.Vacia();
  EXPECT_EQ(lote.Count(), 0);
  EXPECT_THROW(lote.Actual(), TXErrorVectoresQM);
}

TEST(DatosGPSActual, PuntoDeTrack) {
  TDatosGPSActual f;
  f.position.lat = 40.5;
  f.position.lon = -3.25;
  f.position.altitud = 650;
  f.time = TTemps(2024, 7, 1, 10, 11, 12);
  f.satellites = 8;
  f.speed = 12.5;
  TPuntVol p;
  p.Pon_Rumbo(45);
  p.vario = 1.5f;
  f.Copia_a_PuntVol(p);
  EXPECT_EQ(p.posicion.lat, 40.5);
  EXPECT_EQ(p.Tiempo(), f.time);
  EXPECT_EQ(p.satelites, 8);
  EXPECT_EQ(p.Velocidad().value_or(0.0f), 12.5f);
  EXPECT_EQ(p.Altitud_GPS().value_or(kAltitudSinDato), 650);
  EXPECT_FALSE(p.Altitud_Baro().has_value());  // no barometric data
  EXPECT_EQ(p.Rumbo().value_or(-1.0f), 45);               // course not known: the point's stays
  EXPECT_EQ(p.vario, 1.5f);
  f.course = M_PI;
  f.baro_altitude = 640;
  f.baro_altitude_ok = 1;
  f.vario = -2;
  f.vario_ok = 1;
  f.air_temperature = 290;
  f.air_temperature_ok = 1;
  f.Copia_a_PuntVol(p);
  EXPECT_FLOAT_EQ(p.Rumbo().value_or(-1.0f), 180);
  EXPECT_EQ(p.Altitud_Baro().value_or(kAltitudSinDato), 640);
  EXPECT_EQ(p.vario, -2);
  EXPECT_EQ(p.Temperatura(), 290);
}

TEST(DatosGPSActual, CopiaCompleta) {
  TDatosGPSActual a;
  a.mobile_name = "X";
  a.gsv_text = "$GPGSV";
  a.depth = 3;
  a.depth_ok = 1;
  a.value13 = 4;
  TDatosGPSActual b;
  b.Copia(a);
  a.mobile_name = "Y";
  EXPECT_STREQ(b.mobile_name.Text(), "X");
  EXPECT_STREQ(b.gsv_text.Text(), "$GPGSV");
  EXPECT_EQ(b.depth_ok, 1);
  EXPECT_EQ(b.value13, 4);
}

}  // namespace
