// The standard sentence readers into the current fix, and the dispatcher.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "devices/lector_nmea.h"
#include "devices/lectores_nmea.h"
#include "platform/clock.h"
#include "raster/geoide.h"
#include "services/config.h"
#include "services/config_puertos.h"

namespace {

constexpr double kNudo = 1852.0 / 3600.0;
constexpr double kRad = M_PI / 180.0;

TSentenciaNMEA& Lee(TSentenciaNMEA& s, const char* texto) {
  TErrorPr e;
  EXPECT_TRUE(s.Lee(texto, e)) << texto;
  return s;
}

class Lectores : public ::testing::Test {
 protected:
  platform::ManualClock reloj{platform::UtcMillisFromCivil({2024, 7, 1, 12, 0, 0, 0})};
  platform::ScopedClock instalado{reloj};
  TConfigPuerto config;
  TDatosGPSActual fix;
  TSentenciaNMEA s;
};

TEST_F(Lectores, RegistroNuevo) {
  EXPECT_FALSE(fix.speed);
  EXPECT_FALSE(fix.course);
  EXPECT_FALSE(fix.true_heading);
  EXPECT_EQ(fix.satellites, -1);
  EXPECT_EQ(fix.status, kEstadoConectando);
  EXPECT_EQ(fix.fix_valid, 0);
  EXPECT_EQ(fix.time_valid, 1);
  EXPECT_FALSE(fix.altitude);
  EXPECT_FALSE(fix.baro_altitude);
  EXPECT_TRUE(fix.time.IsUnset());
}

TEST_F(Lectores, GGA) {
  config.opcion = false;
  ASSERT_NE(Lee_GGA(Lee(s, "$GPGGA,093802,5213.1439,N,02100.6511,E,2,10,0.9,137.2,M,36.2,M,,*43"), fix, config), 0u);
  EXPECT_EQ(fix.fix_valid, 1);
  EXPECT_EQ(fix.differential, 1);
  EXPECT_EQ(fix.satellites, 10);
  EXPECT_DOUBLE_EQ(fix.hdop, 0.9);
  EXPECT_NEAR(fix.position.lat, 52.219065, 1e-9);
  EXPECT_NEAR(fix.position.lon, 21.010851667, 1e-9);
  EXPECT_FLOAT_EQ(fix.altitude.value_or(-1), 137.2f);
  // No date in GGA: the record's date (today when it had none), the sentence's time.
  EXPECT_EQ(fix.time.year, 2024);
  EXPECT_EQ(fix.time.hour, 9);
  EXPECT_STREQ(fix.sentence_text.Text(), "GPGGA,093802,5213.1439,N,02100.6511,E,2,10,0.9,137.2,M,36.2,M,,*43");

  // Altitude offset of the device and geoid correction by the sent separation.
  config.opcion = true;
  config.valor_protocolo = 5;
  Lee_GGA(Lee(s, "$GPGGA,093802,5213.1439,N,02100.6511,E,1,10,0.9,137.2,M,36.2,M,,"), fix, config);
  EXPECT_NEAR(fix.altitude.value_or(-1), 137.2 + 5 - 36.2, 1e-4);
  // Without a separation the built-in grid gives it.
  config.valor_protocolo = 0;
  Lee_GGA(Lee(s, "$GPGGA,093802,5213.1439,N,02100.6511,E,1,10,0.9,137.2,M,,M,,"), fix, config);
  EXPECT_NEAR(fix.altitude.value_or(-1), 137.2 - Altura_Geoide(fix.position), 1e-4);
  // A sentence that stops after the altitude unit (11 fields): the separation field
  // is not there, so it reads as missing, never past the sentence.
  Lee_GGA(Lee(s, "$GPGGA,093802,5213.1439,N,02100.6511,E,1,10,0.9,137.2,M"), fix, config);
  EXPECT_NEAR(fix.altitude.value_or(-1), 137.2 - Altura_Geoide(fix.position), 1e-4);
  // Feet, both altitude and separation.
  config.opcion = true;
  Lee_GGA(Lee(s, "$GPGGA,093802,5213.1439,N,02100.6511,E,1,10,0.9,1000,f,100,f,,"), fix, config);
  EXPECT_NEAR(fix.altitude.value_or(-1), 900 * 0.3048, 1e-3);
  // Altitude exactly 0 is not known.
  Lee_GGA(Lee(s, "$GPGGA,093802,5213.1439,N,02100.6511,E,1,10,0.9,0.0,M,36.2,M,,"), fix, config);
  EXPECT_FALSE(fix.altitude);
}

TEST_F(Lectores, GGASinFixYMalformada) {
  TDatosGPSActual antes = fix;
  EXPECT_NE(Lee_GGA(Lee(s, "$GPGGA,,,,,,0,00,,,M,,M,,*66"), fix, config), 0u);
  EXPECT_EQ(fix.fix_valid, 0);
  EXPECT_EQ(fix.satellites, 0);
  // Quality given but no position: not a fix.
  EXPECT_NE(Lee_GGA(Lee(s, "$GPGGA,093802,,,,,1,04,,,M"), fix, config), 0u);
  EXPECT_EQ(fix.fix_valid, 0);
  // An empty quality is no fix.
  EXPECT_NE(Lee_GGA(Lee(s, "$GPGGA,093802,5213.1439,N,02100.6511,E,,10,0.9,137.2,M,36.2,M,,"), fix, config), 0u);
  EXPECT_EQ(fix.fix_valid, 0);
}

// A position sentence whose coordinates are refused leaves the whole fix as it was:
// its validity, position, time, speed and sentence text.
TEST_F(Lectores, CoordenadasRechazadasNoTocanNada) {
  ASSERT_NE(Lee_RMC(Lee(s, "$GPRMC,093802,A,5213.1439,N,02100.6511,E,012.5,226.0,160305,,*00"), fix, config), 0u);
  ASSERT_NE(Lee_GGA(Lee(s, "$GPGGA,093802,5213.1439,N,02100.6511,E,1,10,0.9,137.2,M,36.2,M,,"), fix, config), 0u);
  const TDatosGPSActual antes = fix;
  struct Caso {
    MascaraFix (*lector)(const TSentenciaNMEA&, TDatosGPSActual&, const TConfigPuerto&);
    const char* texto;
  } casos[] = {
      {Lee_GGA, "$GPGGA,101010,52x3.1439,N,02100.6511,E,1,10,0.9,137.2,M"},
      {Lee_GGA, "$GPGGA,101010,5213.1439,N,02160.0000,E,1,10,0.9,137.2,M"},  // 60 minutes
      {Lee_GGA, "$GPGGA,101010,9113.1439,N,02100.6511,E,1,10,0.9,137.2,M"},  // beyond the pole
      {Lee_RMC, "$GPRMC,101010,A,5213.1439,N,021OO.6511,E,0.0,0.0,170305"},
      {Lee_GLL, "$GPGLL,5213.1439,N,-2100.6511,E,101010,A"},
      {Lee_GGAM, "$GPGGAM,101010,3330.0x0,S,15115.000,E,1,5,0,812.0,M,0,M,0,0,36.0,90.0,X"},
      {Lee_WPL_Movil, "$GPWPL,4807.0.38,N,01131.000,E,EA4XYZ"},
  };
  Config().Use_Checksum_NMEA.Set(false);
  for (const Caso& c : casos) {
    fix = antes;
    EXPECT_EQ(c.lector(Lee(s, c.texto), fix, config), 0u) << c.texto;
    EXPECT_EQ(fix.fix_valid, 1) << c.texto;
    EXPECT_EQ(fix.position.lat, antes.position.lat) << c.texto;
    EXPECT_EQ(fix.position.lon, antes.position.lon) << c.texto;
    EXPECT_TRUE(fix.time == antes.time) << c.texto;
    EXPECT_EQ(fix.speed, antes.speed) << c.texto;
    EXPECT_EQ(fix.altitude, antes.altitude) << c.texto;
    EXPECT_STREQ(fix.sentence_text.Text(), antes.sentence_text.Text()) << c.texto;
    EXPECT_TRUE(fix.mobile_name.IsEmpty()) << c.texto;
  }
  Config().Use_Checksum_NMEA.Set(true);
}

// Each reader answers what it changed; what a sentence does not carry stays, so the
// GGA's altitude survives the RMC of the same cycle and the RMC's speed the GGA.
TEST_F(Lectores, MascarasYMezcla) {
  config.opcion = false;
  const MascaraFix gga =
      Lee_GGA(Lee(s, "$GPGGA,093802,5213.1439,N,02100.6511,E,1,10,0.9,137.2,M,36.2,M,,"), fix, config);
  EXPECT_EQ(gga, kCambioTiempo | kCambioEstado | kCambioPosicion | kCambioAltitud | kCambioSatelites |
                     kCambioSentencia);
  const MascaraFix rmc =
      Lee_RMC(Lee(s, "$GPRMC,093802,A,5213.1439,N,02100.6511,E,012.5,226.0,160305,,"), fix, config);
  EXPECT_EQ(rmc, kCambioTiempo | kCambioFecha | kCambioEstado | kCambioPosicion | kCambioVelocidad | kCambioRumbo |
                     kCambioSentencia);
  ASSERT_TRUE(fix.altitude);
  EXPECT_FLOAT_EQ(*fix.altitude, 137.2f);
  EXPECT_EQ(fix.satellites, 10);
  EXPECT_EQ(fix.time.year, 2005);
  Lee_GGA(Lee(s, "$GPGGA,093803,5213.1439,N,02100.6511,E,1,09,0.9,138.0,M,36.2,M,,"), fix, config);
  EXPECT_NEAR(fix.speed.value_or(-1), 12.5 * kNudo, 1e-12);
  EXPECT_EQ(fix.time.day, 16);  // the RMC's date stays
  EXPECT_EQ(fix.time.year, 2005);
  // A GGA with no time field keeps the time; a no-fix GGA keeps the last position.
  const TTempsUTC hora = fix.time;
  const MascaraFix sin_fix = Lee_GGA(Lee(s, "$GPGGA,,,,,,0,00,,,M,,M,,"), fix, config);
  EXPECT_EQ(sin_fix & (kCambioTiempo | kCambioPosicion | kCambioAltitud), 0u);
  EXPECT_TRUE(fix.time == hora);
  EXPECT_EQ(fix.fix_valid, 0);
  EXPECT_NEAR(fix.position.lat, 52.219065, 1e-9);
  EXPECT_EQ(Lee_VTG(Lee(s, "$GPVTG,226,T,222,M,004.0,N,0007.4,K,D*12"), fix), kCambioVelocidad | kCambioRumbo);
  EXPECT_EQ(Lee_HDT(Lee(s, "$HEHDT,274.07,T"), fix), kCambioRumboVerdadero);
  const TTipoSentencia* gsv = Busca_Tipo_Sentencia(Lee(s, "$GPGSV,1,1,01,05,40,083,55"));
  ASSERT_NE(gsv, nullptr);
  EXPECT_EQ(gsv->lee(s, fix, TContextoSentencia{config, "GGA", false, true}), kCambioTextoSatelites);
}

TEST_F(Lectores, RMCyGLL) {
  ASSERT_NE(Lee_RMC(Lee(s, "$GPRMC,093802.5,A,5213.1439,N,02100.6511,W,012.5,226.0,160305,004.2,E,D*21"), fix, config), 0u);
  EXPECT_EQ(fix.fix_valid, 1);
  EXPECT_NEAR(fix.position.lon, -21.010851667, 1e-9);
  EXPECT_NEAR(fix.speed.value_or(-1), 12.5 * kNudo, 1e-12);
  EXPECT_NEAR(fix.course.value_or(-1), 226 * kRad, 1e-12);
  EXPECT_EQ(fix.time.year, 2005);
  EXPECT_EQ(fix.time.day, 16);
  EXPECT_FLOAT_EQ(fix.time.seconds, 2.5f);
  EXPECT_FALSE(fix.altitude);
  // Status V, empty speed and course: no fix, speed and course not known.
  Lee_RMC(Lee(s, "$GPRMC,,V,,,,,,,260810,1.0,E,N*34"), fix, config);
  EXPECT_EQ(fix.fix_valid, 0);
  EXPECT_FALSE(fix.speed);
  EXPECT_FALSE(fix.course);

  ASSERT_NE(Lee_GLL(Lee(s, "$GPGLL,5213.1439,S,02100.6511,E,093803,A,D*48"), fix, config), 0u);
  EXPECT_EQ(fix.fix_valid, 1);
  EXPECT_EQ(fix.time_valid, 1);
  EXPECT_NEAR(fix.position.lat, -52.219065, 1e-9);
  EXPECT_EQ(fix.time.year, 2024);  // today: GLL has no date
  EXPECT_EQ(fix.time.minute, 38);
  EXPECT_FLOAT_EQ(fix.time.seconds, 3.0f);
  // No time, void status.
  Lee_GLL(Lee(s, "$GPGLL,,,,,,V,N*64"), fix, config);
  EXPECT_EQ(fix.fix_valid, 0);
  EXPECT_EQ(fix.time_valid, 0);
  // The oldest layout, no time and no status: the fix keeps its state.
  fix.fix_valid = 1;
  EXPECT_NE(Lee_GLL(Lee(s, "$GPGLL,4916.45,N,12311.12,W"), fix, config), 0u);
  EXPECT_EQ(fix.fix_valid, 1);
  EXPECT_NEAR(fix.position.lat, 49.274166667, 1e-9);
}

// The program's own extended GGA: what one program writes the other reads, speed in
// km/h both ways.
TEST_F(Lectores, GGAMidaYVuelta) {
  TDatosGPSActual enviado;
  enviado.position.lat = -33.5;
  enviado.position.lon = 151.25;
  enviado.altitude = 812;
  enviado.time = TTemps(2024, 7, 1, 10, 11, 12);
  enviado.speed = 10;           // m/s
  enviado.course = M_PI / 2;    // east
  enviado.mobile_name = "EC-ABC,*$";
  TSentenciaNMEA g;
  g.Genera_GGA("GGAM", enviado);
  DString texto;
  g.Genera(texto);
  EXPECT_STREQ(texto.Text(), "$GPGGAM,101112,3330.000000,S,15115.000000,E,1,5,0,812.0,M,0,M,0,0,36.0,90.0,EC-ABC*57\r\n");
  ASSERT_NE(Lee_GGAM(Lee(s, texto.Text()), fix, config), 0u);
  EXPECT_EQ(fix.status, kEstadoRecibiendo);
  EXPECT_EQ(fix.fix_valid, 1);
  EXPECT_NEAR(fix.position.lat, -33.5, 1e-9);
  EXPECT_NEAR(fix.position.lon, 151.25, 1e-9);
  EXPECT_FLOAT_EQ(fix.altitude.value_or(-1), 812);
  EXPECT_NEAR(fix.speed.value_or(-1), 10, 1e-9);
  EXPECT_NEAR(fix.course.value_or(-1), M_PI / 2, 1e-9);
  EXPECT_STREQ(fix.mobile_name.Text(), "EC-ABC");
  EXPECT_EQ(fix.time.hour, 10);
  // Unknown speed and course travel as "-1".
  enviado.speed.reset();
  enviado.course.reset();
  g.Genera_GGA("GGAM", enviado);
  g.Genera(texto);
  EXPECT_NE(std::string(texto.Text()).find(",-1,-1,"), std::string::npos) << texto.Text();
  Lee_GGAM(Lee(s, texto.Text()), fix, config);
  EXPECT_FALSE(fix.speed);
  EXPECT_FALSE(fix.course);
  // Without its checksum it is refused while checksums are required.
  EXPECT_EQ(Lee_GGAM(Lee(s, "$GPGGAM,101112,3330.000,S,15115.000,E,1,5,0,812.0,M,0,M,0,0,36.0,90.0,X"), fix, config), 0u);
  // The plain GGA of the same fix.
  g.Genera_GGA("GGA", enviado);
  g.Genera(texto);
  EXPECT_STREQ(texto.Text(), "$GPGGA,101112,3330.000000,S,15115.000000,E,1,5,0,812.0,M,0,M,0,0*51\r\n");
  // Fixes within one second keep their hundredths, so a reader tells them apart.
  enviado.time.seconds = 12.4f;
  g.Genera_GGA("GGA", enviado);
  g.Genera(texto);
  EXPECT_EQ(std::string(texto.Text()).substr(0, 17), "$GPGGA,101112.40,");
  ASSERT_NE(Lee_GGA(Lee(s, texto.Text()), fix, config), 0u);
  EXPECT_NEAR(fix.time.seconds, 12.4, 1e-3);
  // A recorded position goes and comes back to the millimetre (three decimals of
  // minutes would move it by up to a metre).
  enviado.position.lat = 46.12345678;
  enviado.position.lon = -7.98765432;
  g.Genera_GGA("GGA", enviado);
  g.Genera(texto);
  ASSERT_NE(Lee_GGA(Lee(s, texto.Text()), fix, config), 0u);
  EXPECT_NEAR(fix.position.lat, 46.12345678, 2e-8) << texto.Text();
  EXPECT_NEAR(fix.position.lon, -7.98765432, 2e-8) << texto.Text();
}

TEST_F(Lectores, SensoresMarinos) {
  ASSERT_NE(Lee_VTG(Lee(s, "$GPVTG,226,T,222,M,004.0,N,0007.4,K,D*12"), fix), 0u);
  EXPECT_NEAR(fix.course.value_or(-1), 226 * kRad, 1e-12);
  EXPECT_NEAR(fix.speed.value_or(-1), 4 * kNudo, 1e-12);
  ASSERT_NE(Lee_VWR(Lee(s, "$IIVWR,30.0,L,12.0,N,6.2,M,22.2,K"), fix), 0u);
  EXPECT_NEAR(fix.relative_wind_angle, 2 * M_PI - 30 * kRad, 1e-12);
  EXPECT_NEAR(fix.relative_wind_speed, 12 * kNudo, 1e-12);
  EXPECT_EQ(fix.relative_wind_ok, 1);
  ASSERT_NE(Lee_VWT(Lee(s, "$IIVWT,45.5,R,10.0,N,5.1,M,18.5,K"), fix), 0u);
  EXPECT_NEAR(fix.wind_direction, 45.5 * kRad, 1e-12);
  EXPECT_EQ(fix.wind_ok, 1);
  ASSERT_NE(Lee_MTW(Lee(s, "$INMTW,17.9,C*1B"), fix), 0u);
  EXPECT_NEAR(fix.water_temperature, 291.05, 1e-9);
  ASSERT_NE(Lee_VHW(Lee(s, "$IIVHW,,T,,M,5.5,N,10.2,K"), fix), 0u);
  EXPECT_NEAR(fix.water_speed, 5.5 * kNudo, 1e-12);
  double prof = 0;
  ASSERT_NE(Lee_DBT(Lee(s, "$SDDBT,7.7,f,2.3,M,1.3,F"), fix, prof), 0u);
  EXPECT_NEAR(prof, 7.7 * 0.3048, 1e-12);
  EXPECT_EQ(fix.depth_ok, 1);
  EXPECT_EQ(Lee_DBT(Lee(s, "$SDDBT,,f,,M,,F"), fix, prof), 0u);
  ASSERT_NE(Lee_HDT(Lee(s, "$HEHDT,274.07,T"), fix), 0u);
  EXPECT_NEAR(fix.true_heading.value_or(-1), 274.07 * kRad, 1e-12);
}

// A sentence with fewer fields than its row of the table asks is read by no one:
// the fix stays as it was and nothing is handed over.
TEST_F(Lectores, UnaSentenciaCortaNoCambiaNada) {
  config.opcion = false;
  for (const char* direccion : {"GPGGA", "GPRMC", "GPGLL", "GPVTG", "GPGGAM", "GPWPL", "D", "d", "VABD", "GPGSV", "GPGSA",
                                "IIVWR", "IIVWT", "INMTW", "IIVHW", "SDDBT", "HEHDT"}) {
    SCOPED_TRACE(direccion);
    TSentenciaNMEA fila;
    const TTipoSentencia* tipo = Busca_Tipo_Sentencia(Lee(fila, (std::string("$") + direccion + ",1").c_str()));
    ASSERT_NE(tipo, nullptr);
    // Every field "1": each reader would take it (positions aside, refused anyway).
    std::string cuerpo = direccion;
    for (int i = 1; i < tipo->min_campos - 1; ++i) cuerpo += ",1";
    unsigned x = 0;
    for (char c : cuerpo) x ^= static_cast<unsigned char>(c);
    char cs[8];
    std::snprintf(cs, sizeof cs, "*%02X", x);
    TLectorNMEA lector;
    lector.registra = false;
    lector.modo_kenwood = true;
    TDatosGPSActual f;
    EXPECT_EQ(lector.Toma_Linea(("$" + cuerpo + cs).c_str(), f, config, {}), 0);
    EXPECT_FALSE(lector.Cierra_Ciclo());
    EXPECT_EQ(f.vario_ok + f.wind_ok + f.relative_wind_ok + f.water_speed_ok + f.water_temperature_ok + f.depth_ok, 0);
    EXPECT_TRUE(f.gsv_text.IsEmpty() && f.gsa_text.IsEmpty() && f.mobile_name.IsEmpty());
    EXPECT_FALSE(f.speed || f.course || f.true_heading || f.altitude);
    EXPECT_TRUE(f.time.IsUnset());
  }
}

TEST_F(Lectores, Instrumentos) {
  ASSERT_NE(Lee_d(Lee(s, "$d,-15"), fix), 0u);
  EXPECT_NEAR(fix.vario, -1.5, 1e-12);
  // An empty field is not read: the last value stands.
  EXPECT_EQ(Lee_d(Lee(s, "$d,"), fix), 0u);
  EXPECT_NEAR(fix.vario, -1.5, 1e-12);

  ASSERT_NE(Lee_D(Lee(s, "$D,12,101325,3,4,21.5,6,36,8,18,270,,72"), fix), 0u);
  EXPECT_NEAR(fix.vario, 1.2, 1e-12);
  EXPECT_NEAR(fix.baro_altitude.value_or(-1), Altitud_Barometrica(1013.25), 1e-12);
  EXPECT_NEAR(fix.air_temperature, 294.65, 1e-9);
  EXPECT_NEAR(fix.value7, 10, 1e-12);
  EXPECT_NEAR(fix.wind_speed, 5, 1e-12);
  EXPECT_EQ(fix.wind_direction, 270);
  EXPECT_NEAR(fix.value12, 20, 1e-12);
  EXPECT_TRUE(fix.vario_ok && fix.baro_altitude && fix.value4_ok && fix.air_temperature_ok && fix.wind_ok &&
              fix.value12_ok);

  ASSERT_NE(Lee_VABD(Lee(s, "$VABD,1250,,1230,,2.5,,,,9,,18,,13,14"), fix), 0u);
  EXPECT_FLOAT_EQ(fix.altitude.value_or(-1), 1250);
  EXPECT_EQ(fix.baro_altitude, 1230.0);
  EXPECT_EQ(fix.vario, 2.5);
  EXPECT_EQ(fix.value4, 9);
  EXPECT_NEAR(fix.air_temperature, 291.15, 1e-9);
  EXPECT_EQ(fix.value13, 13);
  EXPECT_EQ(fix.value13_ok, 0);
}

TEST(AltitudBarometrica, Atmosfera) {
  EXPECT_NEAR(Altitud_Barometrica(1013.25), -1, 1.5);
  EXPECT_NEAR(Altitud_Barometrica(900), 988, 1.5);
  EXPECT_NEAR(Altitud_Barometrica(500), 5573, 1.5);
  EXPECT_EQ(Altitud_Barometrica(260), 9999);
  EXPECT_EQ(Altitud_Barometrica(100), 9999);
  for (double p = 200; p < 2000; p += 7) EXPECT_GE(Altitud_Barometrica(p), -300) << p;
  EXPECT_EQ(Altitud_Barometrica(NAN), 9999);
}

// The sentence table through the one entry: a GSV series and a GSA series kept
// together, damaged sentences refused, the setting naming the one position sentence.
TEST_F(Lectores, TablaDeSentencias) {
  TLectorNMEA lector;
  lector.registra = false;
  const auto toma = [&](const char* texto) { return lector.Toma_Linea(texto, fix, config, {}) >= 0 && lector.Tipo()[0] != '\0'; };
  EXPECT_TRUE(toma("$GPRMC,093802,A,5213.1439,N,02100.6511,E,000.0,226.0,160305,004.2,E,D*15"));
  // A series of GSV, then any other sentence, then a new series replaces it.
  toma("$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75");
  toma("$GLGSV,1,1,02,65,40,083,46,66,17,308,41*61");
  EXPECT_STREQ(fix.gsv_text.Text(),
               "$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75$GLGSV,1,1,02,65,40,083,46,66,17,308,41*61");
  toma("$GPVTG,226,T,222,M,004.0,N,0007.4,K,D*15");
  toma("$GPGSV,1,1,01,07,40,083,46*42");
  EXPECT_STREQ(fix.gsv_text.Text(), "$GPGSV,1,1,01,07,40,083,46*42");
  toma("$GNGSA,A,3,01,02,,,,,,,,,,,1.6,0.9,1.3*23");
  toma("$GNGSA,A,3,65,66,,,,,,,,,,,1.6,0.9,1.3*23");
  EXPECT_STREQ(fix.gsa_text.Text(), "$GNGSA,A,3,01,02,,,,,,,,,,,1.6,0.9,1.3*23$GNGSA,A,3,65,66,,,,,,,,,,,1.6,0.9,1.3*23");
  // A receiver that sends nothing but GSV never grows the text without end.
  for (int i = 0; i < 1000; ++i) toma("$GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45*75");
  EXPECT_LE(fix.gsv_text.Length(), 8192);

  // A damaged sentence (its checksum does not match) changes nothing, nor one too
  // short for its reader.
  const TDatosGPSActual antes = fix;
  EXPECT_FALSE(toma("$GPGGA,093802,5213.1439,N,02100.6511,E,2,10,0.9,137.2,M,36.2,M,,*44"));
  EXPECT_FALSE(toma("$GPGSV,1,1,01,07,40,083,46*00"));
  lector.Toma_Linea("$GPGGA,093803,5213.1439,N*11", fix, config, {});
  EXPECT_EQ(fix.position.lat, antes.position.lat);
  EXPECT_STREQ(fix.gsv_text.Text(), antes.gsv_text.Text());

  // The setting may name the one position sentence to use.
  Config().Comanda_NMEA_MovingMap.Set("RMC");
  EXPECT_TRUE(toma("$GPGGA,093802,4130.5000,N,00210.2500,E,1,10,0.9,137.2,M,36.2,M,,*4D"));
  EXPECT_NEAR(fix.position.lat, 52.219065, 1e-9);
  Config().Comanda_NMEA_MovingMap.Set("");
  EXPECT_TRUE(toma("$GPGGA,093802,4130.5000,N,00210.2500,E,1,10,0.9,137.2,M,36.2,M,,*4D"));
  EXPECT_NEAR(fix.position.lat, 41.508333, 1e-6);
}

TEST_F(Lectores, WPLDeOtraEstacion) {
  ASSERT_NE(Lee_WPL_Movil(Lee(s, "$GPWPL,4807.038,N,01131.000,E,EA4XYZ"), fix, config), 0u);
  EXPECT_STREQ(fix.mobile_name.Text(), "EA4XYZ");
  EXPECT_EQ(fix.fix_valid, 1);
}

}  // namespace
