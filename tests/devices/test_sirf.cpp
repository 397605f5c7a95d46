// SiRF binary receivers: frames over a pseudo-terminal (checksum, length limits,
// resynchronisation), the GPS week and UTC, and gpsd's SiRF captures replayed on a
// pseudo-terminal against gpsd's expected reports. Also the Garmin binary capture
// through the Garmin link and its real-time records.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "devices/datos_gps_actual.h"
#include "devices/garmin_enlace.h"
#include "devices/garmin_registros.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "devices/sirf.h"
#include "devices/vista_satelites.h"
#include "platform/clock.h"
#include "services/idioma.h"
#include "services/registra.h"
#include "tests/common/test_env.h"
#include "tests/devices/capturas.h"
#include "tests/devices/transferencia.h"
#include "tests/geodesy/referencia.h"
#include "tracks/gps_utc.h"

namespace {

std::string Be16(int v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }
std::string Be32(uint32_t v) { return Be16(static_cast<int>(v >> 16)) + Be16(static_cast<int>(v & 0xFFFF)); }

// A navigation message (id 2) of the payload table.
std::string Navegacion(int32_t x, int32_t y, int32_t z, int modo1, int semana, uint32_t centesimas) {
  std::string p(1, '\x02');
  p += Be32(static_cast<uint32_t>(x)) + Be32(static_cast<uint32_t>(y)) + Be32(static_cast<uint32_t>(z));
  p += std::string(6, '\0');
  p += static_cast<char>(modo1);
  p += '\x07';  // dilution
  p += '\0';
  p += Be16(semana) + Be32(centesimas);
  p += std::string(41 - p.size(), '\0');
  return p;
}

int64_t Ms(int y, int m, int d) { return static_cast<int64_t>(TTemps(y, m, d).ToSeconds()) * 1000; }

class Sirf : public ::testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaDatums();
    char nombre[256];
    int esclavo = -1;
    ASSERT_EQ(::openpty(&maestro_, &esclavo, nombre, nullptr, nullptr), 0);
    ::close(esclavo);
    ASSERT_TRUE(puerto_.Open_Device(nombre, 4800, true));
  }
  void TearDown() override {
    if (escritor_.joinable()) escritor_.join();
    puerto_.Cierra_Puerto();
    ::close(maestro_);
  }
  // The device sends `bytes` (the writer waits while the port's buffer is full).
  void Envia(std::string bytes) {
    if (escritor_.joinable()) escritor_.join();
    escritor_ = std::thread([this, bytes] {
      for (size_t i = 0; i < bytes.size();) {
        const ssize_t n = ::write(maestro_, bytes.data() + i, std::min<size_t>(bytes.size() - i, 1024));
        if (n <= 0) return;
        i += static_cast<size_t>(n);
      }
    });
  }
  // 1500 bytes that are not SiRF: the reading ends at once (code 0), not after its waits.
  static std::string Fin() { return std::string(1500, '\x55'); }
  std::vector<TDatosGPSActual> Reproduce(const std::string& ruta);

  int maestro_ = -1;
  TPuertoCom puerto_;
  std::thread escritor_;
  TProtocolo_Sirf sirf_;
  TCancelacion cancel_{0};
};

TEST_F(Sirf, Tramas) {
  DString error;
  ASSERT_TRUE(Idioma().Configure(0, error)) << error.Text();  // the checksum error is the language's
  const std::string nav = Navegacion(4360953, 579351, 4604558, 4, 302, 39810228);
  std::string malo = Trama_Sirf(nav);
  malo[malo.size() - 3] ^= 1;  // checksum
  std::string largo = Trama_Sirf(std::string(500, '\x33'));
  std::string demasiado = Trama_Sirf(std::string(501, '\x33'));
  Envia(malo + Trama_Sirf(nav) + largo + demasiado.substr(0, 4) + std::string(49, 'x') + std::string("\xA0\x00", 2) +
        Trama_Sirf("\x09zz") + std::string(60, 'y') + "\xA0\x01" + Be16(1) + "\x0B" + Be16(0x0B) + "\xB0\xB3");
  MensajeSirf m;
  TErrorPr e;
  EXPECT_FALSE(Lee_Mensaje_Sirf(puerto_, m, e));
  EXPECT_STREQ(e.message.Text(), "SiRF checksum error");
  ASSERT_TRUE(Lee_Mensaje_Sirf(puerto_, m, e)) << e.message.Text();
  EXPECT_EQ(m.datos, nav);
  ASSERT_TRUE(Lee_Mensaje_Sirf(puerto_, m, e)) << "500 bytes are allowed";
  EXPECT_EQ(m.longitud, 500);
  EXPECT_FALSE(Lee_Mensaje_Sirf(puerto_, m, e));
  EXPECT_STREQ(e.message.Text(), "Error in packet size.");
  // Noise and a false start: found again.
  ASSERT_TRUE(Lee_Mensaje_Sirf(puerto_, m, e)) << e.message.Text();
  EXPECT_EQ(m.datos, "\x09zz");
  // After 50 bytes of noise any byte after 0xA0 starts a frame.
  ASSERT_TRUE(Lee_Mensaje_Sirf(puerto_, m, e)) << e.message.Text();
  EXPECT_EQ(m.datos, "\x0B");
  Envia(std::string(500, 'n'));
  EXPECT_FALSE(Lee_Mensaje_Sirf(puerto_, m, e));
  EXPECT_EQ(e.code, TErrorPr::kNotOffered);
  EXPECT_STREQ(e.message.Text(), "Error, received data is not SIRF protocol!");
}

TEST_F(Sirf, SemanaYHora) {
  // Week 200, time of week 0: 2003-06-22 00:00:00 GPS, 13 s ahead of UTC then.
  EXPECT_TRUE(Tiempo_Sirf(200, 0, Ms(2003, 7, 1)) == TTemps(2003, 6, 21, 23, 59, 47));
  // The 10-bit week after the 2019 wrap, and a full week number.
  EXPECT_TRUE(Tiempo_Sirf(2, 0, Ms(2019, 4, 24)) == TTemps(2019, 4, 20, 23, 59, 42));
  EXPECT_TRUE(Tiempo_Sirf(2050, 0, Ms(2005, 1, 1)) == TTemps(2019, 4, 20, 23, 59, 42));
  EXPECT_TRUE(Tiempo_Sirf(302, 0, Ms(2005, 6, 1)) == TTemps(2005, 6, 4, 23, 59, 47));

  TDatosGPSActual fix;
  EXPECT_FALSE(Lee_Navegacion_Sirf(std::string(40, '\x02'), fix, 0));
}

// The fix type is the low three bits of mode 1; bit 7 says corrections are applied.
// The dilution comes in units of 0.2.
TEST_F(Sirf, TipoDeFixYDilucion) {
  const struct {
    int modo;
    bool fix, diferencial;
  } casos[] = {{0x00, false, false}, {0x04, true, false}, {0x84, true, true},  {0x80, false, false},
               {0x40, false, false}, {0x13, true, false}, {0x14, true, false}, {0x07, true, false}};
  for (const auto& c : casos) {
    TDatosGPSActual fix;
    ASSERT_TRUE(Lee_Navegacion_Sirf(Navegacion(4360953, 579351, 4604558, c.modo, 302, 0), fix, Ms(2005, 6, 1)));
    EXPECT_EQ(fix.fix_valid != 0, c.fix) << std::hex << c.modo;
    EXPECT_EQ(fix.differential != 0, c.diferencial) << std::hex << c.modo;
    EXPECT_DOUBLE_EQ(fix.hdop, 1.4) << "raw 7";
  }
}

TEST_F(Sirf, SoloSatelites) {
  std::string rastreo(188, '\0');
  rastreo[0] = 4;
  std::string flujo;
  for (int i = 0; i < 50; ++i) flujo += Trama_Sirf(rastreo);
  Envia(flujo);
  LoteDatosGPSActual lote;
  TErrorPr e;
  EXPECT_EQ(sirf_.Pregunta_Datos_Actual(lote, puerto_, cancel_, 0, e), 0);
  EXPECT_STREQ(e.message.Text(), "Sirf error: No position messages received!");
  EXPECT_NE(lote.Actual().gsv_text.FindText("$QJXSIRFGSV,0,12,"), -1);
}

TEST_F(Sirf, Identificacion) {
  // The beeps are lines of the program log: those this test adds are counted.
  const auto beeps = [] {
    std::ifstream log(ProgramLog().Path().Text(), std::ios::binary);
    int n = 0;
    for (std::string l; std::getline(log, l);) n += l.rfind("Beep ", 0) == 0;
    return n;
  };
  const int antes = beeps();
  DString id, serie, otro, extra;
  // A frame after noise identifies the receiver.
  Envia(std::string(600, '\x55') + Trama_Sirf("\x09zz"));
  sirf_.Identifica(nullptr, id, puerto_, nullptr, cancel_, 0, serie, otro, extra, 0);
  EXPECT_STREQ(id.Text(), "Sirf");
  EXPECT_EQ(beeps(), antes);
  // Three reads of noise, then silence: the fourth failure is the one reported.
  Envia(Fin());
  TErrorPr e;
  try {
    sirf_.Identifica(nullptr, id, puerto_, nullptr, cancel_, 0, serie, otro, extra, 0);
  } catch (const TErrorPr& lanzado) {
    e = lanzado;
  }
  EXPECT_EQ(e.code, TErrorPr::kFailed);
  EXPECT_STREQ(e.message.Text(), "Timeout error in start byte");
  EXPECT_EQ(beeps(), antes + 1);
}

// Every navigation message of a SiRF capture replayed through the real-time
// reading: the fix it filled, with or without a position.
std::vector<TDatosGPSActual> Sirf::Reproduce(const std::string& ruta) {
  // Three frame reads of 500 bytes of noise end the reading (code 0).
  Envia(devtest::Bytes_Captura(ruta) + Fin());
  std::vector<TDatosGPSActual> fixes;
  for (int i = 0; i < 10000; ++i) {
    LoteDatosGPSActual lote;
    TErrorPr e;
    if (sirf_.Pregunta_Datos_Actual(lote, puerto_, cancel_, 0, e) == 0) {
      if (e.code == TErrorPr::kNotOffered) break;
      continue;
    }
    fixes.push_back(lote.Actual());
  }
  return fixes;
}

// gpsd's reports of the geodetic message (MID 41) hold its whole 1e-7 degrees: they
// are not the navigation message's.
bool DelMensajeGeodesico(const devtest::Informe& i) {
  const auto entero = [](double v) { return std::fabs(v * 1e7 - std::round(v * 1e7)) < 1e-3; };
  return i.Tiene("lat") && entero(i.num.at("lat")) && entero(i.num.at("lon"));
}

// The first TPV report at `segundos` (within `margen`) that is not the geodetic
// message's; its index in `informes`, or -1.
int TpvA(const std::vector<devtest::Informe>& informes, double segundos, double margen) {
  for (size_t k = 0; k < informes.size(); ++k) {
    const devtest::Informe& i = informes[k];
    if (i.clase != "TPV" || !i.texto.count("time") || DelMensajeGeodesico(i)) continue;
    if (std::fabs(devtest::SegundosIso(i.texto.at("time")) - segundos) < margen) return static_cast<int>(k);
  }
  return -1;
}

// Every navigation message of gpsd's SiRF captures against the report gpsd wrote for
// it: the fix flag (gpsd's mode 2 or 3), the position, the time and the HDOP.
TEST_F(Sirf, CadaFixComoLoInformaGpsd) {
  REQUIRE_SHARED_TESTDATA();
  struct Caso {
    const char* fichero;
    int y, m, d;        // when it was recorded: the clock of the replay
    size_t mensajes;    // navigation messages in it
    size_t fixes;       // those with a fix
    bool hdop_de_gpsd;  // gpsd reports the receiver's HDOP (below)
  } casos[] = {{"gpsd/bu303-moving.log", 2005, 6, 9, 12, 12, false},
               {"gpsd/bu303-climbing.log", 2005, 6, 9, 8, 8, false},
               {"gpsd/bu303-nofix.log", 2005, 6, 9, 7, 0, false},
               {"gpsd-sirf/ublox-sirf1.log", 2005, 6, 11, 7, 7, false},
               // Fix types 4, 3 and 4 with altitude hold (0x14, 0x13), six messages of
               // type 0 with the DOP mask flag (0x40), then type 4 again.
               {"gpsd-sirf/sirfstarv.log", 2019, 4, 24, 59, 53, true}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.fichero);
    platform::ManualClock reloj(Ms(c.y, c.m, c.d));
    platform::ScopedClock instalado(reloj);
    const std::string ruta = testenv::SharedTestdata() + c.fichero;
    const std::vector<TDatosGPSActual> fixes = Reproduce(ruta);
    std::vector<devtest::Informe> informes;
    for (const devtest::Paso& p : devtest::LeeChk(ruta + ".chk"))
      informes.insert(informes.end(), p.informes.begin(), p.informes.end());
    ASSERT_EQ(fixes.size(), c.mensajes);
    size_t con_fix = 0;
    for (size_t n = 0; n < fixes.size(); ++n) {
      const TDatosGPSActual& f = fixes[n];
      con_fix += f.fix_valid;
      // gpsd stamps the message with GPS time less its own count of leap seconds (18)
      // where the receiver does not tell it; the program with the count in force at
      // the fix's date (13 in 2005). The u-blox's own extension message carries UTC,
      // and gpsd reports that one, 9 ms later, instead of the navigation message.
      const double utc = f.time.ToSeconds(), gps = utc + Segundos_GPS_UTC(f.time);
      int k = TpvA(informes, gps - 18, 0.005);
      const bool propio = k >= 0;
      if (!propio) k = TpvA(informes, utc, 0.01);
      ASSERT_GE(k, 0) << "no report of gpsd for message " << n;
      const devtest::Informe& tpv = informes[static_cast<size_t>(k)];
      EXPECT_EQ(f.fix_valid != 0, tpv.num.at("mode") >= 2) << tpv.texto.at("time");
      if (!f.fix_valid) continue;
      // The same earth-centred metres; the other message's position within the
      // metre they are rounded to.
      const double margen = propio ? 1e-8 : 2e-5;
      EXPECT_NEAR(f.position.lat, tpv.num.at("lat"), margen) << tpv.texto.at("time");
      EXPECT_NEAR(f.position.lon, tpv.num.at("lon"), margen) << tpv.texto.at("time");
      // gpsd's SKY report after the fix holds the receiver's HDOP for the SiRFstar V
      // from its second message on; before it, and for the older receivers, DOPs
      // gpsd computes itself from the satellite geometry.
      const size_t s = static_cast<size_t>(k) + 1;
      if (c.hdop_de_gpsd && n > 0 && s < informes.size() && informes[s].clase == "SKY") {
        EXPECT_NEAR(f.hdop, informes[s].num.at("hdop"), 1e-9) << tpv.texto.at("time");
      }
    }
    EXPECT_EQ(con_fix, c.fixes);
  }
}

// The satellites of each tracker message of the SiRF-II and u-blox captures, through
// the satellite view, against gpsd's SKY report of it: position in the sky, signal
// (dB-Hz, as a GSV's) and use.
TEST_F(Sirf, SatelitesComoLosDeGpsd) {
  REQUIRE_SHARED_TESTDATA();
  TDatosGPSActual fix;
  EXPECT_FALSE(Sentencia_Satelites_Sirf(std::string(187, '\x04'), fix)) << "12 channels of 15 bytes";
  size_t comparados = 0;
  for (const char* fichero : {"gpsd/bu303-moving.log", "gpsd/bu303-climbing.log", "gpsd-sirf/ublox-sirf1.log"}) {
    SCOPED_TRACE(fichero);
    const std::string ruta = testenv::SharedTestdata() + fichero;
    Envia(devtest::Bytes_Captura(ruta) + std::string(500, '\x55'));  // read whole by the failing frame read
    std::vector<devtest::Informe> sky;
    for (const devtest::Paso& p : devtest::LeeChk(ruta + ".chk"))
      for (const devtest::Informe& i : p.informes)
        if (i.clase == "SKY" && !i.satelites.empty()) sky.push_back(i);
    // gpsd writes one SKY report per tracker message.
    size_t n = 0;
    MensajeSirf m;
    TErrorPr e;
    while (Lee_Mensaje_Sirf(puerto_, m, e)) {
      if (static_cast<uint8_t>(m.datos[0]) != 4) continue;
      ASSERT_LT(n, sky.size());
      ASSERT_TRUE(Sentencia_Satelites_Sirf(m.datos, fix));
      TVistaSatelites vista;
      vista.Lee_NMEA(fix.gsv_text.Text(), true, true);
      // gpsd leaves out the channels without a position in the sky.
      for (const devtest::Informe& s : devtest::LeeArray(sky[n].satelites)) {
        const int prn = static_cast<int>(s.num.at("PRN"));
        int k = 0;
        while (k < vista.Num_Satelites() && vista.Satelite(k).prn != prn) ++k;
        ASSERT_LT(k, vista.Num_Satelites()) << "satellite " << prn;
        const TInfoSatelite& nuestro = vista.Satelite(k);
        EXPECT_EQ(nuestro.elevation, s.num.at("el")) << prn;
        EXPECT_EQ(nuestro.azimuth, s.num.at("az")) << prn;
        EXPECT_NEAR(nuestro.signal, std::min(100.0, 2.0 * s.num.at("ss")), 1e-9) << prn;
        EXPECT_EQ(nuestro.used != 0, s.texto.at("used") == "true") << prn;
        ++comparados;
      }
      ++n;
    }
    EXPECT_EQ(e.code, TErrorPr::kNotOffered) << e.message.Text();
    EXPECT_EQ(n, sky.size());
  }
  EXPECT_GT(comparados, 150u);
}

TEST_F(Sirf, CapturaBinariaGarmin) {
  REQUIRE_SHARED_TESTDATA();
  const std::string ruta = testenv::SharedTestdata() + "gpsd/garmin18x-bin.log";
  Envia(devtest::Bytes_Captura(ruta));
  std::vector<TDatosGPSActual> fixes;
  int satelites = 0, errores = 0;
  for (;;) {
    TPaqueteRx p;
    TErrorPr e;
    if (!Recibe_Paquete(puerto_, p, 300, e)) {
      if (e.flag == 1) break;
      ++errores;  // the capture ends in the middle of a frame
      continue;
    }
    TDatosGPSActual fix;
    if (p.id == 114) {
      Sentencia_Satelites_Garmin(p.datos, fix);
      satelites += fix.satellites > 0;
    } else if (p.id == 51) {
      Lee_PVT_Garmin(800, p.datos, fix);
      fixes.push_back(fix);
    }
  }
  EXPECT_LE(errores, 1);
  EXPECT_EQ(satelites, 29);
  ASSERT_EQ(fixes.size(), 29u);
  std::vector<devtest::Informe> tpv;
  for (const devtest::Paso& p : devtest::LeeChk(ruta + ".chk"))
    for (const devtest::Informe& i : p.informes)
      if (i.clase == "TPV" && i.Tiene("lat")) tpv.push_back(i);
  ASSERT_EQ(tpv.size(), 29u);
  for (size_t k = 0; k < fixes.size(); ++k) {
    // The receiver's dates are 1024 weeks back: they come out in December 2019.
    EXPECT_NEAR(fixes[k].time.ToSeconds(), devtest::SegundosIso(tpv[k].texto.at("time")), 0.005) << k;
    EXPECT_NEAR(fixes[k].position.lat, tpv[k].num.at("lat"), 1e-8);
    EXPECT_NEAR(fixes[k].position.lon, tpv[k].num.at("lon"), 1e-8);
    EXPECT_NEAR(*fixes[k].altitude, tpv[k].num.at("altMSL"), 0.01);
    EXPECT_NEAR(*fixes[k].speed, tpv[k].num.at("speed"), 0.01);
  }
}

}  // namespace
