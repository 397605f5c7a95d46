// The links' stream reader and the text protocols' real-time read: the rules that
// merge sentences into a fix, and real captures replayed on a pseudo-terminal giving
// the same fixes as the offline parse of the same bytes.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devices/sentencia_nmea.h"
#include "devices/datos_gps_actual.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "devices/lector_nmea.h"
#include "devices/lista_puertos_serie.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/common/test_env.h"
#include "tests/devices/capturas.h"
#include "tests/geodesy/referencia.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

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
  // A sentence split across reads is merged once its line end comes.
  EXPECT_TRUE(Lee(lector, fix, gga.substr(0, 30)).empty());
  EXPECT_FALSE(lector.Ciclo_Pendiente());
  EXPECT_TRUE(Lee(lector, fix, gga.substr(30)).empty());
  EXPECT_TRUE(lector.Ciclo_Pendiente());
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
  EXPECT_TRUE(Lee(lector, fix, gll).empty());
  EXPECT_EQ(Lee(lector, fix, gga + gll + vtg), std::vector<int>{1});
  EXPECT_FALSE(lector.Acepta_GLL());
  EXPECT_EQ(lector.Contador(), 0);  // a cycle with a position is pending: nothing counts
  // Fifty sentences without a position end the read: status no data, GLL counts again
  // (the first VTG, a second one in the cycle, hands the pending cycle over).
  std::string muchos;
  for (int i = 0; i < 50; ++i) muchos += vtg;
  EXPECT_EQ(Lee(lector, fix, muchos), (std::vector<int>{1, 0}));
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
  EXPECT_TRUE(Lee(con_fix, f, gga + once + gsv).empty());
  EXPECT_TRUE(con_fix.Ciclo_Pendiente());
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

std::string ConSuma(const std::string& cuerpo) {
  char cs[8];
  std::snprintf(cs, sizeof cs, "*%02X\r\n", Checksum_NMEA(cuerpo.data(), cuerpo.data() + cuerpo.size()));
  return "$" + cuerpo + cs;
}

// A receiver's second: RMC, GGA (altitude 100 + the second) and VTG in the order given.
std::string Segundo(int s, const std::vector<std::string>& orden) {
  char hora[16], alt[16];
  std::snprintf(hora, sizeof hora, "1000%02d", s);
  std::snprintf(alt, sizeof alt, "%d.0", 100 + s);
  std::string out;
  for (const std::string& t : orden) {
    if (t == "RMC") out += ConSuma(std::string("GPRMC,") + hora + ",A,4807.038,N,01131.000,E,010.0,186.5,010624,,");
    if (t == "GGA") out += ConSuma(std::string("GPGGA,") + hora + ",4807.038,N,01131.000,E,1,08,0.9," + alt + ",M,46.9,M,,");
    if (t == "VTG") out += ConSuma("GPVTG,186.5,T,,M,010.0,N,018.5,K");
    if (t == "GSA") out += ConSuma("GPGSA,A,3,01,02,03,,,,,,,,,,1.6,0.9,1.3");
  }
  return out;
}

// The sentences of one second make one fix, whatever their order: each fix handed
// over carries its own second's GGA altitude (never the previous one's, never none
// once the GGA came), no second is handed over twice, and once the receiver's cycle
// is known a second is handed over at its last sentence, not at the next second.
TEST(LectorNMEA, UnCicloUnFijoEnCualquierOrden) {
  const std::vector<std::vector<std::string>> ordenes = {
      {"RMC", "GGA"}, {"GGA", "RMC"}, {"RMC", "GGA", "VTG", "GSA"}, {"VTG", "GGA", "RMC"}, {"GGA"}, {"GSA", "RMC", "GGA"}};
  for (const auto& orden : ordenes) {
    SCOPED_TRACE(orden.front() + " first, " + std::to_string(orden.size()) + " sentences");
    TLectorNMEA lector;
    TDatosGPSActual fix;
    TConfigPuerto config;
    config.opcion = false;
    std::vector<int> segundos;
    for (int s = 0; s < 6; ++s) {
      lector.Anyade(Segundo(s, orden).data(), Segundo(s, orden).size());
      for (int r; (r = lector.Siguiente(fix, config, 50)) >= 0;) {
        ASSERT_EQ(r, 1);
        const int t = static_cast<int>(fix.time.seconds);
        segundos.push_back(t);
        ASSERT_TRUE(fix.altitude) << "second " << t;
        EXPECT_FLOAT_EQ(*fix.altitude, 100.0f + t);
        if (std::find(orden.begin(), orden.end(), "GGA") != orden.end() && orden.size() > 1) {
          EXPECT_NEAR(fix.speed.value_or(-1), 10.0 * 1852.0 / 3600.0, 1e-9);
        }
      }
      // From the second cycle on, the second is out before the next one starts.
      if (s >= 1) EXPECT_EQ(segundos.back(), s) << "second " << s << " waited for the next";
    }
    EXPECT_FALSE(lector.Cierra_Ciclo());
    EXPECT_EQ(segundos, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  }

  // A cycle seen once without its last sentence (damaged on the line) hands the next
  // one over early; the late GGA is merged, the second is not handed over twice, and
  // the cycle after is whole again.
  TLectorNMEA lector;
  TDatosGPSActual fix;
  TConfigPuerto config;
  config.opcion = false;
  std::vector<int> segundos;
  std::vector<float> altitudes;
  const auto lee = [&](const std::string& texto) {
    lector.Anyade(texto.data(), texto.size());
    for (int r; (r = lector.Siguiente(fix, config, 50)) >= 0;) {
      segundos.push_back(static_cast<int>(fix.time.seconds));
      altitudes.push_back(fix.altitude.value_or(-1));
    }
  };
  lee(Segundo(0, {"RMC", "GGA"}) + Segundo(1, {"RMC"}) + Segundo(2, {"RMC", "GGA"}) + Segundo(3, {"RMC", "GGA"}) +
      Segundo(4, {"RMC", "GGA"}));
  EXPECT_EQ(segundos, (std::vector<int>{0, 1, 2, 3, 4}));
  // Second 1 had no altitude: none, not second 0's; second 2 went at its RMC (its
  // GGA came late), so without one; second 3 was waited for again.
  EXPECT_EQ(altitudes, (std::vector<float>{100, -1, -1, 103, 104}));
}

// A receiver of two satellite systems sends each sentence once per system: the live
// read hands each second over once, whole (its altitude), at the second's last part.
TEST(LectorNMEA, UnReceptorDeDosSistemasDaCadaSegundoUnaVez) {
  std::ifstream f(testenv::SourceDir() + "/tests/data/devices/dos_constelaciones.nmea", std::ios::binary);
  ASSERT_TRUE(f.is_open());
  std::stringstream captura;
  captura << f.rdbuf();
  TLectorNMEA lector;
  TDatosGPSActual fix;
  TConfigPuerto config;
  config.opcion = false;
  lector.Anyade(captura.str().data(), captura.str().size());
  std::vector<int> segundos;
  for (int r; (r = lector.Siguiente(fix, config, 50)) >= 0;) {
    ASSERT_EQ(r, 1);
    const int t = static_cast<int>(fix.time.seconds);
    segundos.push_back(t);
    ASSERT_TRUE(fix.altitude) << "second " << t;
    EXPECT_NEAR(*fix.altitude, 250.8 + 0.3 * (t - 39), 1e-3) << "second " << t;
    EXPECT_EQ(fix.time.day, 4) << "second " << t;
  }
  EXPECT_FALSE(lector.Cierra_Ciclo());
  EXPECT_EQ(segundos, (std::vector<int>{39, 40, 41, 42, 43, 44, 45, 46, 47, 48}));
}

// The date each sentence of a stream leaves on the fix. A date the calendar does
// not have is refused as a damaged one: the time of day is taken on the date of
// the fix, the next day once it passed midnight. A sentence that comes late
// from before midnight, its date damaged or missing, is dated the day before,
// and the sentences after it keep their day.
TEST(LectorNMEA, UnaFechaImposibleOUnaSentenciaTardiaNoMuevenElDia) {
  struct Sentencia {
    const char* hora;
    const char* fecha;  // null: a GGA, which has none
    const char* fijo;   // the fix's date and time once it was read
  };
  struct Caso {
    const char* nombre;
    std::vector<Sentencia> sentencias;
  };
  const Caso casos[] = {
      {"31 February after midnight",
       {{"235959", "280223", "2023-02-28 23:59:59"},
        {"000000", "310223", "2023-03-01 00:00:00"},
        {"000001", nullptr, "2023-03-01 00:00:01"}}},
      {"31 June at noon", {{"120000", "150623", "2023-06-15 12:00:00"}, {"120001", "310623", "2023-06-15 12:00:01"}}},
      {"29 February of a leap year and of another",
       {{"120000", "290224", "2024-02-29 12:00:00"}, {"120001", "290223", "2024-02-29 12:00:01"}}},
      {"a late damaged date after midnight",
       {{"235959", "010323", "2023-03-01 23:59:59"},
        {"000000", "020323", "2023-03-02 00:00:00"},
        {"235959", "02x323", "2023-03-01 23:59:59"},
        {"000001", nullptr, "2023-03-02 00:00:01"},
        {"000002", "", "2023-03-02 00:00:02"}}},
      {"a GGA minutes late after midnight",
       {{"000130", "020323", "2023-03-02 00:01:30"},
        {"235800", nullptr, "2023-03-01 23:58:00"},
        {"000131", nullptr, "2023-03-02 00:01:31"}}},
      {"a damaged date after midnight",
       {{"235959", "010323", "2023-03-01 23:59:59"}, {"000000", "0x0323", "2023-03-02 00:00:00"}}},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    TLectorNMEA lector;
    TDatosGPSActual fix;
    for (const Sentencia& s : caso.sentencias) {
      const std::string linea =
          s.fecha != nullptr
              ? ConSuma(std::string("GPRMC,") + s.hora + ",A,4807.038,N,01131.000,E,010.0,186.5," + s.fecha + ",,")
              : ConSuma(std::string("GPGGA,") + s.hora + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,");
      Lee(lector, fix, linea);
      char visto[32];
      std::snprintf(visto, sizeof visto, "%04d-%02d-%02d %02d:%02d:%02d", fix.time.year, fix.time.month, fix.time.day,
                    fix.time.hour, fix.time.minute, static_cast<int>(fix.time.seconds));
      EXPECT_STREQ(visto, s.fijo) << linea;
    }
  }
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
    devtest::Reproduce(lineas, config, offline, {}, [&](const TDatosGPSActual& f, bool) { esperados.push_back(Toma(f)); });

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
      } else if (error.message.Compare("No NMEA position sentences are received") != 0 && todo_escrito) {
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

// A pseudo-terminal whose other end is the link's port (4800 baud), the language
// texts loaded; all closed at the end.
struct PuertoPty {
  PuertoPty() {
    DString e;
    abierto = Idioma().Configure(0, e);
    char nombre[256];
    abierto = abierto && ::openpty(&master, &slave, nombre, nullptr, nullptr) == 0 &&
              puerto.Open_Device(nombre, 4800, false);
  }
  ~PuertoPty() {
    puerto.Cierra_Puerto();
    ::close(master);
    ::close(slave);
  }
  int master = -1, slave = -1;
  TPuertoCom puerto;
  bool abierto = false;
};

// The connect wait, the identification and the position sent, on a pseudo-terminal:
// noise before the first sentence is dropped, 150 bytes without one are refused.
TEST(LectorNMEA, ConexionIdentificacionYEnvio) {
  PuertoPty pty;
  ASSERT_TRUE(pty.abierto);
  const int master = pty.master;
  TPuertoCom& puerto = pty.puerto;
  TProtocoloNMEA nmea;
  TCancelacion cancel{0};
  DString id, t2, t3, t4;
  TErrorPr error;
  const std::string gsv = "$GPGSV,1,1,01,05,40,083,55*42\r\n";
  const std::string ruido(50, 'x');
  ASSERT_EQ(::write(master, (ruido + gsv).data(), ruido.size() + gsv.size()),
            static_cast<ssize_t>(ruido.size() + gsv.size()));
  ASSERT_EQ(nmea.ConectaP(nullptr, puerto, id, cancel, nullptr, 14, t2, t3, t4, 1, error), 1);
  EXPECT_EQ(puerto.lector_nmea.Pendiente().rfind("$GPGSV", 0), 0u);
  nmea.Identifica(nullptr, id, puerto, nullptr, cancel, 0, t2, t3, t4, 14);
  EXPECT_STREQ(id.Text(), "NMEA");

  const std::string basura(150, 'y');
  ASSERT_EQ(::write(master, basura.data(), basura.size()), 150);
  EXPECT_EQ(nmea.ConectaP(nullptr, puerto, id, cancel, nullptr, 14, t2, t3, t4, 0, error), 0);
  EXPECT_STREQ(error.message.Text(),
               "Error: Receiving no-nmea bytes. Perhaps the GPS is using an other protocol.");
  // Orders that only send wait for nothing.
  EXPECT_EQ(nmea.ConectaP(nullptr, puerto, id, cancel, nullptr, 1, t2, t3, t4, 0, error), 1);

  TDatosGPSActual fix;
  fix.position.lat = 52.219065;
  fix.position.lon = 21.010851667;
  fix.time = TTemps(2024, 7, 1, 9, 38, 2);
  EXPECT_EQ(nmea.Envia_Punto(puerto, fix), 1);
  char buf[256];
  const ssize_t n = ::read(master, buf, sizeof buf);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)).rfind("$GPGGA,093802,5213.143900,N,02100.651100,E,1,", 0), 0u)
      << std::string(buf, static_cast<size_t>(n));
}

// A port search asks the device to answer: a receiver that sends once a second
// and is between its sentences when the connect wait's one pass ends is still
// identified by the sentence that comes within the read time-out.
TEST(LectorNMEA, ASearchsConnectionListensForTheNextSentenceOfAReceiverBetweenItsSentences) {
  PuertoPty pty;
  ASSERT_TRUE(pty.abierto);
  const int plazo = Config().Comm_NNEA_Timeout.Value();
  Config().Comm_NNEA_Timeout.Set(10000);
  TProtocoloNMEA nmea;
  TCancelacion cancel{0};
  DString id, t2, t3, t4;
  TErrorPr error;
  const std::string gsv = "$GPGSV,1,1,01,05,40,083,55*42\r\n";
  std::thread receptor([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(::write(pty.master, gsv.data(), gsv.size()), static_cast<ssize_t>(gsv.size()));
  });
  EXPECT_EQ(nmea.ConectaP(nullptr, pty.puerto, id, cancel, nullptr, 14, t2, t3, t4, 0, error), 1) << error.message.Text();
  receptor.join();
  EXPECT_STREQ(id.Text(), "NMEA");
  Config().Comm_NNEA_Timeout.Set(plazo);
}

// Uploads go a sentence at a time, each waypoint as a waypoint sentence and each
// track point as a position; the user's cancel stops them after the sentence on
// the line (a waypoint upload ends with the cancel error, a track upload quietly).
TEST(LectorNMEA, SubidasUnaSentenciaALaVez) {
  geotest::CargaDatums();
  PuertoPty pty;
  ASSERT_TRUE(pty.abierto);
  const int master = pty.master;
  TPuertoCom& puerto = pty.puerto;
  // The lines the device received so far.
  const auto recibidas = [master] {
    std::string todo;
    char buf[512];
    for (pollfd p{master, POLLIN, 0}; ::poll(&p, 1, 200) > 0;) {
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      todo.append(buf, static_cast<size_t>(n));
    }
    std::vector<std::string> lineas;
    for (size_t a = 0, b; (b = todo.find('\n', a)) != std::string::npos; a = b + 1)
      lineas.push_back(todo.substr(a, b - a));
    return lineas;
  };
  TBalizas balizas;
  for (const char* n : {"casa", "Lago"}) {
    auto* b = new TBaliza();
    b->nombre = n;
    b->posicion.lat = 46.5;
    b->posicion.lon = 7.25;
    balizas.Anyade_Baliza(b);
  }
  VectorP<TVolGPS> tracks(1, 1, true);
  auto* t = new TVolGPS(nullptr);
  for (int i = 0; i < 2; ++i) {
    auto* p = new TPuntVol();
    p->posicion.lat = 46.0;
    p->posicion.lon = 7.0 + 0.001 * i;
    p->Pon_Segundos(1715940000.0 + 10 * i);
    t->Anyade_Punto(p, false);
  }
  tracks.Insert(t, -1);
  TProtocoloNMEA nmea;
  TCancelacion cancel{0};
  nmea.Envia_Balizas(nullptr, balizas, puerto, cancel);
  std::vector<std::string> l = recibidas();
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[0].rfind("$GPWPL,4630.000,N,00715.000,E,CASA*", 0), 0u) << l[0];
  EXPECT_EQ(l[1].rfind("$GPWPL,4630.000,N,00715.000,E,LAGO*", 0), 0u) << l[1];

  cancel.store(1);
  nmea.Envia_Tracks(nullptr, tracks, puerto, cancel);
  l = recibidas();
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0].rfind("$GPGGA,", 0), 0u) << l[0];
  try {
    nmea.Envia_Balizas(nullptr, balizas, puerto, cancel);
    ADD_FAILURE() << "no error";
  } catch (const TErrorPr& err) {
    EXPECT_STREQ(err.message.Text(), LanguageText("Comunicaciones", 8).Text());
  }
  EXPECT_EQ(recibidas().size(), 1u);
}

// An instrument on the auxiliary input port adds to the receiver's fix; every line
// of the main port is repeated on the auxiliary output port.
TEST(LectorNMEA, PuertosAuxiliares) {
  int m[3], e[3];
  char nombres[3][256];
  for (int i = 0; i < 3; ++i) ASSERT_EQ(::openpty(&m[i], &e[i], nombres[i], nullptr, nullptr), 0);
  TPuertoCom puerto;
  ASSERT_TRUE(puerto.Open_Device(nombres[0], 4800, false));
  puerto.aux_entrada = std::make_unique<TRscombase>();
  ASSERT_TRUE(puerto.aux_entrada->Open_Device(nombres[1], 4800, false));
  puerto.aux_salida = std::make_unique<TRscombase>();
  ASSERT_TRUE(puerto.aux_salida->Open_Device(nombres[2], 4800, false));
  const std::string hdt = "$HEHDT,274.07,T*19\r\n";
  const std::string gga = "$GPGGA,093802,5213.1439,N,02100.6511,E,1,10,0.9,137.2,M,36.2,M,,*40\r\n";
  ASSERT_EQ(::write(m[1], hdt.data(), hdt.size()), static_cast<ssize_t>(hdt.size()));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(::write(m[0], gga.data(), gga.size()), static_cast<ssize_t>(gga.size()));
  TProtocoloNMEA nmea;
  LoteDatosGPSActual lote;
  TCancelacion cancel{0};
  TErrorPr error;
  ASSERT_EQ(nmea.Pregunta_Datos_Actual(lote, puerto, cancel, 0, error), 1) << error.message.Text();
  EXPECT_NEAR(lote.Actual().true_heading.value_or(-1), 274.07 * M_PI / 180, 1e-9);
  char buf[256];
  const ssize_t n = ::read(m[2], buf, sizeof buf);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(std::max<ssize_t>(n, 0))), gga);
  puerto.Cierra_Puerto();
  for (int i = 0; i < 3; ++i) {
    ::close(m[i]);
    ::close(e[i]);
  }
}

// Two live links on one shared protocol object, each with its own pseudo-terminal,
// while a third thread rebuilds the port list as a port search does: each link gets
// its own receiver's fixes (run under ThreadSanitizer too).
TEST(LectorNMEA, DosEnlacesEnParaleloSobreUnProtocolo) {
  TProtocoloNMEA nmea;
  struct Enlace {
    int master = -1, slave = -1;
    TPuertoCom puerto;
    std::string gga;
    int fijos = 0;
    double lat = 0;
  } enlaces[2];
  enlaces[0].gga = "$GPGGA,093802,5213.1439,N,02100.6511,E,1,10,0.9,137.2,M,36.2,M,,*40\r\n";
  enlaces[1].gga = "$GPGGA,093802,4130.5000,N,00210.2500,E,1,10,0.9,137.2,M,36.2,M,,*4D\r\n";
  for (Enlace& e : enlaces) {
    char nombre[256];
    ASSERT_EQ(::openpty(&e.master, &e.slave, nombre, nullptr, nullptr), 0);
    ASSERT_TRUE(e.puerto.Open_Device(nombre, 4800, false));
  }
  std::vector<std::thread> hilos;
  for (Enlace& e : enlaces) {
    hilos.emplace_back([&e] {
      for (int i = 0; i < 50; ++i)
        if (::write(e.master, e.gga.data(), e.gga.size()) != static_cast<ssize_t>(e.gga.size())) return;
    });
    hilos.emplace_back([&e, &nmea] {
      LoteDatosGPSActual lote;
      TCancelacion cancel{0};
      TErrorPr error;
      while (e.fijos < 50 && nmea.Pregunta_Datos_Actual(lote, e.puerto, cancel, 0, error) == 1) {
        ++e.fijos;
        e.lat = lote.Actual().position.lat;
      }
    });
  }
  hilos.emplace_back([] {
    for (int i = 0; i < 20; ++i) Lista_Puertos_Serie().Actualiza();
  });
  for (std::thread& h : hilos) h.join();
  EXPECT_EQ(enlaces[0].fijos, 50);
  EXPECT_EQ(enlaces[1].fijos, 50);
  EXPECT_NEAR(enlaces[0].lat, 52.219065, 1e-6);
  EXPECT_NEAR(enlaces[1].lat, 41.508333, 1e-6);
  for (Enlace& e : enlaces) {
    e.puerto.Cierra_Puerto();
    ::close(e.master);
    ::close(e.slave);
  }
}

}  // namespace

namespace {

// The dialogue line reader: a line that comes in two pieces is joined, the bytes
// after it stay pending for the next call, a text without a line end is taken
// whole, and a device that stops talking ends the read with the receive error.
TEST(LectorNMEA, LineasDeDialogo) {
  PuertoPty pty;
  ASSERT_TRUE(pty.abierto);
  const int master = pty.master;
  TPuertoCom& puerto = pty.puerto;
  TProtocoloNMEA nmea;
  std::thread dispositivo([master] {
    const std::string a = "$PMGNCSM,5", b = "A*1F\r\nOK\r\nSIN FIN";
    if (::write(master, a.data(), a.size()) < 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    if (::write(master, b.data(), b.size()) < 0) return;
  });
  std::string linea;
  EXPECT_EQ(nmea.Lee_Linea(puerto, linea, true, 8), 15);
  EXPECT_EQ(linea, "$PMGNCSM,5A*1F\r");
  dispositivo.join();
  EXPECT_EQ(nmea.Lee_Linea(puerto, linea, true, 8), 3);
  EXPECT_EQ(linea, "OK\r");
  EXPECT_EQ(nmea.Lee_Linea(puerto, linea, false, 1), 7);
  EXPECT_EQ(linea, "SIN FIN");
  try {
    nmea.Lee_Linea(puerto, linea, true, 2);
    ADD_FAILURE() << "no error";
  } catch (const TErrorPr& err) {
    EXPECT_EQ(err.code, TErrorPr::kFailed);
    EXPECT_STREQ(err.message.Text(), LanguageText("Comunicaciones", 1).Text());
  }
  // Without the throw flag an empty read gives an empty line.
  EXPECT_EQ(nmea.Lee_Linea(puerto, linea, false, 1), 0);
  EXPECT_EQ(linea, "");
}

// On a slow line a sentence reaches the port in pieces well apart (longer than a
// character interval, shorter than a read's wait): the reader waits for the line's
// end instead of handing back its first piece, and the bytes after it stay pending.
TEST(LectorNMEA, LineaLentaEnTrozos) {
  struct Caso {
    const char* que;
    std::vector<std::string> trozos;
    std::string linea, siguiente;
  };
  const Caso casos[] = {
      {"cut inside the sentence",
       {"$GPWPL,4807.038,N,", "01131.000,E,W", "PT1*5C\r\n$PMGNCSM,5A*1F\r\n"},
       "$GPWPL,4807.038,N,01131.000,E,WPT1*5C\r",
       "$PMGNCSM,5A*1F\r"},
      {"cut between CR and LF", {"OK\r", "\nFIN\r\n"}, "OK\r", "FIN\r"},
  };
  for (const Caso& c : casos) {
    PuertoPty pty;
    ASSERT_TRUE(pty.abierto);
    const int master = pty.master;
    TPuertoCom& puerto = pty.puerto;
    TProtocoloNMEA nmea;
    std::thread dispositivo([master, &c] {
      for (const std::string& t : c.trozos) {
        if (::write(master, t.data(), t.size()) < 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
      }
    });
    std::string linea;
    EXPECT_EQ(nmea.Lee_Linea(puerto, linea, true, 8), static_cast<int>(c.linea.size())) << c.que;
    EXPECT_EQ(linea, c.linea) << c.que;
    EXPECT_EQ(nmea.Lee_Linea(puerto, linea, true, 8), static_cast<int>(c.siguiente.size())) << c.que;
    EXPECT_EQ(linea, c.siguiente) << c.que;
    dispositivo.join();
  }
}

}  // namespace
