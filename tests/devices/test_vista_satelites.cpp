// Satellites from GSV/GSA texts and from the program's own satellite sentence; the
// batch of current fixes.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>

#include "core/fatal.h"
#include "devices/datos_gps_actual.h"
#include "devices/garmin_registros.h"
#include "devices/sirf.h"
#include "devices/vista_satelites.h"
#include "services/config.h"
#include "tests/geodesy/referencia.h"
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

// Numbers repeat across systems: a receiver of NMEA 4.10 and later says the system of
// each GSA in its last field, an older one by its talker; a Galileo GSA listing 05
// never marks GPS satellite 5 used, and a multi-system "GN" GSA without the field
// marks by number alone.
TEST(VistaSatelites, GSAMarcaSoloSuSistema) {
  const char* kVista =
      "$GPGSV,1,1,03,05,40,083,40,07,20,120,35,10,10,300,30,1*60\r\n"
      "$GLGSV,1,1,01,05,30,200,33,1*00\r\n"
      "$GAGSV,1,1,02,05,50,010,42,07,60,220,41,7*00\r\n";
  struct Caso {
    const char* gsa;
    const char* usados;  // per satellite in view order: GPS 5, 7, 10; GLONASS 5; Galileo 5, 7
  } casos[] = {
      {"$GNGSA,A,3,05,07,,,,,,,,,,,1.5,0.8,1.2,3*00\r\n", "000011"},
      {"$GNGSA,A,3,07,10,,,,,,,,,,,1.5,0.8,1.2,1*00\r\n$GNGSA,A,3,05,,,,,,,,,,,,1.5,0.8,1.2,3*00\r\n", "011010"},
      {"$GNGSA,A,3,05,,,,,,,,,,,,1.5,0.8,1.2,2*00\r\n", "000100"},
      {"$GAGSA,A,3,05,,,,,,,,,,,,1.5,0.8,1.2*00\r\n", "000010"},  // talker alone
      {"$GPGSA,A,3,05,,,,,,,,,,,,1.5,0.8,1.2*00\r\n", "100000"},
      {"$GNGSA,A,3,05,,,,,,,,,,,,1.5,0.8,1.2*00\r\n", "100000"},  // no system: its range, GPS
  };
  for (const Caso& c : casos) {
    TVistaSatelites v;
    v.Lee_NMEA((std::string(kVista) + c.gsa).c_str(), false, true);
    ASSERT_EQ(v.Num_Satelites(), 6);
    std::string usados;
    for (int i = 0; i < v.Num_Satelites(); ++i) usados += v.Satelite(i).used ? '1' : '0';
    EXPECT_EQ(usados, c.usados) << c.gsa;
    EXPECT_TRUE(v.fix_3d) << c.gsa;
  }
  TVistaSatelites v;
  v.Lee_NMEA(kVista, false, true);
  EXPECT_EQ(v.Satelite(0).sistema, kSistemaGPS);
  EXPECT_EQ(v.Satelite(3).sistema, kSistemaGLONASS);
  EXPECT_EQ(v.Satelite(5).sistema, kSistemaGalileo);
}

// Two receivers' quirks. A BeiDou receiver numbers its satellites 1-37 in its GSV and
// 201-237 in its GSA; and a GSA may end with one more DOP where NMEA 4.10 puts the
// system id: only a whole number of the table is a system.
TEST(VistaSatelites, GSAConNumerosOSistemaDeOtraForma) {
  struct Caso {
    const char* vista;
    const char* gsa;
    const char* usados;  // per satellite in view order
  } casos[] = {
      // GPS 1; BeiDou 1 and 2.
      {"$GPGSV,1,1,01,01,40,083,40*00\r\n$BDGSV,1,1,02,01,30,200,33,02,50,010,42*00\r\n",
       "$BDGSA,A,3,201,202,,,,,,,,,,,1.5,0.8,1.2*00\r\n", "011"},
      {"$GPGSV,1,1,01,01,40,083,40*00\r\n$GBGSV,1,1,02,01,30,200,33,02,50,010,42*00\r\n",
       "$GNGSA,A,3,202,,,,,,,,,,,,1.5,0.8,1.2,4*00\r\n", "001"},
      {"$GPGSV,1,1,01,01,40,083,40*00\r\n$BDGSV,1,1,02,01,30,200,33,02,50,010,42*00\r\n",
       "$GNGSA,A,3,201,,,,,,,,,,,,1.5,0.8,1.2*00\r\n", "010"},  // no system: 201-237 are BeiDou's
      // GPS 5 and 7; Galileo 5.
      {"$GPGSV,1,1,02,05,40,083,40,07,20,120,35*00\r\n$GAGSV,1,1,01,05,50,010,42*00\r\n",
       "$GPGSA,A,3,05,07,,,,,,,,,,,1.5,0.8,1.2,3.2*00\r\n", "110"},  // the talker, not Galileo
      {"$GPGSV,1,1,02,05,40,083,40,07,20,120,35*00\r\n$GAGSV,1,1,01,05,50,010,42*00\r\n",
       "$GNGSA,A,3,07,,,,,,,,,,,,1.5,0.8,1.2,3.0*00\r\n", "010"},  // by number alone
      {"$GPGSV,1,1,02,05,40,083,40,07,20,120,35*00\r\n$GAGSV,1,1,01,05,50,010,42*00\r\n",
       "$GPGSA,A,3,05,,,,,,,,,,,,1.5,0.8,1.2,9*00\r\n", "100"},  // no system 9: the talker
  };
  for (const Caso& c : casos) {
    TVistaSatelites v;
    v.Lee_NMEA((std::string(c.vista) + c.gsa).c_str(), false, true);
    std::string usados;
    for (int i = 0; i < v.Num_Satelites(); ++i) usados += v.Satelite(i).used ? '1' : '0';
    EXPECT_EQ(usados, c.usados) << c.gsa;
    EXPECT_DOUBLE_EQ(v.vdop, 1.2) << c.gsa;
  }
}

TEST(VistaSatelites, SentenciaPropia) {
  TVistaSatelites v;
  v.Lee_NMEA("$GPGSV,1,1,01,09,40,083,30\r\n$QJXSIRFGSV,,2,5,45.0,120.0,38.5,1,0,10,10,50,0\r\n", false, true);
  ASSERT_EQ(v.Num_Satelites(), 1);  // PRN 0 skipped; the GSV is not read
  EXPECT_EQ(v.Satelite(0).prn, 5);
  EXPECT_EQ(v.Satelite(0).signal, 77);  // 38.5 dB-Hz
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

// The tracker message of a SiRF receiver: satellites 5 and 7 heard at `db_hz` each
// in their ten readings, both acquired.
std::string RastreoSirf(int db5, int db7) {
  std::string d(188, '\0');
  d[0] = 4;
  d[7] = 12;
  const int prn[2] = {5, 7}, db[2] = {db5, db7};
  for (int i = 0; i < 2; ++i) {
    const int e = 8 + 15 * i;
    d[e] = static_cast<char>(prn[i]);
    d[e + 1] = 100;  // azimuth 150
    d[e + 2] = 90;   // elevation 45
    d[e + 4] = 0x01;
    for (int k = 0; k < 10; ++k) d[e + 5 + k] = static_cast<char>(db[i]);
  }
  return d;
}

// Each source gives the view its signals in dB-Hz, as a GSV does: the same satellite
// heard as well draws the same bar, full from 50 dB-Hz.
TEST(VistaSatelites, UnaEscalaParaCadaFuente) {
  struct Fuente {
    const char* nombre;
    DString (*satelites)(int db5, int db7);
  } fuentes[] = {
      {"NMEA",
       [](int db5, int db7) {
         DString t;
         t.Format("$GPGSV,1,1,02,05,45,150,%02d,07,45,150,%02d*00\r\n$GPGSA,A,3,05,07,,,,,,,,,,,1.5,0.8,1.2*00\r\n",
                  db5, db7);
         return t;
       }},
      {"SiRF",
       [](int db5, int db7) {
         TDatosGPSActual fix;
         Sentencia_Satelites_Sirf(RastreoSirf(db5, db7), fix);
         return fix.gsv_text;
       }},
      {"Garmin",
       [](int db5, int db7) {
         // Satellite packet: per satellite its number, signal (hundredths of a dB-Hz),
         // elevation, azimuth and status (bit 2: used).
         BufferGarmin d(84, 0);
         for (int i = 0; i < 12; ++i) d[7 * i] = 255;
         const int prn[2] = {5, 7}, db[2] = {db5, db7};
         for (int i = 0; i < 2; ++i) {
           uint8_t* e = d.data() + 7 * i;
           e[0] = static_cast<uint8_t>(prn[i]);
           e[1] = static_cast<uint8_t>(db[i] * 100 & 0xFF);
           e[2] = static_cast<uint8_t>(db[i] * 100 >> 8);
           e[3] = 45;
           e[4] = 150;
           e[6] = 0x04;
         }
         TDatosGPSActual fix;
         Sentencia_Satelites_Garmin(d, fix);
         return fix.gsv_text;
       }},
  };
  const struct {
    int db5, db7;
    double barra5, barra7;
  } casos[] = {{40, 55, 80, 100}, {0, 50, 0, 100}, {23, 31, 46, 62}};
  for (const Fuente& f : fuentes) {
    for (const auto& c : casos) {
      TVistaSatelites v;
      v.Lee_NMEA(f.satelites(c.db5, c.db7).Text(), true, true);
      ASSERT_EQ(v.Num_Satelites(), 2) << f.nombre;
      EXPECT_EQ(v.Satelite(0).signal, c.barra5) << f.nombre << " " << c.db5;
      EXPECT_EQ(v.Satelite(1).signal, c.barra7) << f.nombre << " " << c.db7;
      EXPECT_EQ(v.Satelite(0).elevation, 45) << f.nombre;
      EXPECT_EQ(v.Satelite(0).azimuth, 150) << f.nombre;
      EXPECT_TRUE(v.Satelite(0).used && v.Satelite(1).used) << f.nombre;
    }
  }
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
  f.altitude = 650;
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
  EXPECT_EQ(p.Velocidad(), 12.5f);
  EXPECT_EQ(p.Altitud_GPS(), 650.0f);
  EXPECT_FALSE(p.Altitud_Baro().has_value());  // no barometric data
  EXPECT_EQ(p.Rumbo(), 45.0f);                 // course not known: the point's stays
  EXPECT_EQ(p.vario, 1.5f);
  f.course = M_PI;
  f.baro_altitude = 640;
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

// From fix to the saved line: a value the fix does not have is written as the file's
// "no altitude", whichever altitude the setting prefers.
TEST(DatosGPSActual, AltitudHastaLaLineaGuardada) {
  struct Caso {
    std::optional<float> gps;
    std::optional<double> baro;
    int modo;  // 0 barometric first, 1 GPS first
    const char* altura;
  };
  const Caso casos[] = {
      {{}, {}, 0, "-9999"},        {{}, {}, 1, "-9999"},        {650.0f, {}, 0, "650.0"},
      {650.0f, {}, 1, "650.0"},    {{}, 640.0, 0, "640.0"},     {{}, 640.0, 1, "640.0"},
      {650.0f, 640.0, 0, "640.0"}, {650.0f, 640.0, 1, "650.0"},
  };
  geotest::CargaDatums();  // the saved line writes the position through the datum list
  for (const Caso& c : casos) {
    Config().Altitude_Mode_Baro_GPS.Set(c.modo);
    TDatosGPSActual f;
    f.position.lat = 40.5;
    f.position.lon = -3.25;
    f.time = TTemps(2024, 7, 1, 10, 11, 12);
    f.altitude = c.gps;
    f.baro_altitude = c.baro;
    TPuntVol p;
    f.Copia_a_PuntVol(p);
    DString linea;
    p.Escribe_Texto(linea, 0);
    // "T  <position> <date> <time> s <altitude> ...": the altitude follows the
    // connection flag.
    std::istringstream campos(linea.Text());
    std::string campo, altura;
    while (campos >> campo && campo != "s") {
    }
    campos >> altura;
    EXPECT_EQ(altura, c.altura) << linea.Text() << " mode " << c.modo;
  }
  Config().Altitude_Mode_Baro_GPS.Set(0);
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
