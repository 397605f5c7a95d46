// A real receiver's capture written into a pseudo-terminal, one position cycle
// at a time, with source 0 reading the other side through the NMEA protocol:
// the own mobile's fixes are gpsd's decodes of the same sentences, the live
// track read back holds them, and the interface never has more than one change
// notice waiting. The clock follows the capture (its cadence, sped up).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "devices/evento_gps.h"
#include "devices/protocolos.h"
#include "live/control_flota.h"
#include "live/thread_tiempo_real.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "services/config.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/devices/capturas.h"
#include "tests/elements/elements_util.h"
#include "tests/live/thread_tiempo_real_util.h"
#include "tracks/vol_gps.h"

namespace {

namespace fs = std::filesystem;

struct Decodificado {
  double lat = 0, lon = 0;
};

TEST(CapturaMovingMap, AMovingCaptureDrivesTheOwnMobileAndItsLiveTrack) {
  const std::string carpeta_gpsd = devtest::CarpetaGpsd();
  REQUIRE_SHARED_TESTDATA();
  elemtest::CargaEntorno();
  const std::string captura = carpeta_gpsd + "haicom-305N.log";
  const std::vector<std::string> frases = devtest::Lineas(captura);
  // gpsd's decodes: the position of every fix by its time (milliseconds).
  std::map<int64_t, Decodificado> gpsd;
  for (const devtest::Paso& p : devtest::LeeChk(captura + ".chk"))
    for (const devtest::Informe& i : p.informes)
      if (i.clase == "TPV" && i.Tiene("lat") && i.Tiene("lon") && i.texto.count("time") && i.Tiene("mode") &&
          i.num.at("mode") >= 2)
        gpsd[std::llround(devtest::SegundosIso(i.texto.at("time")) * 1000.0)] = {i.num.at("lat"), i.num.at("lon")};
  ASSERT_GE(gpsd.size(), 50u);
  // The cycles: the sentences up to the last that completes a position of one
  // time (a GGA and an RMC of one second are one cycle), with that time.
  struct Ciclo {
    std::string texto;
    int64_t ms = 0;
  };
  std::vector<Ciclo> ciclos;
  TConfigPuerto config;
  TDatosGPSActual fuera;
  std::string pendiente;
  devtest::Reproduce(frases, config, fuera, [&](size_t i, const char*, bool posicion) {
    pendiente += frases[i] + "\r\n";
    if (!posicion) return;
    const int64_t ms = std::llround(fuera.time.ToSeconds() * 1000.0);
    if (!ciclos.empty() && ciclos.back().ms == ms)
      ciclos.back().texto += pendiente;
    else
      ciclos.push_back({pendiente, ms});
    pendiente.clear();
  });

  const std::string vuelos = elemtest::Temporal("vuelos_captura");
  fs::remove_all(vuelos);
  fs::create_directories(vuelos);
  Config().Vuelos_moving_map.Set(vuelos.c_str());
  Config().GravarTrack_MovingMap.Set(true);
  Config().Modo_Intervalo_Grabacion.Set(0);
  Config().Intervalo_Grabacion.Set(1);
  Config().AskMovingMapTrackName.Set(false);
  Config().Default_Track_Format.Set(1);  // the program's own track file
  Config().Mark_Home_WPT.Set(false);
  Config().GPRS_Sending_Enabled.Set(false);
  trtest::Pty pty;
  const std::vector<std::string> guardados = platform::SerialDevicePatterns();
  platform::SetSerialDevicePatterns({pty.ruta});
  config.puerto = 0;
  const int64_t inicio = gpsd.begin()->first;
  platform::ManualClock reloj(inicio);
  platform::ScopedClock instalado(reloj);

  auto cola = std::make_shared<platform::UiQueue>();
  cola->OpenWindow(1);
  TProtocoloNMEA nmea;
  TControlFlota flota(nullptr, nullptr);
  TThreadTiempoReal hilo(0, &flota, config, &nmea);
  hilo.Inicia(std::make_shared<TEventoGPShWin>(cola, 1));
  int posiciones = 0;
  std::map<int64_t, TPuntoCoord> por_diseno;
  for (const Ciclo& ciclo : ciclos) {
    ASSERT_EQ(::write(pty.master, ciclo.texto.data(), ciclo.texto.size()), static_cast<ssize_t>(ciclo.texto.size()));
    // The source's current fix is the cycle's.
    ASSERT_TRUE(testenv::WaitUntil([&] {
      const TDatosGPSActual f = hilo.Actual();
      return f.status == kEstadoRecibiendo && std::llround(f.time.ToSeconds() * 1000.0) == ciclo.ms;
    })) << ciclo.texto;
    const TDatosGPSActual f = hilo.Actual();
    // The interface takes what waits: never more than one change notice.
    int avisos = 0;
    platform::Message m;
    while (cola->TakePosted(m)) avisos += m.code == MSG_TIEMPO_REAL;
    EXPECT_LE(avisos, 1);
    const auto it = gpsd.find(ciclo.ms);
    if (f.fix_valid && it == gpsd.end() && f.satellites == 0) {
      // By design: a fix of quality 1 with no satellites is a fix here, none for gpsd.
      por_diseno[ciclo.ms] = f.position;
      continue;
    }
    EXPECT_EQ(f.fix_valid != 0, it != gpsd.end()) << ciclo.texto;
    if (!f.fix_valid || it == gpsd.end()) continue;
    EXPECT_NEAR(f.position.lat, it->second.lat, 1e-9) << ciclo.texto;
    EXPECT_NEAR(f.position.lon, it->second.lon, 1e-9) << ciclo.texto;
    ++posiciones;
    // The capture's cadence on the test clock: half a second after the fix.
    std::string refusal;
    reloj.SetUtcMillis(ciclo.ms + 500, refusal);
  }
  EXPECT_EQ(posiciones, static_cast<int>(gpsd.size()));
  const auto propio = flota.Retorna_Movil(0)->Instantanea();
  EXPECT_NEAR(propio.posicion.lat, gpsd.rbegin()->second.lat, 1e-9);
  TVolGPS* track = flota.Retorna_Movil(0)->Track_Grabacion();
  ASSERT_NE(track, nullptr);
  const std::string fichero = track->Nombre().Text();
  EXPECT_TRUE(hilo.Para());
  flota.Para_Fuentes(-1);
  platform::SetSerialDevicePatterns(guardados);
  // The last points since the mobile's periodic save.
  DString error;
  ASSERT_TRUE(track->Guarda(error, nullptr)) << error.Text();

  // The live track read back: every point one of the fixes (the file keeps
  // whole seconds).
  std::map<int64_t, TPuntoCoord> por_segundo;
  for (const auto& [ms, d] : gpsd) {
    TPuntoCoord c;
    c.lat = d.lat;
    c.lon = d.lon;
    por_segundo[ms / 1000] = c;
  }
  for (const auto& [ms, c] : por_diseno) por_segundo[ms / 1000] = c;
  TVolGPS leido(nullptr);
  ASSERT_TRUE(leido.Lee(fichero.c_str(), error, nullptr)) << error.Text();
  ASSERT_GT(leido.puntos.Count(), posiciones / 2);
  for (int i = 0; i < leido.puntos.Count(); ++i) {
    const TPuntVol& p = leido.puntos[i];
    const auto it = por_segundo.find(static_cast<int64_t>(std::floor(p.Segundos())));
    ASSERT_NE(it, por_segundo.end()) << i << " " << p.Segundos();
    EXPECT_NEAR(p.posicion.lat, it->second.lat, 1e-7) << i;
    EXPECT_NEAR(p.posicion.lon, it->second.lon, 1e-7) << i;
  }
}

}  // namespace
