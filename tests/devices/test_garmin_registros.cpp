// Garmin data records: layouts written out by hand from the record tables, the
// value rules (altitude, depth, colours, void positions), the capability list, the
// real-time record, and every decoder's refusal of a packet too short for it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "devices/datos_gps_actual.h"
#include "devices/garmin_registros.h"
#include "elements/baliza.h"
#include "elements/iconos_garmin.h"
#include "elements/ruta.h"
#include "services/idioma.h"
#include "tests/geodesy/referencia.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

namespace {

// Checks the Garmin encoders and decoders one record type at a time. A test either fills a packet
// at fixed offsets and checks the decoded fields, or encodes an object, inspects the raw bytes and
// decodes them again. The writers below build those packets, and all rest on Pon32, so byte order
// is set in one place. The fixture loads the datums before each test. Writing the offsets out here
// lets a layout mistake shared by an encoder and its decoder still show.
class GarminRegistros : public ::testing::Test {
 protected:
  void SetUp() override { geotest::CargaDatums(); }
};

// Little-endian writers of the test's own record bytes.
void Pon32(BufferGarmin& d, size_t i, uint32_t v) {
  // The lowest byte goes first: 12345, which is 0x3039, is stored as 39 30 00 00. Nothing checks
  // the range, so the caller must leave four bytes from i.
  for (int k = 0; k < 4; ++k) d[i + k] = static_cast<uint8_t>(v >> (8 * k));
}
void PonF(BufferGarmin& d, size_t i, float f) {
  uint32_t u;
  // Copies the bit pattern rather than converting the number, so 1.0f is stored as 0x3F800000 and
  // not as 1.
  std::memcpy(&u, &f, 4);
  Pon32(d, i, u);
}
void PonD(BufferGarmin& d, size_t i, double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  // The low half goes first, which makes the eight bytes one little-endian double.
  Pon32(d, i, static_cast<uint32_t>(u));
  Pon32(d, i + 4, static_cast<uint32_t>(u >> 32));
}
// Latitude goes at i and longitude at i + 4, as signed 32-bit fractions in which 2^31 stands for
// 180 degrees: 45 degrees becomes 0x20000000. One step is about 8.4e-8 degrees, hence the 1e-7
// tolerances on positions read back. Exactly +180 would not fit in the signed integer.
void PonPos(BufferGarmin& d, size_t i, double lat, double lon) {
  Pon32(d, i, static_cast<uint32_t>(static_cast<int32_t>(std::lround(lat * 2147483648.0 / 180.0))));
  Pon32(d, i + 4, static_cast<uint32_t>(static_cast<int32_t>(std::lround(lon * 2147483648.0 / 180.0))));
}

TEST_F(GarminRegistros, NombreFijoYVueltaD100) {
  TBaliza b;
  b.nombre = "home.wpt";
  // The literal is split because a hex escape takes every hex digit that follows, and the final
  // "a" would be swallowed into \xB1.
  b.comentario = "Casa de monta\xC3\xB1" "a";
  b.posicion.lat = 46.5;
  b.posicion.lon = -7.25;
  const BufferGarmin d = Escribe_Baliza_Garmin(100, b);
  ASSERT_EQ(d.size(), 58u);
  // The extension is dropped, the name upper-cased and the six-byte field padded with spaces.
  // Reading it back must strip that padding.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.data()), 6), "HOME  ");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.data()) + 18, 15), "CASA DE MONTANA");
  TBaliza c;
  Lee_Baliza_Garmin(100, d, c);
  EXPECT_STREQ(c.nombre.Text(), "HOME");
  EXPECT_NEAR(c.posicion.lat, 46.5, 1e-7);
  EXPECT_NEAR(c.posicion.lon, -7.25, 1e-7);
}

TEST_F(GarminRegistros, AltitudYProfundidadD109) {
  // A usable depth wins over the altitude and is returned negated, so 12.5 gives -12.5. Depth 0
  // leaves the altitude in force, and so does 25000. With both fields at 1.0e25 the result is
  // -9999.
  struct Caso {
    float altitud, profundidad, esperada;
  } casos[] = {{100.0f, 12.5f, -12.5f}, {100.0f, 0.0f, 100.0f}, {1.0e25f, 1.0e25f, -9999.0f}, {250.0f, 25000.0f, 250.0f}};
  for (const Caso& c : casos) {
    // 52 fixed bytes, then room for the texts. The zeros left after the 'A' end the name and leave
    // the other texts empty.
    BufferGarmin d(52 + 4, 0);
    PonPos(d, 24, 10, 20);
    PonF(d, 32, c.altitud);
    PonF(d, 36, c.profundidad);
    d[52] = 'A';
    TBaliza b;
    Lee_Baliza_Garmin(109, d, b);
    EXPECT_FLOAT_EQ(b.posicion.altitud, c.esperada) << c.altitud << " " << c.profundidad;
    EXPECT_STREQ(b.nombre.Text(), "A");
  }
}

TEST_F(GarminRegistros, D108IdaYVuelta) {
  TBaliza b;
  b.nombre = "Refugio 2";
  b.comentario = "agua";
  b.posicion.lat = -33.5;
  b.posicion.lon = 151.25;
  b.posicion.altitud = 812.5f;
  b.nombre_simbolo = Retorna_Nombre_Icono_Garmin(8);
  const BufferGarmin d = Escribe_Baliza_Garmin(108, b);
  // 48 fixed bytes, nine characters of name and its NUL, four of comment and its NUL, then the
  // NULs of two empty texts: 65 in all.
  EXPECT_EQ(d.size(), 48u + 9 + 1 + 4 + 1 + 2);
  EXPECT_EQ(d[1], 255);
  EXPECT_EQ(d[3], 0x60);
  TBaliza c;
  Lee_Baliza_Garmin(108, d, c);
  EXPECT_STREQ(c.nombre.Text(), "Refugio 2");
  EXPECT_STREQ(c.comentario.Text(), "agua");
  EXPECT_FLOAT_EQ(c.posicion.altitud, 812.5f);
  EXPECT_EQ(c.simbolo, 8);
  EXPECT_NEAR(c.posicion.lon, 151.25, 1e-7);
  // No altitude goes as the record's 1.0e25 and comes back as none.
  b.posicion.altitud = TBaliza::kSinAltitud;
  const BufferGarmin sin = Escribe_Baliza_Garmin(108, b);
  float escrita = 0;
  std::memcpy(&escrita, sin.data() + 32, sizeof escrita);
  EXPECT_FLOAT_EQ(escrita, 1.0e25f);
  // c still holds 812.5 from the first read, so this also proves that decoding overwrites an old
  // altitude.
  Lee_Baliza_Garmin(108, sin, c);
  EXPECT_FALSE(c.Tiene_Altitud());
}

TEST_F(GarminRegistros, CabecerasDeRuta) {
  TRuta r;
  r.Pon_Nombre("/rutas/una ruta con un nombre muy largo.rte");
  const BufferGarmin d = Escribe_Cabecera_Ruta_Garmin(202, r);
  // Folder and extension are gone and 29 characters remain, which with the NUL fill the 30 bytes.
  // D201 instead has one byte before a 20-character field, so its text is taken by length.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.data())), "una ruta con un nombre muy la");
  EXPECT_EQ(d.size(), 30u);
  const BufferGarmin d201 = Escribe_Cabecera_Ruta_Garmin(201, r);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d201.data()) + 1, 20), "UNA RUTA CON UN NOMB");
  TRuta s;
  Lee_Cabecera_Ruta_Garmin(202, d, s);
  EXPECT_STREQ(s.Nombre().Text(), "una ruta con un nombre muy la");
  const BufferGarmin enlace = Crea_Enlace_Ruta_Garmin(210);
  EXPECT_EQ(enlace.size(), 50u);
  EXPECT_EQ(enlace[0], 3);
  EXPECT_EQ(enlace[8], 0xFF);
  EXPECT_EQ(enlace[20], 0);
}

// Texts travel in Garmin's character set, Windows-1252, a byte a character: every
// cut keeps whole characters, a character the code page lacks goes as '?', and
// what the receiver sends reads back as UTF-8.
TEST_F(GarminRegistros, TextosEnElJuegoDeGarmin) {
  // Taking an explicit length keeps the NULs inside a packet in the comparison.
  auto texto = [](const BufferGarmin& d, size_t desde, size_t n) {
    return std::string(reinterpret_cast<const char*>(d.data()) + desde, n);
  };
  TBaliza b;
  b.nombre = "Caf\xC3\xA9 \xD0\x96";  // Cafe-acute, a Cyrillic letter
  b.comentario = "\xC3\xB1";
  const BufferGarmin d108 = Escribe_Baliza_Garmin(108, b);
  // The length 11 is needed because the literal contains NULs: six characters and a NUL, one
  // character and a NUL, then two empty texts.
  EXPECT_EQ(texto(d108, 48, d108.size() - 48), std::string("Caf\xE9 ?\0\xF1\0\0\0", 11));
  TBaliza c;
  Lee_Baliza_Garmin(108, d108, c);
  EXPECT_STREQ(c.nombre.Text(), "Caf\xC3\xA9 ?");
  EXPECT_STREQ(c.comentario.Text(), "\xC3\xB1");

  TRuta r;
  std::string largo;
  for (int i = 0; i < 35; ++i) largo += "\xC3\xA9";  // 35 characters, 70 bytes
  r.Pon_Nombre(("/r/" + largo + ".rte").c_str());
  const BufferGarmin d202 = Escribe_Cabecera_Ruta_Garmin(202, r);
  EXPECT_EQ(texto(d202, 0, d202.size()), std::string(29, '\xE9') + '\0');
  TRuta leida;
  Lee_Cabecera_Ruta_Garmin(202, d202, leida);
  // 29 characters survive the cut, and each takes two bytes in UTF-8, hence 58.
  EXPECT_EQ(std::string(leida.Nombre().Text()), largo.substr(0, 58));
  // D201 upper-cases the letter but keeps its accent, whereas the D100 comment above turned the
  // accented n into a plain N.
  const BufferGarmin d201 = Escribe_Cabecera_Ruta_Garmin(201, r);
  EXPECT_EQ(texto(d201, 1, 20), std::string(20, '\xC9'));  // upper-cased, cut to 20 characters

  TVolGPS t(nullptr);
  std::string cirilico;
  for (int i = 0; i < 60; ++i) cirilico += "\xD0\x96";
  t.Pon_Nombre(("/x/" + cirilico + ".trk").c_str());
  const BufferGarmin d310 = Escribe_Cabecera_Track_Garmin(310, t);
  EXPECT_EQ(texto(d310, 2, d310.size() - 2), std::string(50, '?') + '\0');
  const BufferGarmin d1006 = Escribe_Cabecera_Track_Garmin(1006, t);
  EXPECT_EQ(texto(d1006, 4, 16), std::string(15, '?') + '\0');

  BufferGarmin d100(58, ' ');
  d100[0] = 0xC9;  // a receiver's own accented letter
  Lee_Baliza_Garmin(100, d100, c);
  EXPECT_STREQ(c.nombre.Text(), "\xC3\x89");
}

TEST_F(GarminRegistros, ListaDeCapacidades) {
  TProtCaps c;
  // Order carries meaning: a D entry belongs to the A entry before it. D108 under A100 is the
  // waypoint type, while under A201 the three D entries are header, waypoint and link. D801,
  // second under A800, must not displace D800.
  const char* lista[] = {"A100", "D108", "A201", "D202", "D108", "D210", "A301", "D310", "D301",
                         "A800", "D800", "D801", "A906"};
  for (const char* e : lista) c.Pon(e[0], std::atoi(e + 1));
  EXPECT_EQ(c.baliza, 108);
  EXPECT_EQ(c.cabecera_ruta, 202);
  EXPECT_EQ(c.enlace_ruta, 210);
  EXPECT_EQ(c.cabecera_track, 310);
  EXPECT_EQ(c.punto_track, 301);
  EXPECT_EQ(c.pvt, 800);
  EXPECT_EQ(c.a[2], 201);
  EXPECT_TRUE(c.Tiene_A906());
  EXPECT_FALSE(c.Tiene_A1006());
  c.producto = 130;
  // The defaults reset the record types, here the waypoint from 108 to 100, but must leave the
  // product number alone.
  c.Pon_Defecto();
  EXPECT_EQ(c.baliza, 100);
  EXPECT_EQ(c.producto, 130);
}

TEST_F(GarminRegistros, PVTDeEjemplo) {
  BufferGarmin d(64, 0);
  PonF(d, 0, 500.0f);   // above the ellipsoid
  PonF(d, 54, -48.0f);  // mean sea level above the ellipsoid
  d[16] = 3;
  PonD(d, 18, 3600.5);
  PonD(d, 26, 45.0 * M_PI / 180.0);
  PonD(d, 34, -3.0 * M_PI / 180.0);
  // The velocity is 0 at offset 42 and -1 at 46, which must decode as 1 m/s on a course of pi
  // radians, due south.
  PonF(d, 42, 0.0f);
  PonF(d, 46, -1.0f);
  d[58] = 18;
  Pon32(d, 60, 12345);
  TDatosGPSActual fix;
  Lee_PVT_Garmin(800, d, fix);
  EXPECT_NEAR(*fix.course, M_PI, 1e-9);
  EXPECT_NEAR(*fix.speed, 1.0, 1e-9);
  EXPECT_NEAR(fix.position.lat, 45.0, 1e-9);
  EXPECT_NEAR(fix.position.lon, -3.0, 1e-9);
  // Height above mean sea level is the sum of the two fields: 500 + (-48) = 452.
  EXPECT_FLOAT_EQ(*fix.altitude, 452.0f);
  EXPECT_TRUE(fix.fix_valid);
  // The day count starts at 31 December 1989, which is 631065600 in Unix seconds. Seconds of the
  // day are added and the 18 leap seconds from byte 58 taken off, giving 00:59:42.5 on the
  // resulting day.
  EXPECT_NEAR(fix.time.ToSeconds(), 631065600.0 + 12345 * 86400.0 + 3600.5 - 18, 1e-3);
  d[16] = 1;
  Lee_PVT_Garmin(800, d, fix);
  EXPECT_FALSE(fix.fix_valid);
  EXPECT_THROW(Lee_PVT_Garmin(801, d, fix), TErrorPr);
}

TEST_F(GarminRegistros, Colores) {
  EXPECT_EQ(Color_Garmin(5), 0x777700u);
  EXPECT_EQ(Color_Garmin(6), 0x777700u);
  // Indices 5 and 6 share one colour, so the reverse lookup can return just one of them, and it
  // must be the lower. An index out of range gives colour 0, and a colour outside the table gives
  // index 255.
  EXPECT_EQ(Indice_Color_Garmin(Color_Garmin(5)), 5);
  EXPECT_EQ(Color_Garmin(99), 0u);
  EXPECT_EQ(Indice_Color_Garmin(0x123456), 255);
  TVolGPS t(nullptr);
  BufferGarmin d = {1, 9, 'R', 'u', 'n', 0};
  Lee_Cabecera_Track_Garmin(310, d, t);
  EXPECT_STREQ(t.nombre_track_dispositivo.Text(), "Run");
  EXPECT_EQ(t.Color(), 0x0000FFu);
  t.Pon_Nombre("/x/mi track.trk");
  const BufferGarmin e = Escribe_Cabecera_Track_Garmin(310, t);
  // Colour index 9 survives the trip through the track's colour, and the name sent comes from the
  // file name, not from the "Run" read earlier.
  EXPECT_EQ(e, (BufferGarmin{1, 9, 'm', 'i', ' ', 't', 'r', 'a', 'c', 'k', 0}));
}

TEST_F(GarminRegistros, PuntosDeTrack) {
  BufferGarmin d(21, 0);
  // Both coordinates at 0x7FFFFFFF mark a void position. The point is still kept with its time and
  // altitude, but is flagged 'V' and has no fixed position.
  Pon32(d, 0, 0x7FFFFFFF);
  Pon32(d, 4, 0x7FFFFFFF);
  Pon32(d, 8, 1000);
  PonF(d, 12, 321.0f);
  PonF(d, 16, 1.0e25f);
  d[20] = 1;
  TPuntVol p;
  Lee_Punto_Track_Garmin(301, d, p);
  EXPECT_EQ(p.Validez_IGC(), 'V');
  EXPECT_EQ(p.flags & TPuntVol::kFijaPosicion, 0);
  EXPECT_NEAR(p.Segundos(), 631065600.0 + 1000, 1e-6);
  EXPECT_FLOAT_EQ(p.Altura(), 321.0f);
  EXPECT_EQ(p.conectado, 0);

  TPuntVol q;
  q.posicion.lat = 40.0;
  q.posicion.lon = -3.5;
  q.Pon_Altura(655.0f);
  q.Pon_Segundos(1700000000.0);
  q.conectado = 0;
  const BufferGarmin d301 = Escribe_Punto_Track_Garmin(301, q);
  const BufferGarmin d304 = Escribe_Punto_Track_Garmin(304, q);
  ASSERT_EQ(d301.size(), 21u);
  ASSERT_EQ(d304.size(), 24u);
  EXPECT_EQ(d301[8] | d301[9] | d301[10] | d301[11], 0) << "D301 uploads carry no time";
  TPuntVol r;
  Lee_Punto_Track_Garmin(304, d304, r);
  EXPECT_NEAR(r.Segundos(), 1700000000.0, 1e-6);
  EXPECT_EQ(r.conectado, 0);
  // The byte is the inverse of conectado: a point not joined to the one before is written as 1,
  // just as the 1 read above gave conectado 0.
  EXPECT_EQ(d301[20], 1);
  EXPECT_EQ(d304[21], 255);
  EXPECT_NEAR(r.posicion.lat, 40.0, 1e-7);
  EXPECT_FLOAT_EQ(r.Altura(), 655.0f);
}

TEST_F(GarminRegistros, FechaHora) {
  const TTemps t(2024, 2, 29, 23, 59, 58);
  const BufferGarmin d = Escribe_Fecha_Hora_Garmin(600, t);
  // The year is little-endian, 2024 being 0x07E8, and the hour also takes two bytes, so 23 is
  // followed by a 0.
  EXPECT_EQ(d, (BufferGarmin{2, 29, 0xE8, 0x07, 23, 0, 59, 58}));
  TTemps u;
  Lee_Fecha_Hora_Garmin(601, d, u);
  EXPECT_TRUE(u == t);
  EXPECT_EQ(Tiempo_A_Garmin(Garmin_A_Tiempo(123456789)), 123456789u);
  EXPECT_EQ(Tiempo_A_Garmin(TTemps(1989, 12, 31)), 0u);
}

TEST_F(GarminRegistros, SatelitesEnLaSentenciaPropia) {
  BufferGarmin d(84, 0);
  // Twelve slots of seven bytes, each opening with the satellite number. 255 marks a slot as
  // empty, so just the two filled in below may reach the sentence.
  for (int i = 0; i < 12; ++i) d[7 * i] = 255;
  d[0] = 7;
  d[1] = 0x00;
  d[2] = 0x0A;  // signal-to-noise 2560
  d[3] = 45;
  d[4] = 90;
  d[6] = 0x04;
  d[7] = 12;
  d[9] = 0xFF;  // 0xFF00: no signal
  d[10] = 10;
  TDatosGPSActual fix;
  fix.gsa_text = "$GPGSA";
  Sentencia_Satelites_Garmin(d, fix);
  EXPECT_TRUE(fix.gsa_text.IsEmpty());
  // 2560 is in hundredths and prints as 25.6. Satellite 12 has no signal, so its entry ends in 0
  // and it is left out of the count of satellites.
  EXPECT_EQ(std::string(fix.gsv_text.Text()).substr(0, 40), "$QJXSIRFGSV,0,12,7,45,90,25.6,1,12,10,0,");
  EXPECT_EQ(fix.satellites, 1);
}

// Every decoder refuses a packet shorter than its record, whatever the bytes.
TEST_F(GarminRegistros, PaquetesCortosRechazados) {
  const int balizas[] = {100, 103, 104, 107, 108, 109, 110, 150, 151, 152, 154, 155};
  const int puntos[] = {300, 301, 302, 303, 304};
  // Lengths run from 0 to 63, all below the 64 bytes of a PVT record, which is why that check
  // below needs no condition.
  for (int n = 0; n < 64; ++n) {
    const BufferGarmin d(static_cast<size_t>(n), 0x10);
    TBaliza b;
    for (int r : balizas) {
      // Types 108 to 110 end in texts of variable length, so a packet shorter than the full size
      // can still be whole. The 165 is taken off to test just lengths that must fail.
      if (n < Tamanyo_Estructura_Garmin(r) - (r >= 108 && r <= 110 ? 165 : 0)) {
        EXPECT_THROW(Lee_Baliza_Garmin(r, d, b), TErrorPr) << r << " " << n;
      }
    }
    TPuntVol p;
    for (int r : puntos) {
      if (n < Tamanyo_Estructura_Garmin(r)) {
        EXPECT_THROW(Lee_Punto_Track_Garmin(r, d, p), TErrorPr) << r;
      }
    }
    TDatosGPSActual fix;
    EXPECT_THROW(Lee_PVT_Garmin(800, d, fix), TErrorPr);
    if (n < 8) {
      TTemps t;
      EXPECT_THROW(Lee_Fecha_Hora_Garmin(600, d, t), TErrorPr);
    }
    TRuta r;
    if (n < 21) {
      EXPECT_THROW(Lee_Cabecera_Ruta_Garmin(201, d, r), TErrorPr);
    }
    EXPECT_NO_THROW(Lee_Cabecera_Ruta_Garmin(202, d, r)) << "a text without its NUL ends with the packet";
  }
  TDatosGPSActual fix;
  // A try block rather than EXPECT_THROW, because the message and the detail with the received
  // length are checked too.
  try {
    Lee_PVT_Garmin(800, BufferGarmin(3), fix);
    ADD_FAILURE() << "a 3-byte PVT record was read";
  } catch (const TErrorPr& e) {
    EXPECT_STREQ(e.message.Text(), FormatLanguageText(LanguageText("Comunicaciones", 156).Text(), "800").Text());
    EXPECT_STREQ(e.detail.Text(), "datos.len=3");
  }
  // One byte short of the twelve slots. The size lookup must likewise throw for a type it does not
  // know instead of returning some length.
  EXPECT_THROW(Sentencia_Satelites_Garmin(BufferGarmin(83), fix), TErrorPr);
  EXPECT_THROW(Tamanyo_Estructura_Garmin(101), TErrorPr);
}

}  // namespace
