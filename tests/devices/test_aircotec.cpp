// Aircotec instruments against a scripted instrument on a pseudo-terminal whose
// flight lines and packets come from the encoder of the protocol tables
// (codificador_instrumentos.h): TNCOM and PWC flights, waypoint and route packets
// both ways, and the waypoint packet's checks on bytes in memory.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/temps.h"
#include "devices/aircotec_lineas.h"
#include "devices/evento_gps.h"
#include "devices/protocolos.h"
#include "devices/puerto_com.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/ruta.h"
#include "services/idioma.h"
#include "tests/devices/codificador_instrumentos.h"
#include "tests/devices/transferencia.h"
#include "tests/geodesy/referencia.h"
#include "tracks/punt_vol.h"
#include "tracks/vol_gps.h"

namespace {

using namespace devtest;

// Builds the expected times; the tests pass UTC values, as the points they check hold UTC.
double Segundos(int y, int mo, int d, int h, int mi, int s) { return TTemps(y, mo, d, h, mi, s).ToSeconds(); }

// Shared set-up for the tests that need a port: one scripted device, one port on it, a cancel flag
// and a recorder of progress messages. gtest builds a new object for each test, so the flag starts
// at 0 every time.
class Aircotec : public ::testing::Test {
 protected:
  void SetUp() override {
    geotest::CargaDatums();
    zona_ = TimeZoneOffset;
    // The offset is what must be added to local time to get UTC, hence negative to the east: 10:00
    // local - 3600 s = 09:00 UTC.
    TimeZoneOffset = TDifTemps(-3600.0);  // one hour east of UTC
  }
  // The offset is a global, so it is put back or later tests in the same program would run one
  // hour off.
  void TearDown() override { TimeZoneOffset = zona_; }

  // The instrument sends `bytes` once the port is open, then runs `guion` if given.
  void Instrumento(const std::string& bytes, std::function<void(DispositivoPty&)> guion = {}) {
    ASSERT_TRUE(puerto_.Open_Device(d_.Ruta().c_str(), 9600, true));
    // Both arguments are captured by value because the script can still be running after this
    // helper has returned.
    d_.Ejecuta([bytes, guion](DispositivoPty& d) {
      if (!bytes.empty()) d.Escribe(bytes);
      if (guion) guion(d);
    });
  }

  TDifTemps zona_;
  // Declared before the port, so the port is destroyed first, while the device it was opened on
  // still exists.
  DispositivoPty d_;
  TPuertoCom puerto_;
  TCancelacion cancel_{0};
  Grabador grabador_;
};

// Header of flight 9 on 15 July 2024, 10:00 to 11:00 local. The tests rely on its raw numbers:
// 0x1234 is device 4660, 0x0BB8 is 3000 m, and 35 and 42 are tenths of m/s.
std::string Cabecera(int datum = 0) {
  return CabeceraTNCOM(0x1234, "V7", 9, 24, 7, 15, 10, 0, 11, 0, datum, "PLACE.0 ABC", 0x0BB8, 35, 42);
}

TEST_F(Aircotec, TncomFlightTakesTimesSpeedsAndWindFromItsLines) {
  std::string vuelo = Cabecera();
  // Even points climb at 2.0 and odd ones sink at -1.5. Point 6 alone carries speed code 0x80, so
  // the two codes checked below are neighbours.
  for (int i = 0; i < 8; ++i)
    vuelo += PosicionTNCOM(46.5 + i * 0.001, 7.25 - i * 0.001, 1500 + i, i % 2 ? -1.5 : 2.0, 40.0,
                           i == 6 ? 0x80 : 0x7F);
  // The time line says 10:00:05 although eight points have gone before it, which at one per second
  // would reach 10:00:07.
  vuelo += HoraVientoTNCOM(10, 0, 5, 20.0, 90) + FinTNCOM();
  Instrumento(vuelo);
  TProtocoloTOP top;
  VectorI<TVolGPS> tracks(1, 1, true);
  top.Descarga_Tracks(&grabador_, tracks, puerto_, cancel_);
  TVolGPS& t = *tracks.At(0);
  ASSERT_EQ(t.Num_Puntos(), 8);
  // 10:00 to 11:00 local: an hour and a tenth of progress.
  EXPECT_EQ(grabador_.De(MSG_COMM_PROGRESO_RANGO).at(0).wparam, 3960u);
  const double inicio = Segundos(2024, 7, 15, 9, 0, 0);  // 10:00 local is 09:00 UTC
  // Points count one second each from the start, so the last two would be at 6 and 7; the line's
  // 10:00:05 caps them at 5 and time never runs backwards.
  const double esperado[] = {0, 1, 2, 3, 4, 5, 5, 5};     // the time line pulls back the last ones
  for (int i = 0; i < 8; ++i) EXPECT_DOUBLE_EQ(t.puntos.At(i)->Segundos(), inicio + esperado[i]) << i;
  const TPuntVol& p6 = *t.puntos.At(6);
  EXPECT_NEAR(p6.posicion.lat, 46.506, 1e-9);
  EXPECT_NEAR(p6.posicion.lon, 7.244, 1e-9);
  EXPECT_FLOAT_EQ(*p6.Altitud_Baro(), 1506.0f);
  EXPECT_FLOAT_EQ(p6.vario, 2.0f);
  EXPECT_FLOAT_EQ(t.puntos.At(7)->vario, -1.5f);
  // 0x7F is 127 half-km/h, 63.5, but 0x80 gives 65 and not 64: the scale changes between these two
  // codes. Points hold m/s, hence the division by 3.6.
  EXPECT_NEAR(*p6.Velocidad(), 65.0 / 3.6, 1e-5);                  // code 0x80
  EXPECT_NEAR(*t.puntos.At(5)->Velocidad(), 63.5 / 3.6, 1e-5);     // code 0x7F
  EXPECT_NEAR(p6.Velocidad_Aire(), 40.0 / 3.6, 1e-5);
  // The wind arrives in the time line after the last position and is still found on that last
  // point.
  EXPECT_NEAR(t.puntos.At(7)->Viento_Velocidad(), 20.0 / 3.6, 1e-5);
  EXPECT_EQ(t.puntos.At(7)->Viento_Direccion(), 90);
  // The header's place text is "PLACE.0 ABC"; what is kept ends before the dot.
  EXPECT_STREQ(t.lugar.Text(), "PLACE");
  EXPECT_FLOAT_EQ(t.ascenso_reportado, 3.5f);
  EXPECT_FLOAT_EQ(t.descenso_reportado, 4.2f);
  EXPECT_EQ(t.numero_vuelo, 9);
  EXPECT_EQ(t.altitud_maxima_reportada, 3000);
  EXPECT_STREQ(t.id_dispositivo.Text(), "4660");
  EXPECT_EQ(t.extensiones.Count(), 7);
  EXPECT_EQ(t.zona_propia, 1);
}

// Each case breaks the order header, positions, end in one way, or has a datum code or a line the
// protocol doesn't know, and must end in its own error.
TEST_F(Aircotec, TncomLinesOutOfPlaceFailTheFlight) {
  const std::string pos = PosicionTNCOM(46, 7, 100, 0, 0, 0);
  // 0x77 is reported in decimal, 119. For the unknown line the 20 is its length: 19 digits plus
  // the carriage return, without the line feed.
  const struct {
    std::string lineas;
    std::string error;
  } casos[] = {
      {pos, std::string(LanguageText("Comunicaciones", 122).Text())},
      {HoraVientoTNCOM(10, 0, 0, 0, 0), std::string(LanguageText("Comunicaciones", 123).Text())},
      {Cabecera() + pos + Cabecera(), std::string(LanguageText("Comunicaciones", 121).Text())},
      {Cabecera(0x77), "Unknown datum code|119"},
      {Cabecera() + "0123456789012345678\r\n",
       std::string(LanguageText("Comunicaciones", 59).Text()) + "\r\n Data: 20|0123456789012345678\r"},
  };
  for (const auto& c : casos) {
    // A new device and port per case, so bytes left unread by a failed download can't reach the
    // next one.
    DispositivoPty d;
    TPuertoCom puerto;
    ASSERT_TRUE(puerto.Open_Device(d.Ruta().c_str(), 9600, true));
    const std::string bytes = c.lineas;
    d.Ejecuta([bytes](DispositivoPty& dev) { dev.Escribe(bytes); });
    TProtocoloTOP top;
    VectorI<TVolGPS> tracks(1, 1, true);
    // Texto_Error gives the error as text, with a bar between message and detail, and an empty
    // string when the call succeeds.
    const std::string e = devtest::Texto_Error([&] { top.Descarga_Tracks(nullptr, tracks, puerto, cancel_); }, true);
    EXPECT_NE(e.find(c.error), std::string::npos) << e;
  }
}

// Runs one check over both header forms. Losing 5 of 500 announced lines (1 %) is accepted and
// losing 20 (4 %) is an error.
TEST_F(Aircotec, PwcFlightsReadTheirHeaderFormAndToleratesAFewMissingLines) {
  struct Caso {
    TProtocoloTOP_Rapido* protocolo;
    std::string cabecera;
    // Position lines really sent, which may be fewer than the count announced as the header's last
    // value.
    int enviadas;
    bool larga;
    double inicio;  // UTC of the first point
    std::string error;
  };
  // The cases keep plain pointers to these two protocols, so both must be declared before the
  // table and outlive it.
  TProtocoloTOP_Rapido pwc;
  TProtocoloAircotec_XC_MXP mxp;
  // Two-digit years fall in different centuries: 23 is read as 2023 and 95 as 1995.
  const Caso casos[] = {
      // "@tn": the instrument's local time; 5 of 500 lines may be missing.
      {&pwc, CabeceraPWC("@tn", "V12", 0x77, 23, 8, 1, 12, 30, 0, 0, 500), 495, false, Segundos(2023, 8, 1, 11, 30, 0),
       ""},
      {&pwc, CabeceraPWC("@tn", "V12", 0x77, 23, 8, 1, 12, 30, 0, 0, 500), 480, false, 0, std::string(LanguageText("Comunicaciones", 125).Text())},
      // The 39-character header of the MXP: every field one further; "@xc" is not shifted.
      {&mxp, CabeceraPWC("@xc", "V123", 0x77, 95, 8, 1, 12, 30, 0, 0, 20), 20, true, Segundos(1995, 8, 1, 12, 30, 0), ""},
  };
  for (const Caso& c : casos) {
    DispositivoPty d;
    TPuertoCom puerto;
    ASSERT_TRUE(puerto.Open_Device(d.Ruta().c_str(), 19200, true));
    std::string bytes = c.cabecera;
    ASSERT_EQ(bytes.size(), c.larga ? 40u : 34u);
    // Long lines carry their own time, here 4 s apart. Short ones have none, so their times must
    // come from the point's index.
    for (int i = 0; i < c.enviadas; ++i)
      bytes += c.larga ? PosicionPWCLarga(i * 4, 45.0 + i * 0.0001, 6.0, 900 + i)
                       : PosicionPWC(45.0 + i * 0.0001, 6.0, 900 + i);
    d.Ejecuta([bytes](DispositivoPty& dev) { dev.Escribe(bytes); });
    VectorI<TVolGPS> tracks(1, 1, true);
    const std::string e = devtest::Texto_Error([&] { c.protocolo->Descarga_Tracks(nullptr, tracks, puerto, cancel_); }, true);
    if (!c.error.empty()) {
      EXPECT_NE(e.find(c.error), std::string::npos) << e;
      continue;
    }
    ASSERT_EQ(e, "");
    TVolGPS& t = *tracks.At(0);
    ASSERT_EQ(t.Num_Puntos(), c.enviadas);
    const int paso = c.larga ? 4 : 10;
    EXPECT_DOUBLE_EQ(t.puntos.At(0)->Segundos(), c.inicio);
    // With 495 short lines the last point is 494 * 10 = 4940 s after the first; with 20 long ones,
    // 19 * 4 = 76 s.
    EXPECT_DOUBLE_EQ(t.puntos.At(c.enviadas - 1)->Segundos(), c.inicio + paso * (c.enviadas - 1));
    // Within the lines' resolution (a hundredth of an arc-minute).
    EXPECT_NEAR(t.puntos.At(c.enviadas - 1)->posicion.lat, 45.0 + (c.enviadas - 1) * 0.0001, 1e-4);
    EXPECT_FLOAT_EQ(*t.puntos.At(3)->Altitud_Baro(), 903.0f);
    EXPECT_STREQ(t.id_dispositivo.Text(), "119");
  }
}

TEST(PaqueteWP, NamesAndCheckBytesDecideWhatIsAccepted) {
  DString e;
  ASSERT_TRUE(Idioma().Configure(0, e)) << e.Text();  // the errors are the language file's texts
  // XRAY and XAXIS pass while TEXAS, at the same valid position, gets the error of a latitude of
  // 95: the name alone makes the difference. SHORT is cut to 28 of its 31 bytes.
  const struct {
    std::string paquete;
    const char* error;  // empty: accepted
  } casos[] = {
      {PaqueteWP("XRAY", 46.5, 7.25, 1200), ""},
      {PaqueteWP("XAXIS", 46.5, 7.25, 1200), ""},
      {PaqueteWP("TEXAS", 46.5, 7.25, 1200), "Wrong coordinates received. y>90º ! "},
      {PaqueteWP("NORTH", 95.0, 7.25, 1200), "Wrong coordinates received. y>90º ! "},
      {PaqueteWP("SHORT", 46.5, 7.25, 1200).substr(0, 28), "Short waypoint message"},
      {"@@XP" + PaqueteWP("OTHER", 46.5, 7.25, 1200).substr(4), "Wrong waypoint message, not starting with @@WP"},
  };
  for (const auto& c : casos) {
    TBaliza b;
    std::string error;
    // The error stays empty if nothing is thrown, which is how an accepted packet matches its ""
    // entry.
    try {
      Lee_Paquete_WP(reinterpret_cast<const uint8_t*>(c.paquete.data()), static_cast<int>(c.paquete.size()), b);
    } catch (const TErrorPr& e) {
      error = e.detail.Text();
    }
    EXPECT_EQ(error, c.error) << c.paquete.substr(7, 11);
  }
  // One byte changed: the check byte no longer matches.
  std::string danyado = PaqueteWP("HOME", 46.5, 7.25, 1200);
  // Flipping one bit leaves the length and the @@WP start intact, so neither of those checks can
  // be what refuses it.
  danyado[23] ^= 0x01;
  TBaliza b;
  EXPECT_THROW(Lee_Paquete_WP(reinterpret_cast<const uint8_t*>(danyado.data()), 31, b), TErrorPr);
  // South and west, to show that both signs survive the packet.
  const std::string bueno = PaqueteWP("HOME", -33.25, -70.5, 1200);
  Lee_Paquete_WP(reinterpret_cast<const uint8_t*>(bueno.data()), 31, b);
  EXPECT_STREQ(b.nombre.Text(), "HOME");
  EXPECT_DOUBLE_EQ(b.posicion.lat, -33.25);
  EXPECT_DOUBLE_EQ(b.posicion.lon, -70.5);
  EXPECT_FLOAT_EQ(b.posicion.altitud, 1200.0f);
}

TEST_F(Aircotec, WaypointDownloadAnswersEachPacketUntilTheUserStops) {
  // Counted by the instrument's thread and watched by the user's, hence atomic; shared ownership
  // keeps it alive for whichever finishes last.
  auto acuses = std::make_shared<std::atomic<int>>(0);
  Instrumento("", [acuses](DispositivoPty& d) {
    for (const char* n : {"XRAY", "HOME", "HOME"}) {
      if (!d.Escribe(PaqueteWP(n, 46.5, 7.25, 800))) return;
      std::string l;
      if (!d.Lee_Linea(l, 5000)) return;
      // Lee_Linea returns the line without its ending, so it is added back before comparing.
      if (l + "\r\n" == AcuseOK()) ++*acuses;
    }
  });
  TProtocoloTOP top;
  TBalizas balizas;
  std::thread usuario([&] {
    // Waits for three answers, at most 200 * 50 ms = 10 s, so a missing answer fails the test
    // instead of hanging it.
    for (int i = 0; i < 200 && *acuses < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    cancel_ = 1;
  });
  top.Descarga_Balizas(&grabador_, balizas, puerto_, cancel_);
  usuario.join();
  ASSERT_EQ(balizas.Num_Balizas(), 2);  // the repeated name is dropped
  EXPECT_STREQ(balizas.Retorna_Baliza(0)->nombre.Text(), "XRAY");
  EXPECT_EQ(grabador_.De(MSG_COMM_RESERVADO_1).size(), 2u);

  // Stopped before anything came: the download failed.
  TBalizas nada;
  // cancel_ is still 1 from the first download, so this one is stopped from the outset. The final
  // bar is followed by an empty detail.
  EXPECT_EQ(devtest::Texto_Error([&] { top.Descarga_Balizas(nullptr, nada, puerto_, cancel_); }, true),
            std::string(LanguageText("Comunicaciones", 8).Text()) + "|");
}

TEST_F(Aircotec, UploadsWaitForTheInstrumentsAnswer) {
  // What the instrument received; shared with its thread, which may outlive the test body.
  struct Recibido {
    std::mutex m;
    std::vector<std::string> lineas;
  };
  auto recibido = std::make_shared<Recibido>();
  Instrumento("", [recibido](DispositivoPty& d) {
    std::string l;
    while (!d.Fin()) {
      // The short wait lets the loop look at Fin() about ten times a second while nothing arrives.
      if (!d.Lee_Linea(l, 100)) continue;
      {
        // The line is stored before the reply is written. Once the upload has its last answer, the
        // list is therefore complete and can be compared without waiting.
        std::lock_guard<std::mutex> lock(recibido->m);
        recibido->lineas.push_back(l);
      }
      // Refuses waypoint packets that contain REFUSE and accepts anything else. The match is in
      // capitals because names are sent upper-case.
      d.Escribe(l.rfind("@@WP", 0) == 0 && l.find("REFUSE") != std::string::npos ? "@@NO\x04\r\n" : AcuseOK());
    }
  });
  TProtocoloTOP top;
  TRuta ruta;
  const char* nombres[] = {"Low point", "Cima"};
  const float alts[] = {-20.0f, 1234.0f};
  for (int i = 0; i < 2; ++i) {
    auto* b = new TBaliza();
    b->nombre = nombres[i];
    b->posicion.lat = 46.25 + i;
    b->posicion.lon = 7.25;
    b->posicion.altitud = alts[i];
    ruta.Anyade_Baliza(b);
  }
  top.Envia_Rutas(&grabador_, ruta, puerto_, cancel_);
  std::vector<std::string> r;
  {
    // The instrument's thread goes on reading, so the list is copied under the lock and checked
    // from the copy.
    std::lock_guard<std::mutex> lock(recibido->m);
    r = recibido->lineas;
  }
  // One route packet announcing two waypoints, then the waypoints in route order.
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0] + "\r\n", PaqueteRT(2));
  // Sent upper-case; a negative altitude goes as 0.
  EXPECT_EQ(r[1] + "\r\n", PaqueteWP("LOW POINT", 46.25, 7.25, 0));
  EXPECT_EQ(r[2] + "\r\n", PaqueteWP("CIMA", 47.25, 7.25, 1234));

  TBalizas rechazada;
  auto* b = new TBaliza();
  b->nombre = "Refuse";
  b->posicion.lat = 46.25;
  b->posicion.lon = 7.25;
  rechazada.Anyade_Baliza(b);
  EXPECT_NE(devtest::Texto_Error([&] { top.Envia_Balizas(nullptr, rechazada, puerto_, cancel_); }, true)
                .find(LanguageText("Comunicaciones", 142).Text()),
            std::string::npos);
  // A waypoint with no position is refused by its name, before anything is sent.
  TBalizas sin_posicion;
  // Left without coordinates on purpose; the name is set because the error text must quote it.
  auto* nada = new TBaliza();
  nada->nombre = "Nowhere";
  sin_posicion.Anyade_Baliza(nada);
  EXPECT_EQ(devtest::Texto_Error([&] { top.Envia_Balizas(nullptr, sin_posicion, puerto_, cancel_); }, true),
            std::string(FormatLanguageText(LanguageText("Comunicaciones", 155).Text(), "Nowhere").Text()) + "|");
}

// No user thread is needed here: the route packet announces two waypoints and the download ends by
// itself after them.
TEST_F(Aircotec, RouteDownloadTakesTheAnnouncedWaypoints) {
  Instrumento("", [](DispositivoPty& d) {
    std::string l;
    d.Escribe(PaqueteRT(2));
    // The instrument holds back its next packet until the last one is answered, so a missing
    // answer would leave the route incomplete.
    if (!d.Lee_Linea(l, 5000)) return;
    for (const char* n : {"START", "GOAL"}) {
      d.Escribe(PaqueteWP(n, 46.25, 7.5, 1000));
      if (!d.Lee_Linea(l, 5000)) return;
    }
  });
  TProtocoloTOP top;
  VectorI<TRuta> rutas(1, 1, true);
  top.Descarga_Rutas(&grabador_, rutas, puerto_, cancel_);
  ASSERT_EQ(rutas.Count(), 1);
  ASSERT_EQ(rutas.At(0)->Num_Balizas(), 2);
  EXPECT_STREQ(rutas.At(0)->Retorna_Baliza(1)->nombre.Text(), "GOAL");
}

}  // namespace
