// Track replay: a glider's real flight replayed with GPS source 0 on the
// simulated port, so that each tick's GGA sentence goes through the port, the
// NMEA reader and the real-time thread to the fleet and the view; the x20
// winding on the test clock, the loop at the end, pause and resume, the end
// when the moving-map source goes; the direct branch without the simulated
// port; the tilt animation of the same tick.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/reproduccion_track.h"
#include "devices/datos_gps_actual.h"
#include "devices/lista_protocolos.h"
#include "geodesy/proyeccion.h"
#include "live/control_flota.h"
#include "live/thread_tiempo_real.h"
#include "platform/evento_gps.h"
#include "platform/ui_queue.h"
#include "services/config.h"
#include "services/numeros_puerto.h"
#include "tests/app/visor_prueba.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tracks/vol_gps.h"

namespace {

using visortest::VisorPrueba;

constexpr platform::WinHandle kVentanaReplay = 1;

class ReproduccionTrack : public visortest::PruebaVisor {
 protected:
  void SetUp() override {
    PruebaVisor::SetUp();
    ListaProtocolos().FillProtocolList();
    puerto_guardado_.Copia(Config().Puertos.At(0));
    cola_->OpenWindow(kVentanaReplay);
    v_.Evento = std::make_shared<TEventoGPShWin>(cola_, kVentanaReplay);
    r_.temporizador = [this](bool arranca, uint32_t milis) {
      temporizador_.push_back(arranca ? static_cast<int>(milis) : 0);
      return true;
    };
  }
  void TearDown() override {
    v_.Flota.Para_Fuentes(-1);
    Config().Puertos.At(0).Copia(puerto_guardado_);
    PruebaVisor::TearDown();
  }

  void Puerto_Simulado() {
    TConfigPuerto& c = Config().Puertos.At(0);
    c.puerto = PUERTO_SIMULADO;
    c.nombre_protocolo = "NMEA";
  }

  // The real flight in the track collection and a map on its UTM zone, so
  // that the view has a projection to follow it on.
  TVolGPS& Carga_Vuelo() {
    auto track = std::make_unique<TVolGPS>(nullptr);
    DString error;
    EXPECT_TRUE(track->Lee((testenv::SharedTestdata() + "xcsoar/0asljd01.igc").c_str(), error, nullptr))
        << error.Text();
    TVolGPS& t = *track;
    v_.Coleccion_Tracks.Anyade_Track(track.release());
    TProyeccion utm;
    DString e;
    utm.Lee_Texto("0,UTM,55,S,", e);
    vector3D q;
    utm.Proyecta(t.puntos[0].posicion, q, -1);
    // 4000 x 4000 pixels of 100 m around the start: the whole flight.
    const std::string imp = testenv::ScratchDir() + "replay_utm55.imp";
    char puntos[240];
    std::snprintf(puntos, sizeof puntos, "P0=0,0,55H,%.1f,%.1f\r\nP1=4000,4000,55H,%.1f,%.1f\r\n", q.x - 200000,
                  q.y + 200000, q.x + 200000, q.y - 200000);
    std::ofstream(imp, std::ios::binary)
        << "Tarvolin MAP File\r\n<Header>\r\nProjection=0,UTM,55,S,\r\nDatum=WGS 84\r\nCoordinates=0\r\n</Header>\r\n"
           "<Map>\r\nBitmap=replay_utm55.bmp\r\nBitmapWidth=4000\r\nBitmapHeight=4000\r\nBitsPerPixel=24\r\n"
           "</Map>\r\n<Calibration>\r\n"
        << puntos << "</Calibration>\r\n";
    EXPECT_NE(v_.Abre_Mapa(imp.c_str(), 2, false, true), nullptr);
    return t;
  }

  // One tick of 200 ms on the test clock.
  void Tick() {
    reloj_.Advance(TReproduccionTrack::kIntervaloTick);
    r_.Tick();
  }

  // The track's place at the replay clock.
  static TPuntoCoord Posicion(TVolGPS& t, const TTemps& hora) {
    TEstadoTrack e;
    e.peticion = TEstadoTrack::kPosicion;
    EXPECT_TRUE(t.Estado_En_Tiempo(hora, e));
    return e.posicion;
  }

  // Waits until source 0's thread holds a fix at `p` stamped with the
  // receiver's time of day (`receptor` ms), then hands the view what waits in
  // its queue and checks that it is centred on that fix (the sentence keeps
  // the track's position to the millimetre: six decimals of minutes).
  void Sigue_Fix(const TPuntoCoord& p, int64_t receptor) {
    TThreadTiempoReal* hilo = v_.Flota.Hilo(0);
    ASSERT_NE(hilo, nullptr);
    const int64_t ahora = receptor / 1000 % 86400;
    ASSERT_TRUE(testenv::WaitUntil([&] {
      const TDatosGPSActual f = hilo->Actual();
      return f.status == kEstadoRecibiendo && std::fabs(f.position.lat - p.lat) < 1e-7 &&
             std::fabs(f.position.lon - p.lon) < 1e-7 &&
             f.time.hour * 3600 + f.time.minute * 60 + static_cast<int>(f.time.seconds) == ahora;
    })) << p.lat << " " << p.lon;
    // The fleet took it and a message of the thread is there (the view
    // reads the fleet when it takes one, whichever fix posted it).
    ASSERT_TRUE(testenv::WaitUntil([&] {
      const TDatosGPSActual f = v_.Flota.GPS_Actual();
      return std::fabs(f.position.lat - hilo->Actual().position.lat) < 1e-9 &&
             std::fabs(f.position.lon - hilo->Actual().position.lon) < 1e-9;
    }));
    platform::Message m;
    ASSERT_TRUE(testenv::WaitUntil([&] { return cola_->TakePosted(m); }));
    do v_.MsgTiempoReal(m.wparam, m.PayloadAs<TEstadoFuente>());
    while (cola_->TakePosted(m));
    const vector2D s = v_.Pantalla(hilo->Actual().position);
    ASSERT_NEAR(s.x, VisorPrueba::kAncho / 2.0, 1.0);
    ASSERT_NEAR(s.y, VisorPrueba::kAlto / 2.0, 1.0);
  }

  std::shared_ptr<platform::UiQueue> cola_ = std::make_shared<platform::UiQueue>();
  VisorPrueba v_;
  TReproduccionTrack r_{v_};
  std::vector<int> temporizador_;
  TConfigPuerto puerto_guardado_;
};

TEST_F(ReproduccionTrack, ARealFlightThroughTheSimulatedPortMovesTheView) {
  REQUIRE_SHARED_TESTDATA();
  Puerto_Simulado();
  TVolGPS& vuelo = Carga_Vuelo();
  const TTemps inicio = vuelo.TPuntosTrack::Hora_Inicio();
  const TTemps fin = vuelo.TPuntosTrack::Hora_Final();

  // The wall clock's milliseconds are not the tick count's.
  std::string refusal;
  ASSERT_TRUE(reloj_.SetUtcMillis(reloj_.UtcMillis() + 500, refusal));
  const int64_t inicio_receptor = reloj_.UtcMillis();
  ASSERT_TRUE(r_.Inicia());
  EXPECT_EQ(temporizador_, std::vector<int>{200});
  EXPECT_EQ(r_.Estado_Reproduccion(), TReproduccionTrack::kReproduciendo);
  EXPECT_TRUE(r_.reloj == inicio);
  ASSERT_TRUE(v_.Flota.Fuente_Activa(0));
  ASSERT_TRUE(v_.Flota.MovingMap_Activo());

  // Ten seconds of real-time replay; each tick's sentence reaches the thread
  // with the receiver's time (now, with the clock's own milliseconds: the
  // tick count's would put a fix back in time within a second), and the view
  // keeps the glider centred at every tick, the five of one second as well.
  for (int i = 0; i < 50 && !HasFatalFailure(); ++i) {
    Tick();
    const TPuntoCoord p = Posicion(vuelo, r_.reloj);
    SCOPED_TRACE(i);
    Sigue_Fix(p, reloj_.UtcMillis());
    const TVolGPS& rastro = v_.Flota.Retorna_Movil(0)->rastro;
    for (int k = 1; k < rastro.puntos.Count(); ++k)
      if (rastro.puntos[k - 1].Tiene_Tiempo())
        ASSERT_LT(rastro.puntos[k - 1].Milisegundos(), rastro.puntos[k].Milisegundos()) << i;
  }
  if (HasFatalFailure()) return;
  EXPECT_NEAR(SecondsBetween(r_.reloj, inicio).value, 10.0, 1e-3);
  // The status cell shows source 0 receiving, as with a receiver, not the
  // blue band of a replay that hands its fixes to the mobile.
  const TControlFlota::TEstadoCelda celda = v_.Flota.Estado_Celda();
  EXPECT_FALSE(celda.moving_map);
  EXPECT_TRUE(celda.primero);
  EXPECT_EQ(celda.fix1.status, kEstadoRecibiendo);
  EXPECT_EQ(v_.Flota.Estado_GPS(), 5);

  // x20 both ways: 10 s of test clock move the replay 200 s, and the
  // receiver's clock as far, forwards both times, so the view follows the
  // wound flight (with the wall clock's time each step was a jump to refuse).
  ASSERT_TRUE(r_.Avanza());
  EXPECT_EQ(r_.Estado_Reproduccion(), TReproduccionTrack::kAvanza);
  TTempsUTC antes = r_.reloj;
  for (int i = 0; i < 50; ++i) Tick();
  EXPECT_NEAR(SecondsBetween(r_.reloj, antes).value, 200.0, 1e-3);
  Sigue_Fix(Posicion(vuelo, r_.reloj), inicio_receptor + 210000);
  ASSERT_TRUE(r_.Retrocede());
  EXPECT_EQ(r_.Estado_Reproduccion(), TReproduccionTrack::kRetrocede);
  antes = r_.reloj;
  for (int i = 0; i < 50; ++i) Tick();
  EXPECT_NEAR(SecondsBetween(r_.reloj, antes).value, -200.0, 1e-3);
  Sigue_Fix(Posicion(vuelo, r_.reloj), inicio_receptor + 410000);

  // Past the end the clock goes back to the start, and the replay runs on.
  ASSERT_TRUE(r_.Avanza());
  r_.reloj = fin - TDifTemps(2.0);
  Tick();
  EXPECT_TRUE(r_.reloj == inicio);
  EXPECT_EQ(r_.Estado_Reproduccion(), TReproduccionTrack::kAvanza);
  Tick();
  EXPECT_NEAR(SecondsBetween(r_.reloj, inicio).value, 4.0, 1e-3);

  // A pause keeps the clock and the source; 706 goes on from there.
  r_.Pausa();
  EXPECT_EQ(r_.Estado_Reproduccion(), TReproduccionTrack::kPausada);
  EXPECT_TRUE(r_.Activa());
  EXPECT_TRUE(v_.Flota.MovingMap_Activo());
  const TTempsUTC pausa = r_.reloj;
  reloj_.Advance(60000);
  ASSERT_TRUE(r_.Inicia());
  EXPECT_TRUE(r_.reloj == pausa);
  Tick();
  EXPECT_NEAR(SecondsBetween(r_.reloj, pausa).value, 0.2, 1e-3);

  // A stop, also of a paused replay, ends it as a source: source 0, which it
  // started, is let go, no mobile is left active (the panels and the close
  // question see no GPS).
  for (const bool pausada : {false, true}) {
    SCOPED_TRACE(pausada ? "stopped while paused" : "stopped while playing");
    if (pausada) {
      ASSERT_TRUE(r_.Inicia());
      r_.Pausa();
    }
    ASSERT_TRUE(v_.Flota.Fuente_Activa(0));
    r_.Para();
    EXPECT_EQ(r_.Estado_Reproduccion(), TReproduccionTrack::kParada);
    EXPECT_FALSE(v_.Flota.Fuente_Activa(0));
    EXPECT_FALSE(v_.Flota.Hay_Moviles_Activos());
  }

  // The moving-map source switched off: the next tick ends the replay, and
  // its source 0 with it.
  ASSERT_TRUE(r_.Inicia());
  Tick();
  v_.Flota.Para_MovingMap();
  Tick();
  EXPECT_EQ(r_.Estado_Reproduccion(), TReproduccionTrack::kParada);
  EXPECT_FALSE(r_.Activa());
  EXPECT_EQ(temporizador_.back(), 0);
  EXPECT_FALSE(v_.Flota.Fuente_Activa(0));
}

// A replay started while the receiver is connected leaves it connected when it stops.
TEST_F(ReproduccionTrack, AStopLeavesAReceiverTheUserConnected) {
  REQUIRE_SHARED_TESTDATA();
  Puerto_Simulado();
  Carga_Vuelo();
  v_.Activa_Fuente_GPS(true, true, 0);
  ASSERT_TRUE(v_.Flota.Fuente_Activa(0));
  ASSERT_TRUE(r_.Inicia());
  Tick();
  r_.Para();
  EXPECT_TRUE(v_.Flota.Fuente_Activa(0));
}

// Without the simulated port the fix goes to the own mobile directly; a stop
// lets the moving-map source go, and the next start is from the earliest start.
TEST_F(ReproduccionTrack, WithoutTheSimulatedPortTheFixGoesToTheMobile) {
  REQUIRE_SHARED_TESTDATA();
  TVolGPS& vuelo = Carga_Vuelo();
  ASSERT_TRUE(r_.Inicia());
  EXPECT_FALSE(v_.Flota.Fuente_Activa(0));
  for (int i = 0; i < 5; ++i) Tick();
  const TPuntoCoord p = Posicion(vuelo, r_.reloj);
  const auto movil = v_.Flota.Retorna_Movil(0)->Instantanea();
  ASSERT_TRUE(movil.tiene_posicion);
  EXPECT_NEAR(movil.posicion.lat, p.lat, 1e-9);
  EXPECT_NEAR(movil.posicion.lon, p.lon, 1e-9);
  EXPECT_TRUE(v_.Flota.Estado_Celda().moving_map);
  EXPECT_EQ(v_.Flota.Estado_GPS(), 6);

  r_.Para();
  EXPECT_EQ(r_.Estado_Reproduccion(), TReproduccionTrack::kParada);
  EXPECT_FALSE(v_.Flota.MovingMap_Activo());
  ASSERT_TRUE(r_.Inicia());
  EXPECT_TRUE(r_.reloj == vuelo.TPuntosTrack::Hora_Inicio());
}

TEST_F(ReproduccionTrack, NoTrackOrATrackWithoutTimesDoesNotStart) {
  EXPECT_FALSE(r_.Inicia());
  v_.Coleccion_Tracks.Anyade_Track(new TVolGPS(nullptr));
  EXPECT_FALSE(r_.Inicia());
  EXPECT_FALSE(r_.Avanza());
  EXPECT_TRUE(temporizador_.empty());
  EXPECT_EQ(r_.Estado_Reproduccion(), TReproduccionTrack::kParada);
}

// The tilt animation: steps of 0.1 up to 0.87 and back to flat, the state 0
// while it moves, and the tick stops by itself at either end.
TEST_F(ReproduccionTrack, TheTickAnimatesTheTiltToEitherEnd) {
  v_.vista.SetPerspective(true);
  v_.vista.tilt = 0.0;
  v_.paso_inclinacion = 0.1;
  ASSERT_TRUE(r_.Arranca_Timer());
  int ticks = 0;
  while (r_.Estado_Reproduccion() == TReproduccionTrack::kInclinando && ticks < 20) {
    Tick();
    ++ticks;
  }
  EXPECT_EQ(ticks, 9);
  EXPECT_DOUBLE_EQ(v_.vista.tilt, IDC_Tarvolin::kMaxTilt);
  EXPECT_TRUE(v_.vista.IsPerspective());
  EXPECT_EQ(r_.Estado_Reproduccion(), TReproduccionTrack::kParada);

  v_.paso_inclinacion = -0.1;
  ASSERT_TRUE(r_.Arranca_Timer());
  for (ticks = 0; r_.Estado_Reproduccion() == TReproduccionTrack::kInclinando && ticks < 20; ++ticks) Tick();
  EXPECT_EQ(ticks, 9);
  EXPECT_DOUBLE_EQ(v_.vista.tilt, 0.0);
  EXPECT_FALSE(v_.vista.IsPerspective());
  EXPECT_EQ(temporizador_, (std::vector<int>{200, 0, 200, 0}));
}

}  // namespace
