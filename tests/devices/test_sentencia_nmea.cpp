// Parsing, checksums, coordinate and time texts and building of sentences.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "devices/sentencia_nmea.h"
#include "platform/clock.h"

namespace {

TEST(SentenciaNMEA, Lectura) {
  struct Caso {
    const char* texto;
    bool ok;
    int checksum_ok;
    const char* tipo;
    int campos;
    const char* error;
  };
  const Caso casos[] = {
      {"$GPGGA,093802,5213.1439,N,02100.6511,E,2,10,0.9,137.2,M,36.2,M,,*43\r\n", true, 1, "GGA", 15, ""},
      // Without a checksum: taken, not checked.
      {"$GPGGA,093802,5213.1439,N,02100.6511,E,2,10,0.9,137.2,M,36.2,M,,\r\n", true, 0, "GGA", 15, ""},
      // A wrong checksum is parsed; callers drop it.
      {"$GPGGA,093802,5213.1439,N,02100.6511,E,2,10,0.9,137.2,M,36.2,M,,*44\r\n", true, 0, "GGA", 15, ""},
      {"$GPGGA,093802*zz", true, 0, "GGA", 2, ""},
      {"noise before $GPGLL,,,,,,V,N*64", true, 1, "GLL", 8, ""},
      {"$GPGGAM,1*", false, 0, "", 0, "Error in NMEA message in checksum section"},
      {"$GPGGAM,1*4", false, 0, "", 0, "Error in NMEA message in checksum section"},
      {"$*43", false, 0, "", 0, "Error in NMEA message in checksum section"},
      {"GPGGA,093802", false, 0, "", 0, "Wrong NMEA message. ($ symbol not found)"},
      {"", false, 0, "", 0, "Wrong NMEA message. ($ symbol not found)"},
      // Address shorter than 4 characters: the type is the address.
      {"$D,12,,,,,,,,,,,,", true, 0, "D", 14, ""},
      {"$d,5", true, 0, "d", 2, ""},
      {"$PMGNWPL,1*", false, 0, "", 0, "Error in NMEA message in checksum section"},
      {"$PMGNST,01.75,3,T,816,11.1,-00496,00*43", true, 1, "GNST", 8, ""},
      {"$", true, 0, "", 1, ""},
  };
  for (const Caso& c : casos) {
    TSentenciaNMEA s;
    TErrorPr e;
    EXPECT_EQ(s.Lee(c.texto, e), c.ok) << c.texto;
    if (!c.ok) {
      EXPECT_STREQ(e.message.Text(), c.error) << c.texto;
      EXPECT_EQ(e.code, TErrorPr::kFailed);
      EXPECT_STREQ(e.detail.Text(), c.texto);
      continue;
    }
    EXPECT_EQ(s.checksum_ok, c.checksum_ok) << c.texto;
    EXPECT_STREQ(s.type.Text(), c.tipo) << c.texto;
    EXPECT_EQ(s.Num_Campos(), c.campos) << c.texto;
    // Beyond the last field: the empty text, never a read past the sentence.
    EXPECT_STREQ(s.Campo(s.Num_Campos()), "");
    EXPECT_STREQ(s.Campo(-1), "");
  }
}

// The same object reads one line after another.
TEST(SentenciaNMEA, ReutilizadaNoArrastraNada) {
  TSentenciaNMEA s;
  TErrorPr e;
  ASSERT_TRUE(s.Lee("$GPRMC,093802,A,5213.1439,N,02100.6511,E,000.0,226.0,160305,004.2,E,D*15\r\n", e));
  EXPECT_EQ(s.checksum_ok, 1);
  EXPECT_STREQ(s.body.Text(), "GPRMC,093802,A,5213.1439,N,02100.6511,E,000.0,226.0,160305,004.2,E,D");
  EXPECT_STREQ(s.raw_text.Text(), "GPRMC,093802,A,5213.1439,N,02100.6511,E,000.0,226.0,160305,004.2,E,D*15\r\n");
  EXPECT_STREQ(s.checksum_text.Text(), "15");
  ASSERT_TRUE(s.Lee("$GPVTG,226,T", e));
  EXPECT_EQ(s.checksum_ok, 0);
  EXPECT_EQ(s.Num_Campos(), 3);
  EXPECT_STREQ(s.Campo(4), "");
  EXPECT_FALSE(s.Lee("no dollar", e));
  EXPECT_EQ(s.Num_Campos(), 0);
}

TEST(SentenciaNMEA, Coordenadas) {
  struct Caso {
    const char* texto;
    const char* hemisferio;
    bool ok;
    double grados;
  };
  const Caso casos[] = {
      {"4807.038", "N", true, 48 + 7.038 / 60},
      {"01131.000", "W", true, -(11 + 31.0 / 60)},
      {"4134.49821229", "S", true, -(41 + 34.49821229 / 60)},
      {"0000.0000", "E", true, 0.0},
      {"00000.", "E", true, 0.0},
      {"4860.000", "N", false, 0},   // 60 minutes
      {"48a7.038", "N", false, 0},
      {"4807.03x", "N", false, 0},
      {"4807", "N", false, 0},
      {".5", "N", false, 0},
      {"", "N", false, 0},
      {"99999999999.0", "N", false, 0},
  };
  for (const Caso& c : casos) {
    double g = 12345;
    EXPECT_EQ(Lee_Grados_Minutos(c.texto, c.hemisferio, g), c.ok) << c.texto;
    EXPECT_NEAR(g, c.ok ? c.grados : 12345, 1e-12) << c.texto;
  }
  EXPECT_NEAR(48 + 7.038 / 60, 48.1173, 1e-12);

  struct Texto {
    double grados;
    bool lon;
    const char* texto;
  };
  const Texto textos[] = {
      {48.1173, false, "4807.038"},
      {-11.516667, true, "01131.000"},
      {12.99999999, false, "1300.000"},  // 59.9999994 minutes round to 60.000
      {5.0000083, true, "00500.000"},    // 0.0004998 minutes
      {5.0000084, true, "00500.001"},    // half a thousandth rounds up
      {0, false, "0000.000"},
      {179.999999, true, "18000.000"},
  };
  for (const Texto& t : textos) {
    DString s;
    Texto_Grados_Minutos(t.grados, t.lon, s);
    EXPECT_STREQ(s.Text(), t.texto) << t.grados;
  }
}

TEST(SentenciaNMEA, HoraYFecha) {
  TTemps t(2001, 2, 3, 4, 5, 6);
  EXPECT_TRUE(Lee_Hora_Fecha("093802.25", nullptr, t));
  EXPECT_EQ(t.hour, 9);
  EXPECT_EQ(t.minute, 38);
  EXPECT_FLOAT_EQ(t.seconds, 2.25f);
  EXPECT_EQ(t.year, 2001);  // no date: the date stays
  EXPECT_TRUE(Lee_Hora_Fecha("235959", "160305", t));
  EXPECT_EQ(t.day, 16);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.year, 2005);
  EXPECT_TRUE(Lee_Hora_Fecha("000000", "", t));  // empty date: unchanged
  EXPECT_EQ(t.year, 2005);
  // Malformed texts leave the time as it was.
  for (const char* h : {"09", "0938", "2560", "09a802", "0938xx", "096002"}) {
    TTemps antes = t;
    EXPECT_FALSE(Lee_Hora_Fecha(h, nullptr, t)) << h;
    EXPECT_TRUE(t == antes) << h;
  }
  for (const char* f : {"16", "1603", "320305", "161305", "16x305", "290205", "310405"}) {
    TTemps antes = t;
    EXPECT_FALSE(Lee_Hora_Fecha("093802", f, t)) << f;
    EXPECT_TRUE(t == antes) << f;
  }
  // An empty time is now.
  platform::ManualClock reloj(platform::UtcMillisFromCivil({2024, 7, 1, 12, 30, 15, 0}));
  platform::ScopedClock instalado(reloj);
  EXPECT_TRUE(Lee_Hora_Fecha("", nullptr, t));
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.minute, 30);
}

TEST(SentenciaNMEA, GeneraConChecksum) {
  TSentenciaNMEA s("GGA");
  EXPECT_STREQ(s.address.Text(), "GPGGA");
  for (const char* f : {"093802", "5213.1439", "N", "02100.6511", "E", "2", "10", "0.9", "137.2", "M", "36.2", "M", "",
                        ""})
    s.Anyade_Campo(f);
  DString out;
  s.Genera(out);
  EXPECT_STREQ(out.Text(), "$GPGGA,093802,5213.1439,N,02100.6511,E,2,10,0.9,137.2,M,36.2,M,,*43\r\n");
  TSentenciaNMEA b("WPR", TSentenciaNMEA::kBrauniger);
  b.Genera(out);
  EXPECT_STREQ(out.Text(), "$PBRWPR*15\r\n");
  // What is built reads back with a good checksum.
  TSentenciaNMEA r;
  TErrorPr e;
  ASSERT_TRUE(r.Lee(out, e));
  EXPECT_EQ(r.checksum_ok, 1);
  EXPECT_STREQ(r.type.Text(), "RWPR");
}

// User text (names, comments) can never break a sentence or start another one.
TEST(SentenciaNMEA, TextoDeUsuarioNoRompeLaSentencia) {
  TSentenciaNMEA s("WPL");
  s.Anyade_Texto("A,B*C$D!E\\F^G~H\r\n$PMLR,99,00,02B5\tI\x7F" "J");
  s.Anyade_Texto("TOOLONGNAME", 6);
  // Sentences are ASCII: an accented letter goes as its plain letter, a letter
  // outside Latin-1 as '-'.
  s.Anyade_Texto("\xC3\x81vila \xD0\x96", -1);
  DString out;
  s.Genera(out);
  TSentenciaNMEA r;
  TErrorPr e;
  ASSERT_TRUE(r.Lee(out, e));
  EXPECT_EQ(r.checksum_ok, 1);
  EXPECT_EQ(r.Num_Campos(), 4);
  EXPECT_STREQ(r.Campo(1), "ABCDEFGHPMLR990002B5IJ");
  EXPECT_STREQ(r.Campo(2), "TOOLON");
  EXPECT_STREQ(r.Campo(3), "Avila -");
  EXPECT_EQ(out.CountChar('$'), 1);
  EXPECT_EQ(out.CountChar('*'), 1);
}

// A device that writes accented letters in Windows-1252: its fields read as UTF-8,
// its checksum over the bytes it sent. A sentence in UTF-8 reads as it is.
TEST(SentenciaNMEA, TextoRecibidoEnOtraPaginaSeLeeEnUtf8) {
  const struct {
    const char* cuerpo;
    const char* nombre;
  } casos[] = {{"PMGNWPL,CAF\xC9,\xE9t\xE9", "CAF\xC3\x89"},
               {"PMGNWPL,CAF\xC3\x89,\xC3\xA9t\xC3\xA9", "CAF\xC3\x89"},
               {"PMGNWPL,\xD0\x96,\xC3\xA9t\xC3\xA9", "\xD0\x96"}};
  for (const auto& c : casos) {
    char suma[4];
    std::snprintf(suma, sizeof suma, "%02X", Checksum_NMEA(c.cuerpo, c.cuerpo + std::strlen(c.cuerpo)));
    const std::string texto = std::string("$") + c.cuerpo + "*" + suma + "\r\n";
    TSentenciaNMEA r;
    TErrorPr e;
    ASSERT_TRUE(r.Lee(texto.c_str(), e)) << texto;
    EXPECT_EQ(r.checksum_ok, 1) << texto;
    EXPECT_STREQ(r.Campo(1), c.nombre);
    EXPECT_STREQ(r.Campo(2), "\xC3\xA9t\xC3\xA9");
  }
}

}  // namespace
