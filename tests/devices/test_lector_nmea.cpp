// The links' stream reader and the text protocols' real-time read: the rules that
// merge sentences into a fix, and real captures replayed on a pseudo-terminal giving
// the same fixes as the offline parse of the same bytes.
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "devices/datos_gps_actual.h"
#include "devices/lector_nmea.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "services/config.h"
#include "tests/common/test_env.h"
#include "tests/devices/capturas.h"

namespace {

// Feeds text and runs reads until no complete line is left: the results in order.
std::vector<int> Lee(TLectorNMEA& lector, TDatosGPSActual& fix, const std::string& texto, int limite = 50) {
  TConfigPuerto config;
  config.opcion = false;
  lector.Anyade(texto.data(), texto.size());
  std::vector<int> r;
  for (int x; (x = lector.Siguiente(fix, config, limite)) >= 0;) r.push_back(x);
  return r;
}

TEST(LectorNMEA, LineasTroceadasYEntradaAcotada) {
  TLectorNMEA lector;
  TDatosGPSActual fix;
  const std::string gga = "$GPGGA,093802,5213.1439,N,02100.6511,E,1,10,0.9,137.2,M,36.2,M,,*40\r\n";
  // A sentence split across reads completes once its line end comes.
  EXPECT_TRUE(Lee(lector, fix, gga.substr(0, 30)).empty());
  EXPECT_EQ(Lee(lector, fix, gga.substr(30)), std::vector<int>{1});
  EXPECT_NEAR(fix.position.lat, 52.219065, 1e-9);
  EXPECT_EQ(fix.status, kEstadoRecibiendo);
  // Zero bytes inside a line become blanks; a line of noise counts nothing.
  std::string ruido("x\0y\r\n", 5);
  EXPECT_TRUE(Lee(lector, fix, ruido).empty());
  EXPECT_EQ(lector.Contador(), 0);
  // Bytes without line ends never grow the pending input beyond its bound.
  const std::string basura(200000, 'z');
  EXPECT_TRUE(Lee(lector, fix, basura).empty());
  EXPECT_EQ(lector.Pendientes(), TLectorNMEA::kMaxPendiente);
}

TEST(LectorNMEA, ReglasDeLaLectura) {
  const std::string gll = "$GPGLL,5213.1439,N,02100.6511,E,093803,A,D*49\r\n";
  const std::string gga = "$GPGGA,093804,5213.1439,N,02100.6511,E,1,10,0.9,137.2,M,36.2,M,,*46\r\n";
  const std::string vtg = "$GPVTG,226,T,222,M,004.0,N,0007.4,K,D*15\r\n";
  const std::string gsv = "$GPGSV,1,1,01,05,40,083,55*42\r\n";
  TLectorNMEA lector;
  TDatosGPSActual fix;
  // A receiver sending only GLL gives positions; after one GGA its GLL is left aside.
  EXPECT_EQ(Lee(lector, fix, gll), std::vector<int>{1});
  EXPECT_EQ(Lee(lector, fix, gga + gll + vtg), std::vector<int>{1});
  EXPECT_FALSE(lector.Acepta_GLL());
  EXPECT_EQ(lector.Contador(), 2);
  // Fifty sentences without a position end the read: status no data, GLL counts again.
  std::string muchos;
  for (int i = 0; i < 50; ++i) muchos += vtg;
  EXPECT_EQ(Lee(lector, fix, muchos), std::vector<int>{0});
  EXPECT_EQ(fix.status, kEstadoSinDatos);
  EXPECT_TRUE(lector.Acepta_GLL());

  // Without a fix, the eleventh other sentence being a GSV makes a satellites-only
  // record; with a valid fix it never cuts the cycle.
  TLectorNMEA sin_fix;
  TDatosGPSActual f;
  std::string once;
  for (int i = 0; i < 11; ++i) once += gsv;
  EXPECT_EQ(Lee(sin_fix, f, once + gsv), std::vector<int>{1});
  EXPECT_EQ(f.fix_valid, 0);
  TLectorNMEA con_fix;
  EXPECT_EQ(Lee(con_fix, f, gga + once + gsv), std::vector<int>{1});
  EXPECT_EQ(f.fix_valid, 1);

  // An echo sounder's depth (feet converted) becomes the altitude of later positions.
  TLectorNMEA sonda;
  TDatosGPSActual barco;
  Lee(sonda, barco, "$SDDBT,32.8,f,10.0,M,5.5,F*0E\r\n" + gga);
  ASSERT_TRUE(barco.altitude);
  EXPECT_NEAR(*barco.altitude, 32.8 * 0.3048, 1e-4);
  EXPECT_EQ(barco.depth_ok, 1);

  // A wrong checksum counts nothing while checksums are required.
  TLectorNMEA danyada;
  TDatosGPSActual d;
  EXPECT_TRUE(Lee(danyada, d, "$GPVTG,226,T,222,M,004.0,N,0007.4,K,D*14\r\n").empty());
  EXPECT_EQ(danyada.Contador(), 0);
}

TEST(LectorNMEA, AyudasHexadecimales) {
  EXPECT_EQ(Texto_Hex_A_Entero("FFFE"), -2);
  EXPECT_EQ(Texto_Hex_A_Entero("7FF"), 2047);
  EXPECT_EQ(Texto_Hex_A_Entero("8"), -8);
  EXPECT_EQ(Texto_Hex_A_Entero("7FFFFFFF"), 2147483647);
  EXPECT_EQ(Texto_Hex_A_Entero("123456789"), 0x12345678);
  EXPECT_EQ(Texto_Hex_A_Entero(""), 0);
  const char buf[] = "ab@@OK";
  EXPECT_EQ(Busca_Bytes(buf, 6, "@@OK", -1), 2);  // a match ending at the last byte
  EXPECT_EQ(Busca_Bytes(buf, 6, "OKx", 3), -1);
  EXPECT_EQ(Busca_Bytes(buf, 2, "abc", 3), -1);
}

// One fix as the comparison sees it.
struct Fijo {
  int valido;
  double lat, lon;
  int hora, minuto;
  float segundos;
  float altitud;
  double velocidad;
  bool operator==(const Fijo&) const = default;
};

Fijo Toma(const TDatosGPSActual& f) {
  return {f.fix_valid,    f.position.lat,           f.position.lon,      f.time.hour, f.time.minute,
          f.time.seconds, f.altitude.value_or(-1), f.speed.value_or(-1)};
}

// Every NMEA capture written line by line to a pseudo-terminal, read by the NMEA
// protocol's real-time read: the fixes it yields are those of the offline parse.
TEST(LectorNMEA, CapturasPorPseudoTerminalComoSinPuerto) {
  REQUIRE_SHARED_TESTDATA();
  const int plazo = Config().Comm_NNEA_Timeout.Value();
  Config().Comm_NNEA_Timeout.Set(400);  // the end of a capture shows sooner
  TProtocoloNMEA nmea;
  int capturas = 0;
  for (const std::string& c : devtest::Capturas()) {
    if (devtest::EsBinaria(c)) continue;
    const std::vector<std::string> lineas = devtest::Lineas(devtest::CarpetaGpsd() + c);
    TConfigPuerto config;
    std::vector<Fijo> esperados;
    TDatosGPSActual offline;
    devtest::Reproduce(lineas, config, offline, [&](size_t, const char*, bool posicion) {
      if (posicion) esperados.push_back(Toma(offline));
    });

    int master = -1, slave = -1;
    char nombre[256];
    ASSERT_EQ(::openpty(&master, &slave, nombre, nullptr, nullptr), 0);
    TPuertoCom puerto;
    ASSERT_TRUE(puerto.Open_Device(nombre, 4800, false)) << nombre;
    std::atomic<bool> escrito{false};
    std::thread dispositivo([&] {
      struct Fin {
        std::atomic<bool>& e;
        ~Fin() { e = true; }
      } fin{escrito};
      for (const std::string& l : lineas) {
        const std::string s = l + "\r\n";
        for (size_t hecho = 0; hecho < s.size();) {
          const ssize_t n = ::write(master, s.data() + hecho, s.size() - hecho);
          if (n <= 0) return;
          hecho += static_cast<size_t>(n);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      }
    });
    LoteDatosGPSActual lote;
    TCancelacion cancel{0};
    std::vector<Fijo> leidos;
    TErrorPr error;
    // Reads until the device has written everything and is silent; reads that
    // found no position sentence go on.
    for (;;) {
      const bool todo_escrito = escrito;
      if (nmea.Pregunta_Datos_Actual(lote, puerto, cancel, 0, error) != 0) {
        leidos.push_back(Toma(lote.Actual()));
      } else if (error.message.Compare("No se reciben mensajes NMEA de posicion") != 0 && todo_escrito) {
        break;
      }
    }
    dispositivo.join();
    puerto.Cierra_Puerto();
    ::close(master);
    ::close(slave);
    EXPECT_EQ(leidos.size(), esperados.size()) << c;
    for (size_t i = 0; i < std::min(leidos.size(), esperados.size()); ++i)
      if (!(leidos[i] == esperados[i])) {
        ADD_FAILURE() << c << ": fix " << i << " differs";
        break;
      }
    ++capturas;
  }
  Config().Comm_NNEA_Timeout.Set(plazo);
  EXPECT_GE(capturas, 15);
}

}  // namespace
