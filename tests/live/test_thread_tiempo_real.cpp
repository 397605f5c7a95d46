// The real-time thread of a GPS source: a scripted protocol walks the retry
// policy (a failure with code 0 ends the source, code 1 is retried as long as
// the source runs, with a pause on a polled one, the third failure in a row and
// later ones notify), a stop during a pause ends without an end notice, the end notice is never swallowed by a waiting change notice, and
// the status sounds follow the own GPS's link and position.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <thread>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <chrono>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/filenames.h"
#include "core/report.h"
#include "devices/evento_gps.h"
#include "devices/lista_protocolos.h"
#include "devices/lista_puertos_serie.h"
#include "devices/protocolos.h"
#include "graphics/symbol_cache.h"
#include "live/control_flota.h"
#include "live/sonido_estado_gps.h"
#include "live/thread_pitidos.h"
#include "live/thread_tiempo_real.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "services/config.h"
#include "services/idioma.h"
#include "services/registra.h"
#include "services/rscom.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "elements/thread_block_elem.h"
#include "elements/valcampo.h"
#include "tests/elements/elements_util.h"
#include "tests/elements/pantalla_prueba.h"
#include "tests/live/movil_util.h"
#include "tests/live/sonido_util.h"
#include "tests/live/thread_tiempo_real_util.h"
#include "tracks/vol_gps.h"

namespace {

using trtest::Aviso;
using trtest::Guion;
using trtest::GuionPausado;
using trtest::Paso;
using trtest::Sumidero;

class HiloTiempoReal : public ::testing::Test {
 protected:
  void SetUp() override {
    elemtest::CargaEntorno();
    Config().Vuelos_moving_map.Set(testenv::ScratchDir().c_str());
    Config().AskMovingMapTrackName.Set(true);
    Config().Voice_Message_GPS_Connect.Set(true);
    guardados_ = platform::SerialDevicePatterns();
    platform::SetSerialDevicePatterns({pty_.ruta});
    config_.puerto = 0;
  }
  void TearDown() override { platform::SetSerialDevicePatterns(guardados_); }

  // Runs the script on source 0 until the thread ends.
  std::vector<Aviso> Corre(Guion& guion) {
    TControlFlota flota(nullptr, nullptr);
    auto sumidero = std::make_shared<Sumidero>();
    TThreadTiempoReal hilo(0, &flota, config_, &guion);
    hilo.Inicia(sumidero);
    EXPECT_TRUE(testenv::WaitUntil([&] { return hilo.Terminado(); }));
    return sumidero->Avisos();
  }

  const double t0_ = static_cast<double>(moviltest::Ms(2024, 6, 1, 10, 0, 0)) / 1000.0;
  platform::ManualClock reloj_{static_cast<int64_t>(t0_ * 1000.0)};
  platform::ScopedClock instalado_{reloj_};
  trtest::Pty pty_;
  std::vector<std::string> guardados_;
  TConfigPuerto config_;
};

TEST_F(HiloTiempoReal, TheScriptedProtocolWalksTheFailureTable) {
  DString puerto;
  TXErrorRScom(3).Texto(puerto);
  const auto n = [](int veces, Paso p) { return std::vector<Paso>(static_cast<size_t>(veces), p); };
  const auto mas = [](std::vector<Paso> a, const std::vector<Paso>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Paso ok = Paso::Ok(moviltest::Fix(42.0, 1.5, 0.0));
  const struct {
    const char* caso;
    bool continua;
    std::vector<Paso> pasos;
    int lecturas;           // reads the protocol answered
    std::string fin;        // the end notice's text
    int cambios;            // change notices asked for (the first: connecting)
    int64_t pausa_ms;       // the clock's advance in pauses
  } casos[] = {
      {"code 0 ends", false, {ok, Paso::Falla(0, "sin datos")}, 2, "sin datos", 2, 0},
      // Past the former limits of 20 and 200: only the script's end ends them.
      {"streaming, 25 of code 1", true, n(25, Paso::Falla(1, "eco")), 26, "end of the script", 1 + 23,
       25 * TThreadTiempoReal::kLecturaMinima},
      {"polled, 250 of code 1", false, n(250, Paso::Falla(1, "eco")), 251, "end of the script", 1 + 248, 250 * 2000},
      {"polled, 250 thrown with code 1", false, n(250, Paso::Lanza(1, "lanzado")), 251, "end of the script",
       1 + 248, 250 * 1000},
      {"thrown with code 0", false, {Paso::Lanza(0, "nop")}, 1, "nop", 1, 0},
      {"port error", false, {Paso::Puerto()}, 1, puerto.Text(), 1, 0},
      {"anything else", false, {Paso::Otro()}, 1, "Undefined error 1 in TThreadTiempoReal::Run tr=4", 1, 0},
      {"a success resets the count", true, mas(mas(n(2, Paso::Falla(1, "a")), {ok}), n(20, Paso::Falla(1, "b"))),
       24, "end of the script", 1 + 1 + 18, 22 * TThreadTiempoReal::kLecturaMinima},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    Guion guion(c.continua, c.pasos);
    const int64_t antes = reloj_.MonotonicMillis();
    const std::vector<Aviso> avisos = Corre(guion);
    EXPECT_EQ(guion.Lecturas(), c.lecturas);
    ASSERT_FALSE(avisos.empty());
    const Aviso& ultimo = avisos.back();
    EXPECT_EQ(ultimo.tipo, kFuenteTerminada);
    EXPECT_FALSE(ultimo.coalescible);
    EXPECT_EQ(ultimo.texto, c.fin);
    EXPECT_EQ(std::count_if(avisos.begin(), avisos.end(), [](const Aviso& a) { return a.tipo == kFuenteTerminada; }),
              1);
    EXPECT_EQ(std::count_if(avisos.begin(), avisos.end(),
                            [](const Aviso& a) { return a.tipo == kFuenteNuevoEstado && a.coalescible; }),
              c.cambios);
    EXPECT_EQ(static_cast<int64_t>(reloj_.MonotonicMillis()) - antes, c.pausa_ms);
  }
}

// A clock whose first pause is where the user stops the source.
class RelojQueDetiene : public platform::ManualClock {
 public:
  using platform::ManualClock::ManualClock;
  TThreadTiempoReal* hilo = nullptr;
  void Sleep(uint32_t ms) override {
    if (hilo != nullptr) hilo->Pide_Parada();
    platform::ManualClock::Sleep(ms);
  }
};

TEST_F(HiloTiempoReal, AStopDuringARetryPauseEndsWithoutAnEndNotice) {
  RelojQueDetiene reloj;
  platform::ScopedClock instalado(reloj);
  TControlFlota flota(nullptr, nullptr);
  Guion guion(false, std::vector<Paso>(5, Paso::Falla(1, "eco")));
  auto sumidero = std::make_shared<Sumidero>();
  TThreadTiempoReal hilo(0, &flota, config_, &guion);
  reloj.hilo = &hilo;
  hilo.Inicia(sumidero);
  ASSERT_TRUE(testenv::WaitUntil([&] { return hilo.Terminado(); }));
  EXPECT_EQ(guion.Lecturas(), 1);
  for (const Aviso& a : sumidero->Avisos()) EXPECT_NE(a.tipo, kFuenteTerminada) << a.texto;
  EXPECT_TRUE(hilo.Para());
}

// The own receiver is plugged in but silent while another program hands over
// fixes for the own mobile: a read that gets nothing keeps the other program's
// fix (its speed and altitude, which the panels show) where it blanked it; with
// no one sending, the source is shown without data before and after.
TEST_F(HiloTiempoReal, AnotherProgramsFixOutlivesTheSilentReceiversReads) {
  TControlFlota flota(nullptr, nullptr);
  Guion guion(false, std::vector<Paso>(3, Paso::Falla(1, "silent")));
  GuionPausado pausado(guion);
  TThreadTiempoReal hilo(0, &flota, config_, &pausado);
  hilo.Inicia(std::make_shared<Sumidero>());
  // Each failed read is followed by the retry pause, which moves the manual clock.
  const uint64_t base = reloj_.MonotonicMillis();
  const auto leida = [&](int n) {
    pausado.Permite();
    return testenv::WaitUntil([&] {
      return guion.Lecturas() == n && reloj_.MonotonicMillis() >= base + n * TThreadTiempoReal::kPausaFallo;
    });
  };
  ASSERT_TRUE(leida(1));
  EXPECT_EQ(flota.GPS_Actual().status, kEstadoSinDatos) << "no one sends";
  TDatosGPSActual otro = moviltest::Fix(42.0, 1.5, t0_, 545.4);
  otro.speed = 20.0;
  flota.Actualiza_GPS_Externo(otro);  // during the second read
  ASSERT_TRUE(leida(2));
  TDatosGPSActual actual = flota.GPS_Actual();
  EXPECT_TRUE(actual.fix_valid);
  EXPECT_NE(actual.status, kEstadoSinDatos);
  EXPECT_EQ(actual.speed, std::optional<double>(20.0));
  EXPECT_EQ(actual.altitude, std::optional<float>(545.4f));
  ASSERT_TRUE(leida(3));  // nothing from anyone in this one
  actual = flota.GPS_Actual();
  EXPECT_EQ(actual.status, kEstadoSinDatos);
  EXPECT_FALSE(actual.fix_valid);
  EXPECT_TRUE(hilo.Para());
}

TEST_F(HiloTiempoReal, FixesReachTheFleetAndTheStatusSoundsFollowTheOwnGps) {
  struct Sonidos : TSonidoEstadoGPS {
    std::mutex m;
    std::vector<int> oidos;
    void Sonido_Estado_GPS(int s) override {
      std::lock_guard<std::mutex> l(m);
      oidos.push_back(s);
    }
  } sonidos;
  TSonidoEstadoGPS::Instala(&sonidos);
  TDatosGPSActual sin_posicion = moviltest::Fix(42.0, 1.5, t0_ + 1);
  sin_posicion.fix_valid = 0;
  // Two fixes of one named mobile in a batch: both reach it, the later is its latest.
  TDatosGPSActual a1 = moviltest::Fix(41.0, 2.0, t0_ + 2), a2 = moviltest::Fix(41.001, 2.0, t0_ + 3);
  a1.mobile_name = a2.mobile_name = "A";
  Guion guion(false, {Paso::Ok(moviltest::Fix(42.0, 1.5, t0_)), Paso::Ok(sin_posicion),
                      Paso::Lote({a1, a2, moviltest::Fix(42.001, 1.5, t0_ + 2)}), Paso::Falla(0, "fin")});
  TControlFlota flota(nullptr, nullptr);
  auto sumidero = std::make_shared<Sumidero>();
  TThreadTiempoReal hilo(0, &flota, config_, &guion);
  hilo.Inicia(sumidero);
  ASSERT_TRUE(testenv::WaitUntil([&] { return hilo.Terminado(); }));
  TSonidoEstadoGPS::Instala(nullptr);
  EXPECT_EQ(sonidos.oidos, (std::vector<int>{kSonidoConectado, kSonidoSinPosicion, kSonidoPosicionOk}));
  ASSERT_EQ(flota.Num_Moviles(), 2);
  EXPECT_DOUBLE_EQ(flota.Retorna_Movil(0)->Instantanea().posicion.lat, 42.001);
  const auto a = flota.Retorna_Movil(1)->Instantanea();
  EXPECT_DOUBLE_EQ(a.posicion.lat, 41.001);
  EXPECT_EQ(flota.Retorna_Movil(1)->rastro.puntos.Count(), TDatosMovilMovingMap::kPuntosRastro);
  // The fix without a position became the current fix and was notified.
  const std::vector<Aviso> avisos = sumidero->Avisos();
  EXPECT_EQ(std::count_if(avisos.begin(), avisos.end(), [](const Aviso& x) { return x.tipo == kFuenteNuevoEstado; }),
            4);
}

// The sound thread installed as the player: the own GPS's status changes play
// the named status files, each as sox reads it.
TEST_F(HiloTiempoReal, StatusChangesPlayTheNamedFilesOnTheSoundThread) {
  if (!elemtest::HayHerramienta("sox")) MISSING_REFERENCE() << "sox not installed";
  Config().num_idioma.Set(3);
  Config().Volumen_Mute.Set(false);
  sonidotest::SalidaCaptura::Estado captura;
  TThreadPitidos pitidos(std::make_unique<sonidotest::SalidaCaptura>(captura));
  struct Instalado {
    explicit Instalado(TSonidoEstadoGPS* s) { TSonidoEstadoGPS::Instala(s); }
    ~Instalado() { TSonidoEstadoGPS::Instala(nullptr); }
  } instalado(&pitidos);
  TDatosGPSActual sin_posicion = moviltest::Fix(42.0, 1.5, t0_ + 1);
  sin_posicion.fix_valid = 0;
  Guion guion(false, {Paso::Ok(moviltest::Fix(42.0, 1.5, t0_)), Paso::Ok(sin_posicion),
                      Paso::Ok(moviltest::Fix(42.0, 1.5, t0_ + 2)), Paso::Falla(0, "fin")});
  GuionPausado pausado(guion);
  TControlFlota flota(nullptr, nullptr);
  TThreadTiempoReal hilo(0, &flota, config_, &pausado);
  hilo.Inicia(std::make_shared<Sumidero>());
  const char* const ficheros[] = {"conngps_uk.wav", "noposgps_uk.wav", "posokgps_uk.wav"};
  for (int i = 0; i < 3; ++i) {
    pausado.Permite();
    ASSERT_TRUE(testenv::WaitUntil([&] { return sonidotest::Cerrados(captura) == i + 1; })) << ficheros[i];
  }
  pausado.Permite();
  ASSERT_TRUE(testenv::WaitUntil([&] { return hilo.Terminado(); }));
  const auto segmentos = sonidotest::Segmentos(captura);
  ASSERT_EQ(segmentos.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    DString relativa("symbols/sounds/");
    relativa.Append(ficheros[i]);
    DString ruta;
    ASSERT_TRUE(Fichero_Interno(relativa.Text(), ruta)) << ficheros[i];
    EXPECT_EQ(segmentos[i].muestras, sonidotest::LecturaSox(ruta.Text())) << ficheros[i];
  }
}

// Through the UI queue: a change notice waiting keeps the next one out, the end
// notice goes in all the same, and each carries its own copy of the source and text.
TEST_F(HiloTiempoReal, TheEndNoticeIsNeverSwallowedByAWaitingChangeNotice) {
  auto cola = std::make_shared<platform::UiQueue>();
  cola->OpenWindow(1);
  auto sumidero = std::make_shared<TEventoGPShWin>(cola, 1);
  TControlFlota flota(nullptr, nullptr);
  Guion guion(false, {Paso::Ok(moviltest::Fix(42.0, 1.5, t0_)), Paso::Ok(moviltest::Fix(42.0, 1.5, t0_ + 1)),
                      Paso::Falla(0, "se fue")});
  {
    TThreadTiempoReal hilo(2, &flota, config_, &guion);
    hilo.Inicia(sumidero);
    ASSERT_TRUE(testenv::WaitUntil([&] { return hilo.Terminado(); }));
  }
  platform::Message m;
  ASSERT_TRUE(cola->TakePosted(m));
  EXPECT_EQ(m.wparam, kFuenteNuevoEstado);
  ASSERT_TRUE(cola->TakePosted(m));
  EXPECT_EQ(m.wparam, kFuenteTerminada);
  const TEstadoFuente* e = m.PayloadAs<TEstadoFuente>();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->fuente, 2);
  EXPECT_STREQ(e->texto.Text(), "se fue");
  EXPECT_FALSE(cola->TakePosted(m));
}

}  // namespace

// A receiver on a pseudo-terminal talking NMEA through the real protocol.
class HiloNMEA : public HiloTiempoReal {
 protected:
  // The device's pace is real time: the protocol's read time-outs are.
  platform::ScopedClock sistema_{platform::SystemClock()};
  TProtocoloNMEA nmea_;
  std::shared_ptr<platform::UiQueue> cola_ = std::make_shared<platform::UiQueue>();
};

// A receiver on the pseudo-terminal sends each second an RMC and a GGA whose altitude
// changes every second (climbing), in either order: every point the own mobile
// records - what its live track file and its live-tracking records are made of - and
// its last fix carry that second's GGA altitude (less the geoid height given in the
// sentence when the port asks for it), each second once.
TEST_F(HiloNMEA, EachRecordedSecondCarriesItsOwnGgaAltitudeInEitherOrder) {
  const auto grabacion = testenv::ScratchDir() + "ciclos_pty";
  std::filesystem::remove_all(grabacion);
  std::filesystem::create_directories(grabacion);
  Config().Vuelos_moving_map.Set(grabacion.c_str());
  Config().GravarTrack_MovingMap.Set(true);
  Config().Modo_Intervalo_Grabacion.Set(0);
  Config().Intervalo_Grabacion.Set(0);
  Config().AskMovingMapTrackName.Set(false);
  Config().GPRS_Sending_Enabled.Set(false);
  // Recent times, so that none is taken for a stale receiver clock.
  const int64_t base = (platform::NowUtcMillis() / 1000 - 60) * 1000;
  const auto segundo = [&](int s, bool rmc_primero) {
    return trtest::Segundo_NMEA(base + s * 1000, 48.1 + 0.0001 * s, 11.0 + 31.0 / 60.0, 500.0f + 3.0f * s, rmc_primero);
  };
  for (const bool rmc_primero : {true, false})
    for (const bool geoide : {false, true}) {
      SCOPED_TRACE(std::string(rmc_primero ? "RMC then GGA" : "GGA then RMC") + (geoide ? ", geoid removed" : ""));
      config_.opcion = geoide;
      TControlFlota flota(nullptr, nullptr);
      TThreadTiempoReal hilo(0, &flota, config_, &nmea_);
      hilo.Inicia(std::make_shared<TEventoGPShWin>(cola_, 1));
      const auto movil = flota.Retorna_Movil(0);
      // Second 0 until the source listens (the connection wait drops what came before).
      const std::string primero = segundo(0, rmc_primero);
      ASSERT_TRUE(testenv::WaitUntil([&] {
        if (::write(pty_.master, primero.data(), primero.size()) < 0) return false;
        return testenv::WaitUntil([&] { return movil->Instantanea().tiene_posicion; }, std::chrono::milliseconds(100));
      }));
      for (int s = 1; s <= 6; ++s) {
        const std::string t = segundo(s, rmc_primero);
        ASSERT_EQ(::write(pty_.master, t.data(), t.size()), static_cast<ssize_t>(t.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      const double t6 = static_cast<double>(base) / 1000.0 + 6;
      // The last second is handed over when the receiver falls silent. The
      // points are read under the track's lock: the thread records meanwhile.
      ASSERT_TRUE(testenv::WaitUntil([&] {
        TVolGPS* t = movil->Track_Grabacion();
        if (t == nullptr) return false;
        TThreadBlockElem lectura(t, false);
        const int n = lectura.Adquirido() ? t->puntos.Count() : 0;
        return n > 0 && t->puntos[n - 1].Segundos() >= t6 - 1e-3;
      }));
      const auto altitud = [&](double segundos) {
        const int s = static_cast<int>(std::lround(segundos - static_cast<double>(base) / 1000.0));
        return 500.0f + 3.0f * static_cast<float>(s) - (geoide ? 46.9f : 0.0f);
      };
      {
        TVolGPS* t = movil->Track_Grabacion();
        TThreadBlockElem cerrojo(t, true);
        ASSERT_TRUE(cerrojo.Adquirido());
        std::vector<double> tiempos;
        for (int i = 0; i < t->puntos.Count(); ++i) {
          const TPuntVol& p = t->puntos[i];
          tiempos.push_back(p.Segundos());
          ASSERT_TRUE(p.Altitud()) << "point " << i;
          EXPECT_NEAR(*p.Altitud(), altitud(p.Segundos()), 1e-3) << "point " << i;
        }
        // Seconds 1 to 6 each once (second 0 may have been sent several times).
        ASSERT_GE(tiempos.size(), 6u);
        for (size_t i = tiempos.size() - 6; i < tiempos.size(); ++i)
          EXPECT_NEAR(tiempos[i], t6 - static_cast<double>(tiempos.size() - 1 - i), 1e-3);
      }
      const auto estado = movil->Instantanea();
      ASSERT_TRUE(estado.fix.altitude);
      EXPECT_NEAR(*estado.fix.altitude, altitud(t6), 1e-3);
      EXPECT_TRUE(hilo.Para());
      flota.Retorna_Movil(0)->Olvida_Track_Grabacion();
    }
}

// The receiver is reached through a link, as a udev rule or a multiplexer names
// one, on the program's clock: the pauses between attempts to open the port again
// advance it without waiting.
class HiloNMEAEnlace : public HiloTiempoReal {
 protected:
  void SetUp() override {
    HiloTiempoReal::SetUp();
    std::filesystem::remove_all(carpeta_);
    std::filesystem::create_directories(carpeta_);
    platform::SetSerialDevicePatterns({enlace_});
  }
  // Points the link at `destino` in one step, as a rename does.
  void Apunta(const std::string& destino) {
    std::filesystem::create_symlink(destino, enlace_ + ".nuevo");
    std::filesystem::rename(enlace_ + ".nuevo", enlace_);
  }
  // RMC and GGA of one second `s` after t0 at a latitude.
  std::string Segundo(int s, double lat) const {
    return trtest::Segundo_NMEA(static_cast<int64_t>(t0_ * 1000.0) + s * 1000, lat, 11.0 + 31.0 / 60.0, 545.0f, true);
  }
  // Writes the sentences to `master` until the own mobile stands at `lat`; a device
  // no one reads never blocks the writer.
  bool Hasta_Latitud(TControlFlota& flota, int master, const std::string& frases, double lat) {
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    const auto llegado = [&] {
      const auto m = flota.Retorna_Movil(0);
      return m != nullptr && m->Instantanea().tiene_posicion && std::fabs(m->Instantanea().posicion.lat - lat) < 1e-7;
    };
    return testenv::WaitUntil([&] {
      if (::write(master, frases.data(), frases.size()) < 0) return false;
      return testenv::WaitUntil(llegado, std::chrono::milliseconds(100));
    });
  }

  // Lets `n` reconnect intervals pass on the program's clock; false if the
  // source ended meanwhile.
  bool Espera_Intervalos(const TThreadTiempoReal& hilo, uint64_t n) {
    const uint64_t desde = reloj_.MonotonicMillis();
    const uint64_t intervalo = static_cast<uint64_t>(Config().Tout_Reabrir_Puerto.Value());
    return testenv::WaitUntil([&] { return hilo.Terminado() || reloj_.MonotonicMillis() - desde >= n * intervalo; }) &&
           !hilo.Terminado();
  }

  // The NMEA protocol, counting the reads the source asks of it.
  class NMEAContado : public TProtocoloNMEA {
   public:
    int Pregunta_Datos_Actual(LoteDatosGPSActual& lote, TPuertoCom& puerto, const TCancelacion& cancel, int flag,
                              TErrorPr& error) override {
      ++lecturas;
      return TProtocoloNMEA::Pregunta_Datos_Actual(lote, puerto, cancel, flag, error);
    }
    std::atomic<int> lecturas{0};
  };

  // Plugs `receptor` in behind the link, and checks that its first second is
  // read within the reconnect interval of its coming.
  void Enchufa(trtest::Pty& receptor, TControlFlota& flota) {
    ASSERT_FALSE(receptor.ruta.empty());
    Apunta(receptor.ruta);
    const uint64_t llegada = reloj_.MonotonicMillis();
    ASSERT_TRUE(Hasta_Latitud(flota, receptor.master, Segundo(0, 48.1), 48.1));
    EXPECT_LE(reloj_.MonotonicMillis() - llegada, static_cast<uint64_t>(Config().Tout_Reabrir_Puerto.Value()));
  }

  NMEAContado nmea_;
  const std::string carpeta_ = testenv::ScratchDir() + "enlace_gps/";
  const std::string enlace_ = carpeta_ + "gps";
};

// The device behind the link goes and another comes behind the same name: either
// the first hangs up and the link names nothing for a while, or the link is pointed
// at the second while the first stays open and silent. The source does not end:
// its fix loses the position at once when the line hangs up, and the second
// device is read within the reconnect interval of its coming.
TEST_F(HiloNMEAEnlace, ADeviceBackBehindTheSameNameIsReadWithinTheReconnectInterval) {
  for (const bool cuelga : {true, false}) {
    SCOPED_TRACE(cuelga ? "the first device hangs up" : "the link names another device");
    trtest::Pty primero;
    ASSERT_FALSE(primero.ruta.empty());
    std::filesystem::remove(enlace_);
    Apunta(primero.ruta);
    TControlFlota flota(nullptr, nullptr);
    auto sumidero = std::make_shared<Sumidero>();
    TThreadTiempoReal hilo(0, &flota, config_, &nmea_);
    hilo.Inicia(sumidero);
    ASSERT_TRUE(Hasta_Latitud(flota, primero.master, Segundo(0, 48.1), 48.1));
    if (cuelga) {
      primero.Cierra_Master();
      ASSERT_TRUE(testenv::WaitUntil([&] { return hilo.Terminado() || hilo.Actual().status != kEstadoRecibiendo; }));
      ASSERT_FALSE(hilo.Terminado());
      // Connecting again, and shown without data once its port does not open.
      const int estado = hilo.Actual().status;
      EXPECT_TRUE(estado == kEstadoConectando || estado == kEstadoSinDatos) << estado;
      EXPECT_FALSE(hilo.Actual().fix_valid);
    }
    trtest::Pty segundo;
    ASSERT_FALSE(segundo.ruta.empty());
    Apunta(segundo.ruta);
    const uint64_t llegada = reloj_.MonotonicMillis();
    ASSERT_TRUE(Hasta_Latitud(flota, segundo.master, Segundo(10, 48.1005), 48.1005));
    EXPECT_LE(reloj_.MonotonicMillis() - llegada, static_cast<uint64_t>(Config().Tout_Reabrir_Puerto.Value()));
    // The fix reaches the fleet before it becomes the source's.
    EXPECT_TRUE(testenv::WaitUntil([&] { return hilo.Actual().status == kEstadoRecibiendo; }));
    EXPECT_TRUE(hilo.Para());
    for (const Aviso& a : sumidero->Avisos()) EXPECT_NE(a.tipo, kFuenteTerminada) << a.texto;
  }
}

// A receiver plugged in after its source was started: the port cannot be opened
// at the start, the source waits (its fix says it has no data, no end notice),
// and the device is read within the reconnect interval of its coming.
TEST_F(HiloNMEAEnlace, AReceiverPluggedInAfterTheStartIsReadWithinTheReconnectInterval) {
  std::filesystem::remove(enlace_);
  TControlFlota flota(nullptr, nullptr);
  auto sumidero = std::make_shared<Sumidero>();
  TThreadTiempoReal hilo(0, &flota, config_, &nmea_);
  hilo.Inicia(sumidero);
  // Two reconnect intervals pass on the program's clock with nothing to open.
  ASSERT_TRUE(Espera_Intervalos(hilo, 2));
  // No device to open: shown as a source whose data stopped, not one connecting.
  EXPECT_EQ(hilo.Actual().status, kEstadoSinDatos);
  trtest::Pty receptor;
  ASSERT_NO_FATAL_FAILURE(Enchufa(receptor, flota));
  EXPECT_TRUE(hilo.Para());
  for (const Aviso& a : sumidero->Avisos()) EXPECT_NE(a.tipo, kFuenteTerminada) << a.texto;
}

// A receiver absent at the start, then one that stops sending: each is told to
// the user once, in words that name the device by its path (not "COM1") and say
// what to do, and the log keeps the reason beside that path. The silent one is
// not let go: long past the reads after which the source once ended, its first
// whole fix is followed again within two seconds.
TEST_F(HiloNMEAEnlace, AnAbsentAndASilentReceiverAreToldOnceByTheirDevicePathAndFollowedAgain) {
  Config().Comm_NNEA_Timeout.Set(100);
  const auto texto = [&](int entrada) {
    return std::string(FormatLanguageText(LanguageText("Comunicaciones", entrada).Text(), enlace_.c_str()).Text());
  };
  const std::string ausente = texto(157), callado = texto(158);
  const std::string log = ProgramLog().Path().Text();
  const auto tamanyo_log = std::filesystem::exists(log) ? std::filesystem::file_size(log) : 0;

  std::filesystem::remove(enlace_);
  // The link names nothing: the pattern itself names the device looked for.
  platform::SetSerialDevicePatterns({enlace_});
  trtest::Notas notas;
  TControlFlota flota(nullptr, nullptr);
  TThreadTiempoReal hilo(0, &flota, config_, &nmea_);
  hilo.Inicia(std::make_shared<Sumidero>());
  ASSERT_TRUE(Espera_Intervalos(hilo, 3));
  EXPECT_EQ(notas.Textos(), std::vector<std::string>{ausente});

  trtest::Pty receptor;
  ASSERT_FALSE(receptor.ruta.empty());
  Apunta(receptor.ruta);
  ASSERT_TRUE(Hasta_Latitud(flota, receptor.master, Segundo(0, 48.1), 48.1));
  // It stops sending: one notice, and three times the reads the source once gave up after.
  ASSERT_TRUE(testenv::WaitUntil([&] { return notas.Textos().size() >= 2; }));
  const int lecturas = nmea_.lecturas.load();
  ASSERT_TRUE(testenv::WaitUntil([&] { return hilo.Terminado() || nmea_.lecturas.load() - lecturas >= 60; },
                                 std::chrono::seconds(60)));
  ASSERT_FALSE(hilo.Terminado());
  EXPECT_EQ(hilo.Actual().status, kEstadoSinDatos);
  // It sends again.
  const auto vuelta = std::chrono::steady_clock::now();
  ASSERT_TRUE(Hasta_Latitud(flota, receptor.master, Segundo(100, 48.2), 48.2));
  EXPECT_LE(std::chrono::steady_clock::now() - vuelta, std::chrono::seconds(2));
  EXPECT_TRUE(testenv::WaitUntil([&] { return hilo.Actual().status == kEstadoRecibiendo; }));
  EXPECT_EQ(notas.Textos(), (std::vector<std::string>{ausente, callado}));
  EXPECT_TRUE(hilo.Para());

  std::ifstream f(log, std::ios::binary);
  f.seekg(static_cast<std::streamoff>(tamanyo_log));
  const std::string escrito((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_NE(escrito.find("source 0 waits for its device " + enlace_ + " ("), std::string::npos) << escrito;
  EXPECT_NE(escrito.find("source 0 hears nothing from " + enlace_ + " ("), std::string::npos) << escrito;
  EXPECT_EQ(escrito.find("thread ends"), std::string::npos) << escrito;
}

// The receiver named first of the device patterns by its path, as the options
// once stored it (port 0 of the device list), with another serial device
// present that can be opened: absent at the start, and unplugged later, the
// receiver is waited for and read within the reconnect interval of its coming,
// and the other device is never opened in its place. The start gives the
// record the receiver's path, kept in the settings.
TEST_F(HiloNMEAEnlace, AReceiverNamedByItsPathIsWaitedForAndNoOtherDeviceIsOpened) {
  trtest::Pty otro;
  ASSERT_FALSE(otro.ruta.empty());
  std::filesystem::remove(enlace_);
  TConfigPuertos& puertos = Config().Puertos;
  // The settings of the other tests come back whatever this one comes to.
  struct Restaura {
    TConfigPuerto registro;
    DString patrones = Config().Comm_Device_Patterns.Get();
    ~Restaura() {
      Config().Puertos.At(0).Copia(registro);
      Config().Puertos.Save();
      Config().Comm_Device_Patterns.Set(patrones);
    }
  } restaura;
  restaura.registro.Copia(puertos.At(0));
  Config().Comm_Device_Patterns.Set((enlace_ + ";" + otro.ruta).c_str());
  puertos.At(0).puerto = 0;
  puertos.Save();
  Aplica_Patrones_Dispositivos();
  EXPECT_EQ(puertos.At(0).dispositivo, enlace_.c_str());
  TControlFlota flota(nullptr, nullptr);
  TThreadTiempoReal hilo(0, &flota, puertos.At(0), &nmea_);
  hilo.Inicia(std::make_shared<Sumidero>());
  for (const char* paso : {"absent at the start", "unplugged"}) {
    SCOPED_TRACE(paso);
    ASSERT_TRUE(Espera_Intervalos(hilo, 2));
    EXPECT_FALSE(otro.Abierto());
    trtest::Pty receptor;
    ASSERT_NO_FATAL_FAILURE(Enchufa(receptor, flota));
    // Unplugged: the link goes with its device.
    std::filesystem::remove(enlace_);
    receptor.Cierra_Master();
    ASSERT_TRUE(testenv::WaitUntil([&] { return hilo.Actual().status != kEstadoRecibiendo; }));
  }
  EXPECT_FALSE(otro.Abierto());
  EXPECT_TRUE(hilo.Para());
  const std::string guardado = puertos.At(0).StoredText().Text();
  EXPECT_EQ(guardado.substr(guardado.size() - enlace_.size() - 1), "," + enlace_);
}

// A source whose device the user never chose (the first place of the device
// list, as a new user's settings hold it), with a device there that opens but
// is no receiver and that a search does not look at (a built-in port): the
// source neither opens it nor keeps it. It says once in words that no
// receiver was found, and a receiver plugged in at the first place of the
// devices is read within the reconnect interval of its coming, kept by its
// path from then on, and the window hears that path to keep it.
TEST_F(HiloNMEAEnlace, AReceiverNotChosenIsSearchedAmongTheDevicesAndKeptByItsPathOnceItAnswers) {
  trtest::Pty uart;
  ASSERT_FALSE(uart.ruta.empty());
  const std::string usb = carpeta_ + "usb0";
  std::filesystem::create_symlink(uart.ruta, carpeta_ + "uart0");
  platform::SetSerialDevicePatterns({carpeta_ + "usb*", carpeta_ + "uart*"});
  const DString buscables = Config().Comm_Search_Ports.Get();
  Config().Comm_Search_Ports.Set((carpeta_ + "usb*").c_str());
  struct Restaura {
    DString buscables;
    ~Restaura() { Config().Comm_Search_Ports.Set(buscables); }
  } restaura{buscables};
  ASSERT_EQ(platform::SerialDevicePath(0), carpeta_ + "uart0");
  trtest::Notas notas;
  TControlFlota flota(nullptr, nullptr);
  auto sumidero = std::make_shared<Sumidero>();
  TThreadTiempoReal hilo(0, &flota, config_, &nmea_);
  hilo.Inicia(sumidero);
  ASSERT_TRUE(Espera_Intervalos(hilo, 2));
  EXPECT_EQ(hilo.Actual().status, kEstadoSinDatos);
  EXPECT_EQ(notas.Textos(), std::vector<std::string>{FormatLanguageText(LanguageText("Comunicaciones", 186).Text(),
                                                                        (carpeta_ + "usb*").c_str())
                                                         .Text()});
  trtest::Pty receptor;
  ASSERT_FALSE(receptor.ruta.empty());
  std::filesystem::create_symlink(receptor.ruta, usb);
  const uint64_t llegada = reloj_.MonotonicMillis();
  ASSERT_TRUE(Hasta_Latitud(flota, receptor.master, Segundo(0, 48.1), 48.1));
  EXPECT_LE(reloj_.MonotonicMillis() - llegada, static_cast<uint64_t>(Config().Tout_Reabrir_Puerto.Value()));
  EXPECT_EQ(notas.Resueltos(), std::vector<int>{TThreadTiempoReal::Codigo_Aviso(0)});
  // Kept by its path: unplugged and plugged in again behind another name at the
  // first place, the new name is not taken.
  std::filesystem::remove(usb);
  receptor.Cierra_Master();
  ASSERT_TRUE(testenv::WaitUntil([&] { return hilo.Actual().status != kEstadoRecibiendo; }));
  trtest::Pty otro;
  std::filesystem::create_symlink(otro.ruta, carpeta_ + "usb00");
  ASSERT_TRUE(Espera_Intervalos(hilo, 2));
  EXPECT_FALSE(otro.Abierto());
  EXPECT_TRUE(hilo.Para());
  EXPECT_FALSE(uart.Abierto());
  std::vector<std::string> hallados;
  for (const Aviso& a : sumidero->Avisos()) {
    EXPECT_NE(a.tipo, kFuenteTerminada) << a.texto;
    if (a.tipo == kFuenteReceptorHallado) hallados.push_back(a.texto);
  }
  EXPECT_EQ(hallados, std::vector<std::string>{usb});
}

// A device that opens and never sends (a receiver switched off behind its
// cable, the wrong port), with the protocol named and with the automatic one:
// after the time a receiver that falls silent is waited for, the user is told
// once in words which device it is and what to do; the notice goes when it
// sends.
TEST_F(HiloNMEAEnlace, ADeviceThatNeverSendsIsToldInWordsOnceAndTheNoticeGoesWhenItSends) {
  // The silence is measured while the protocol waits: on the system's clock.
  platform::ScopedClock sistema{platform::SystemClock()};
  Config().Comm_NNEA_Timeout.Set(600);
  ListaProtocolos().FillProtocolList();
  TProtocolo* automatico = ListaProtocolos().At(0);
  ASSERT_EQ(std::string(automatico->name.Text()), "Auto-Detect");
  const std::string mudo =
      FormatLanguageText(LanguageText("Comunicaciones", 187).Text(), enlace_.c_str()).Text();
  for (TProtocolo* protocolo : {static_cast<TProtocolo*>(&nmea_), automatico}) {
    SCOPED_TRACE(protocolo->name.Text());
    trtest::Pty receptor;
    ASSERT_FALSE(receptor.ruta.empty());
    std::filesystem::remove(enlace_);
    Apunta(receptor.ruta);
    trtest::Notas notas;
    TControlFlota flota(nullptr, nullptr);
    TThreadTiempoReal hilo(0, &flota, config_, protocolo);
    hilo.Inicia(std::make_shared<Sumidero>());
    ASSERT_TRUE(testenv::WaitUntil([&] { return !notas.Textos().empty(); }, std::chrono::seconds(15)))
        << testenv::FileText(ProgramLog().Path().Text());
    // Silent three times as long again: still one notice.
    std::this_thread::sleep_for(std::chrono::milliseconds(1800));
    EXPECT_EQ(notas.Textos(), std::vector<std::string>{mudo});
    EXPECT_TRUE(notas.Resueltos().empty());
    ASSERT_TRUE(Hasta_Latitud(flota, receptor.master, Segundo(0, 48.1), 48.1));
    EXPECT_TRUE(testenv::WaitUntil([&] { return !notas.Resueltos().empty(); }));
    EXPECT_EQ(notas.Resueltos(), std::vector<int>{TThreadTiempoReal::Codigo_Aviso(0)});
    EXPECT_TRUE(hilo.Para());
  }
}

TEST_F(HiloNMEA, StopReturnsWhileTheProtocolWaitsForASilentDevice) {
  TControlFlota flota(nullptr, nullptr);
  TThreadTiempoReal hilo(0, &flota, config_, &nmea_);
  hilo.Inicia(std::make_shared<TEventoGPShWin>(cola_, 1));
  ASSERT_TRUE(testenv::WaitUntil([&] { return hilo.Actual().status == kEstadoConectando; }));
  EXPECT_TRUE(hilo.Para());
  EXPECT_TRUE(hilo.Terminado());
}

// Three sources stream into the fleet while the interface thread iterates the
// mobiles, reads their fields and the fleet's, answers other programs and draws:
// the fleet and the mobiles are read between fixes (run under ThreadSanitizer).
TEST_F(HiloTiempoReal, ThreeSourcesStreamWhileTheInterfaceIteratesAndDraws) {
  prueba::PantallaPrueba v(240, 200, 0.1);
  TControlFlota flota(nullptr, nullptr);
  trtest::Corriente c0({""}, v.En(60, 150), t0_), c1({"A", "B"}, v.En(120, 100), t0_), c2({"C"}, v.En(180, 50), t0_);
  trtest::Corriente* corrientes[] = {&c0, &c1, &c2};
  auto sumidero = std::make_shared<Sumidero>();
  for (int i = 0; i < 3; ++i)
    flota.Arranca_Fuente(std::make_unique<TThreadTiempoReal>(i, &flota, config_, corrientes[i]), sumidero);
  constexpr int kLecturas = 200;
  int vueltas = 0;
  do {
    for (const auto& m : flota.Moviles()) {
      const auto s = m->Instantanea();
      EXPECT_TRUE(s.texto_estado.IsEmpty() || s.texto_estado == "a" || s.texto_estado == "un texto de estado algo largo");
      for (const int campo : {1, 2, 21, 49, 95}) {
        TValCampo valor;
        m->Retorna_Val_Campo_Global(campo, valor, false, false);
      }
    }
    for (const int campo : {90, 330, 601, 602, 1}) {
      TValCampo valor;
      flota.Retorna_Val_Campo_Global(campo, valor, false, false);
    }
    DString respuesta;
    flota.Comando_Externo(DString("3,1"), respuesta);
    flota.Estado_Celda();
    flota.Dibuja_Flota(v.Vista());
    flota.Retorna_Movil_Actual();
    ++vueltas;
  } while (c0.Lecturas() < kLecturas || c1.Lecturas() < kLecturas || c2.Lecturas() < kLecturas);
  flota.Para_Fuentes(-1);
  EXPECT_FALSE(flota.Hay_Moviles_Activos() && flota.Fuente_Activa(0));
  EXPECT_GT(vueltas, 0);
  ASSERT_EQ(flota.Num_Moviles(), 4);
  // The own mobile first; the others in the order their sources ran.
  std::vector<std::string> nombres;
  for (int i = 0; i < 4; ++i) {
    const auto s = flota.Retorna_Movil(i)->Instantanea();
    nombres.push_back(s.nombre.Text() != nullptr ? s.nombre.Text() : "");
    EXPECT_TRUE(s.tiene_posicion) << i;
  }
  EXPECT_EQ(nombres[0], "");
  std::sort(nombres.begin(), nombres.end());
  EXPECT_EQ(nombres, (std::vector<std::string>{"", "A", "B", "C"}));
  for (const Aviso& a : sumidero->Avisos()) EXPECT_NE(a.tipo, kFuenteTerminada) << a.texto;
}
