// APRS monitor lines to positions, against the expected decodes of an APRS parser's
// test suite (tests/testdata/ham-aprs-fap) and the balloon packets of
// tests/testdata/direwolf with the positions decode_aprs prints for them.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "devices/aprs.h"
#include "devices/datos_gps_actual.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "services/idioma.h"
#include "services/config_puertos.h"
#include "tests/common/test_env.h"

namespace {

struct Caso {
  std::string linea;
  double lat, lon;
  char tabla, simbolo;
  double velocidad;  // km/h, -1: none
  double rumbo;      // degrees, -1: none
  double altitud;    // metres, -9999: none
};

// Transcribed from the parser suite's scripts (t/20, 22, 23, 24, 41): packet and
// expected decode. Latitudes and longitudes to the digits the scripts print.
const Caso kCasos[] = {
    {"OH2RDP-1>BEACON-15,OH2RDG*,WIDE:!6028.51N/02505.68E#PHG7220/RELAY", 60.4752, 25.0947, '/', '#', -1, -1, -9999},
    {"OH2RDP-1>BEACON-15,OH2RDG*,WIDE:!6028.51S/02505.68W#PHG7220", -60.4752, -25.0947, '/', '#', -1, -1, -9999},
    {"OH2RDP-1>BEACON-15,OH2RDG*,WIDE:!602 .  S/0250 .  W#PHG7220", -60.4167, -25.0833, '/', '#', -1, -1, -9999},
    {"OH2RDP-1>BEACON-15,OH2RDG*,WIDE:!60  .  S/025  .  W#PHG7220", -60.5000, -25.5000, '/', '#', -1, -1, -9999},
    {"OH2RDP-1>BEACON-15,OH2RDG*,WIDE:hoponassualku!6028.51S/02505.68W#PHG7220", -60.4752, -25.0947, '/', '#', -1, -1,
     -9999},
    {"A0RID-1>KC0PID-7,WIDE1,qAR,NX0R-6:=3851.38N/09908.75W_Home of KA0RID", 38.8563, -99.1458, '/', '_', -1, -1,
     -9999},
    {"YB1RUS-9>APOTC1,WIDE2-2,qAS,YC0GIN-1:/180000z0609.31S/10642.85E>058/010/A=000079 13.8V 15CYB1RUS-9 Mobile Tracker",
     -6.15517, 106.71417, '/', '>', 18.52, 58, 24.0792},
    {"YB1RUS-9>APOTC1,WIDE2-2,qAS,YC0GIN-1:/180000z0609.31S/10642.85E>058/010/A=-00079 13.8V", -6.15517, 106.71417, '/',
     '>', 18.52, 58, -24.0792},
    {"YC0SHR>APU25N,TCPIP*,qAC,ALDIMORI:=0606.23S/10644.61E-GW SAHARA PENJARINGAN JAKARTA 147.880 MHz", -6.10383,
     106.74350, '/', '-', -1, -1, -9999},
    {"OH2KKU-15>APRS,TCPIP*,qAC,FOURTH:!I0-X;T_Wv&{-Aigate testing", 60.0520, 24.5045, 'I', '&', -1, -1, -9999},
    {"OH2LCQ-10>APZMDR,WIDE3-2,qAo,OH2MQK-1:!//zPHTfVv>!V_ Tero, Green Volvo 960, GGL-880|!!!!!!!!!!!!!!|", 60.3582,
     24.8084, '/', '>', 107.57, 360, -9999},
    {"SV4IKL-2>APU25N,WIDE2-2,qAR,SV6EXB-1:@011444z/:JF!T/W-_e!bg000t054r000p010P010h65b10073WS 2300 {UIV32N}", 0, 0,
     '/', '_', -2, -2, -9999},
    {"OH7LZB-13>SX15S6,TCPIP*,qAC,FOURTH:'I',l \x1C>/]", -38.2560, 145.1860, '/', '>', 0, 0, -9999},
    {"OH7LZB-2>TQ4W2V,WIDE2-1,qAo,OH7LZB:`c51!f?>/]\"3x}=", 41.7877, -71.4202, '/', '>', 105.56, 35, 6},
    {"OH7LZB-11>APRS,W4GR*,WIDE2-1,qAR,WA4DSY:$GPRMC,145526,A,3349.0378,N,08406.2617,W,23.726,27.9,121207,4.9,W*7A",
     33.8173, -84.1044, 0, 0, 43.94, 27.9, -9999},
    {"OH2KKU-1>APRS,TCPIP*,qAC,FIRST:;SRAL HQ  *100927zS0%E/Th4_a  AKaupinmaenpolku9,open M-Th12-17,F12-14 lcl", 60.2305,
     24.8790, 'S', 'a', -1, -1, -9999},
};

TEST(APRS, DecodificaComoLaSuiteDeReferencia) {
  for (const Caso& c : kCasos) {
    TPosicionAPRS p;
    ASSERT_TRUE(Decodifica_APRS(c.linea.c_str(), p)) << c.linea;
    if (c.velocidad != -2) {
      EXPECT_NEAR(p.lat, c.lat, 0.00006) << c.linea;
      EXPECT_NEAR(p.lon, c.lon, 0.00006) << c.linea;
    }
    if (c.tabla != 0) {
      EXPECT_EQ(p.tabla, c.tabla) << c.linea;
      EXPECT_EQ(p.simbolo, c.simbolo) << c.linea;
    }
    if (c.velocidad >= 0) {
      ASSERT_TRUE(p.velocidad) << c.linea;
      EXPECT_NEAR(*p.velocidad, c.velocidad, 0.006) << c.linea;
      ASSERT_TRUE(p.rumbo) << c.linea;
      EXPECT_NEAR(*p.rumbo, c.rumbo, 0.5) << c.linea;
    } else if (c.velocidad == -1) {
      EXPECT_FALSE(p.velocidad) << c.linea;
    }
    if (c.altitud > -9999) {
      ASSERT_TRUE(p.altitud) << c.linea;
      EXPECT_NEAR(*p.altitud, c.altitud, 0.001) << c.linea;
    }
  }
}

TEST(APRS, SinPosicion) {
  for (const char* l : {
           "KJ4ERJ-AL>APWW05,TCPIP*,qAC,FOURTH:@075111h/@@.Y:*lol ",  // compressed, 2 bytes short
           "OZ2BRN-4>5U2V08,OZ3RIN-3,OZ4DIA-2*,WIDE2-1,qAR,DB0KUE:`'O<l!{,,\"4R}",  // bad symbol table
           "N0CALL>APRS:>Status text", "N0CALL>APRS", "N0CALL:!4130.50N/00210.25E-", ">APRS:!4130.50N/00210.25E-",
           "N0CALL>APRS:!0000.00N/00000.00E-", "N0CALL>APRS:!4130.50x/00210.25E-", "N0CALL>APRS:!4130.50N/00210.25e",
           "N0CALL>APRS:;SHORT", "N0CALL>APRS:$GPRMC,145526,V,,,,,,,121207,,*00"}) {
    TPosicionAPRS p;
    EXPECT_FALSE(Decodifica_APRS(l, p)) << l;
  }
}

// Digits a position cannot have, in every form: degrees past the pole or the
// antimeridian, minutes of 60 and more. Such a packet gives no position and leaves
// the fix as it was.
TEST(APRS, PosicionFueraDelGloboRechazada) {
  for (const char* l : {
           "OH7LZB-13>960180,TCPIP*,qAC,FOURTH:'I',l \x1C>/]",  // Mic-E destination: 96.03 S
           "OH7LZB-13>SX75S6,TCPIP*,qAC,FOURTH:'I',l \x1C>/]",  // Mic-E latitude minutes 75
           "OH7LZB-13>SX15S6,TCPIP*,qAC,FOURTH:'I\xFFl \x1C>/]",  // Mic-E longitude minutes 167
           "N0CALL>APRS:!9130.50N/00210.25E-",                  // latitude 91.5
           "N0CALL>APRS:!4130.50N/18110.25E-",                  // longitude 181.2
           "N0CALL>APRS:!4175.50N/00210.25E-",                  // latitude minutes 75
           "N0CALL>APRS:!4130.50N/00290.25E-",                  // longitude minutes 90
           "N0CALL>APRS:!/{{{{!!!!>   ",                        // compressed: 90.02 S
       }) {
    TPosicionAPRS p;
    EXPECT_FALSE(Decodifica_APRS(l, p)) << l;
    TDatosGPSActual fix;
    fix.position.lat = 12.5;
    fix.position.lon = -7.25;
    TConfigPuerto config;
    config.datum = -1;
    EXPECT_FALSE(Lee_Paquete_APRS(l, fix, config)) << l;
    EXPECT_EQ(fix.position.lat, 12.5) << l;
    EXPECT_EQ(fix.position.lon, -7.25) << l;
    EXPECT_EQ(fix.fix_valid, 0) << l;
  }
}

// Into the fix: the station's cleaned name marked unverified, the comment, speed in
// m/s and course in radians.
TEST(APRS, AlFijoConNombreLimpio) {
  TDatosGPSActual fix;
  TConfigPuerto config;
  config.datum = -1;
  ASSERT_TRUE(Lee_Paquete_APRS("N0CALL>APRS,WIDE2-2:!4130.50N/00210.25E-Hello\r\n", fix, config));
  EXPECT_NEAR(fix.position.lat, 41.508333, 1e-6);
  EXPECT_NEAR(fix.position.lon, 2.170833, 1e-6);
  EXPECT_STREQ(fix.mobile_name.Text(), "N0CALL");
  EXPECT_EQ(fix.mobile_unverified, 1);
  EXPECT_STREQ(fix.extra_text_1.Text(), "Hello");
  EXPECT_EQ(fix.fix_valid, 1);
  EXPECT_FALSE(fix.speed);
  ASSERT_TRUE(Lee_Paquete_APRS("EV/../IL\x1b[2J$(rm)>APRS:=4130.50S\\00210.25W>090/020", fix, config));
  EXPECT_STREQ(fix.mobile_name.Text(), "EV/../IL2Jrm");
  EXPECT_LT(fix.position.lat, 0);
  EXPECT_LT(fix.position.lon, 0);
  EXPECT_NEAR(fix.speed.value_or(-1), 20 * 1.852 / 3.6, 1e-9);
  EXPECT_NEAR(fix.course.value_or(-1), M_PI / 2, 1e-9);
  EXPECT_EQ(Nombre_APRS_Seguro("A,B;C`D\"E'F|G0123456789ABCDEF"), "ABCDEFG012345678");
}

// The balloon's compressed reports as decode_aprs prints them (degrees, decimal
// minutes, altitude in feet); its telemetry messages carry no position.
TEST(APRS, PaquetesRealesDeGlobo) {
  REQUIRE_SHARED_TESTDATA();
  std::ifstream f(testenv::SharedTestdata() + "direwolf/telem-m0xer-3.txt", std::ios::binary);
  ASSERT_TRUE(f.good());
  struct Esperado {
    double lat, lon, pies;
  } esperado[] = {{61 + 34.2876 / 60, -(155 + 40.0931 / 60), 42496},
                  {51 + 7.4402 / 60, -(124 + 14.4472 / 60), 41216},
                  {55 + 58.5558 / 60, -(122 + 28.5933 / 60), 41600}};
  size_t n = 0;
  int sin_posicion = 0;
  for (std::string l; std::getline(f, l);) {
    TPosicionAPRS p;
    if (!Decodifica_APRS(l.c_str(), p)) {
      ++sin_posicion;
      continue;
    }
    ASSERT_LT(n, 3u);
    EXPECT_NEAR(p.lat, esperado[n].lat, 0.5e-4 / 60) << l;
    EXPECT_NEAR(p.lon, esperado[n].lon, 0.5e-4 / 60) << l;
    ASSERT_TRUE(p.altitud) << l;
    EXPECT_NEAR(*p.altitud, esperado[n].pies * 0.3048, 1e-6) << l;
    EXPECT_TRUE(p.comprimida);
    EXPECT_STREQ(p.nombre.Text(), "M0XER-3");
    ++n;
  }
  EXPECT_EQ(n, 3u);
  EXPECT_EQ(sin_posicion, 4);
}

// The decoder of a packet radio modem package (decode_aprs), run on the same packets:
// every position it prints, with speed, course and altitude, is ours.
TEST(APRS, IgualQueDecodeAprs) {
  REQUIRE_TOOL("decode_aprs");
  std::vector<std::string> lineas;
  for (const Caso& c : kCasos) lineas.push_back(c.linea);
  lineas.push_back("N0CALL>APRS,WIDE2-2:!4130.50N/00210.25E-Hello");
  REQUIRE_SHARED_TESTDATA();
  std::ifstream f(testenv::SharedTestdata() + "direwolf/telem-m0xer-3.txt", std::ios::binary);
  for (std::string l; std::getline(f, l);) lineas.push_back(l);
  const std::string entrada = testenv::ScratchDir() + "aprs.txt";
  {
    std::ofstream o(entrada, std::ios::binary);
    for (const std::string& l : lineas) o << l << "\n";
  }
  FILE* p = ::popen(("decode_aprs " + entrada + " 2>&1").c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string salida;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) salida.append(buf, n);
  ::pclose(p);
  // Colour escapes out, then the lines.
  std::vector<std::string> out(1);
  for (size_t i = 0; i < salida.size(); ++i) {
    if (salida[i] == '\x1b') {
      if (i + 1 < salida.size() && salida[i + 1] == '[') ++i;
      ++i;
      while (i < salida.size() && !std::isalpha(static_cast<unsigned char>(salida[i]))) ++i;
      continue;
    }
    if (salida[i] == '\n') out.emplace_back();
    else out.back() += salida[i];
  }
  // "N 41 47.2600, W 071 25.2100, 66 MPH, course 35, alt 20 ft"
  struct Leida {
    double lat, lon;
    std::optional<double> mph, rumbo, pies;
  };
  const auto posicion = [](const std::string& t, Leida& r) {
    char ns = 0, ew = 0;
    int gla = 0, glo = 0;
    double mla = 0, mlo = 0;
    if (std::sscanf(t.c_str(), "%c %d %lf, %c %d %lf", &ns, &gla, &mla, &ew, &glo, &mlo) != 6) return false;
    if ((ns != 'N' && ns != 'S') || (ew != 'E' && ew != 'W')) return false;
    r.lat = (gla + mla / 60) * (ns == 'S' ? -1 : 1);
    r.lon = (glo + mlo / 60) * (ew == 'W' ? -1 : 1);
    const auto valor = [&](const char* antes) -> std::optional<double> {
      const size_t a = t.find(antes);
      if (a == std::string::npos) return std::nullopt;
      return std::atof(t.c_str() + a + std::strlen(antes));
    };
    if (t.find(" MPH") != std::string::npos) {
      const size_t f = t.find(" MPH");
      const size_t c = t.rfind(", ", f);
      r.mph = std::atof(t.c_str() + c + 2);
    }
    r.rumbo = valor(", course ");
    r.pies = valor(", alt ");
    return true;
  };
  int comparadas = 0;
  size_t k = 0;
  for (const std::string& l : lineas) {
    while (k < out.size() && out[k] != l) ++k;
    ASSERT_LT(k, out.size()) << "decode_aprs did not echo " << l;
    Leida m;
    size_t s = k + 1;
    bool hallada = false;
    for (; s < out.size() && std::find(lineas.begin(), lineas.end(), out[s]) == lineas.end(); ++s)
      if ((hallada = posicion(out[s], m))) break;
    if (!hallada) continue;
    // Ambiguous positions: decode_aprs prints the corner of the area, the parser suite
    // (and we) its middle.
    if (l.find(" .") != std::string::npos) continue;
    TPosicionAPRS a;
    ASSERT_TRUE(Decodifica_APRS(l.c_str(), a)) << l;
    EXPECT_NEAR(a.lat, m.lat, 1e-6 + 0.5e-4 / 60) << l;
    EXPECT_NEAR(a.lon, m.lon, 1e-6 + 0.5e-4 / 60) << l;
    if (m.mph) {
      ASSERT_TRUE(a.velocidad) << l;
      EXPECT_NEAR(*a.velocidad / 1.609344, *m.mph, 0.51) << l;
    }
    if (m.rumbo) {
      ASSERT_TRUE(a.rumbo) << l;
      EXPECT_NEAR(std::fmod(*a.rumbo, 360.0), std::fmod(*m.rumbo, 360.0), 0.51) << l;
    }
    if (m.pies) {
      ASSERT_TRUE(a.altitud) << l;
      EXPECT_NEAR(*a.altitud / 0.3048, *m.pies, 0.51) << l;
    }
    ++comparadas;
    k = s;
  }
  EXPECT_GE(comparadas, 12);
}

}  // namespace

// A controller's lines read by the protocol on a pseudo-terminal: the last line and
// the last one not understood are what the reading thread leaves for the fields,
// the controller's short chatter is neither.
TEST(APRS, UltimasLineasDelProtocolo) {
  DString e;
  ASSERT_TRUE(Idioma().Configure(0, e));
  int master = -1, slave = -1;
  char nombre[256];
  ASSERT_EQ(::openpty(&master, &slave, nombre, nullptr, nullptr), 0);
  {
    TPuertoCom puerto;
    ASSERT_TRUE(puerto.Open_Device(nombre, 4800, false));
    const std::string lineas =
        "cmd:\r\nN0CALL>APRS:>Status text\r\nN0CALL>APRS,WIDE2-2:!4130.50N/00210.25E-Hello\r\n";
    ASSERT_EQ(::write(master, lineas.data(), lineas.size()), static_cast<ssize_t>(lineas.size()));
    TProtocolo_APRS aprs;
    LoteDatosGPSActual lote;
    TCancelacion cancel{0};
    TErrorPr error;
    ASSERT_EQ(aprs.Pregunta_Datos_Actual(lote, puerto, cancel, 0, error), 1) << error.message.Text();
    DString ultima, no_entendida;
    aprs.Ultimas_Lineas(ultima, no_entendida);
    EXPECT_STREQ(ultima.Text(), "N0CALL>APRS,WIDE2-2:!4130.50N/00210.25E-Hello");
    EXPECT_STREQ(no_entendida.Text(), "N0CALL>APRS:>Status text");
    puerto.Cierra_Puerto();
  }
  ::close(master);
  ::close(slave);
}
