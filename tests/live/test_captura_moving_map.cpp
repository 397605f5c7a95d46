// Real captures written into a pseudo-terminal, one position cycle at a time,
// with source 0 reading the other side through the NMEA protocol; the clock
// follows the capture (its cadence, sped up), and the interface never has more
// than one change notice waiting. A receiver's capture: the own mobile's fixes
// are gpsd's decodes of the same sentences and the live track read back holds
// them. A glider's flight log made NMEA by gpsbabel: the own mobile's fixes are
// the log's positions, and the interface draws the mobile where it landed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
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
#include "tests/common/ajustes_guardados.h"
#include "tests/common/golden.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/devices/capturas.h"
#include "tests/elements/elements_util.h"
#include "tests/elements/pantalla_prueba.h"
#include "tests/live/movil_util.h"
#include "tests/live/thread_tiempo_real_util.h"
#include "tracks/vol_gps.h"

namespace {

namespace fs = std::filesystem;
using prueba::PantallaPrueba;

struct Decodificado {
  double lat = 0, lon = 0;
};

// The sentences up to the last that completes a position of one time (a GGA
// and an RMC of one second are one cycle), with that time in milliseconds.
struct Ciclo {
  std::string texto;
  int64_t ms = 0;
};

std::vector<Ciclo> Ciclos(const std::vector<std::string>& frases) {
  std::vector<Ciclo> ciclos;
  TConfigPuerto config;
  TDatosGPSActual fuera;
  std::string pendiente;
  size_t hechas = 0;  // lines already in `pendiente`
  const auto anyade = [&](size_t i) {
    if (hechas > i) return;
    pendiente += frases[i] + "\r\n";
    hechas = i + 1;
  };
  devtest::Reproduce(
      frases, config, fuera, [&](size_t i, const char*, bool) { anyade(i); },
      [&](const TDatosGPSActual& f, bool con_la_linea) {
        // A cycle is the lines read before it was handed over, the current one when in it.
        if (con_la_linea && hechas < frases.size()) anyade(hechas);
        const int64_t ms = std::llround(f.time.ToSeconds() * 1000.0);
        if (!ciclos.empty() && ciclos.back().ms == ms)
          ciclos.back().texto += pendiente;
        else
          ciclos.push_back({pendiente, ms});
        pendiente.clear();
      });
  return ciclos;
}

// The positions of a flight log's B records by their time (milliseconds), on
// the date of its HFDTE line, and whether each is a 3D fix ("A").
struct RegistroB {
  int64_t ms = 0;
  double lat = 0, lon = 0;
  bool valido = false;
};

std::vector<RegistroB> RegistrosB(const std::string& igc) {
  std::vector<RegistroB> r;
  int64_t dia_ms = 0;
  for (const std::string& l : devtest::Lineas(igc)) {
    if (l.rfind("HFDTE", 0) == 0 && l.size() >= 11) {
      const int d = std::stoi(l.substr(5, 2)), mo = std::stoi(l.substr(7, 2)), a = 2000 + std::stoi(l.substr(9, 2));
      dia_ms = moviltest::Ms(a, mo, d, 0, 0, 0);
    }
    if (l.size() < 25 || l[0] != 'B') continue;
    RegistroB b;
    const int h = std::stoi(l.substr(1, 2)), mi = std::stoi(l.substr(3, 2)), s = std::stoi(l.substr(5, 2));
    b.ms = dia_ms + ((h * 60 + mi) * 60 + s) * 1000;
    b.lat = std::stoi(l.substr(7, 2)) + std::stoi(l.substr(9, 5)) / 60000.0;
    if (l[14] == 'S') b.lat = -b.lat;
    b.lon = std::stoi(l.substr(15, 3)) + std::stoi(l.substr(18, 5)) / 60000.0;
    if (l[23] == 'W') b.lon = -b.lon;
    b.valido = l[24] == 'A';
    r.push_back(b);
  }
  return r;
}

// gpsbabel's NMEA of a flight log's GPS-altitude track. gpsbabel's log reader
// leaves a point's fix unknown, which its NMEA writer writes as no fix; so the
// log goes through GPX, where each point gets the fix its B record gives.
std::string Nmea_De_Igc(const std::string& igc, const std::vector<RegistroB>& registros) {
  const std::string gpx = testenv::ScratchDir() + "vuelo.gpx", con_fix = testenv::ScratchDir() + "vuelo_fix.gpx";
  const std::string nmea = testenv::ScratchDir() + "vuelo.nmea";
  int estado = -1;
  elemtest::Ejecuta("gpsbabel -i igc -f '" + igc + "' -o gpx -F '" + gpx + "'", &estado);
  EXPECT_EQ(estado, 0);
  const std::string texto = testenv::FileText(gpx);
  const size_t cabecera = std::min(texto.find("<rte>"), texto.find("<trk>"));
  const size_t pista = texto.find("<trk>\n    <name>GNSSALTTRK</name>");
  if (cabecera == std::string::npos || pista == std::string::npos) {
    ADD_FAILURE() << "gpsbabel's GPX has no GPS-altitude track";
    return "";
  }
  std::string salida = texto.substr(0, cabecera);
  size_t i = pista, n = 0;
  for (size_t fin; (fin = texto.find("</trkpt>", i)) != std::string::npos; i = fin, ++n) {
    // The point's text up to its closing tag, then its fix, then the tag.
    salida += texto.substr(i, fin - i);
    if (n < registros.size()) salida += registros[n].valido ? "  <fix>3d</fix>\n      " : "  <fix>none</fix>\n      ";
    salida += "</trkpt>";
    fin += std::strlen("</trkpt>");
  }
  salida += texto.substr(i);
  EXPECT_EQ(n, registros.size());
  std::FILE* f = std::fopen(con_fix.c_str(), "wb");
  if (f == nullptr) return "";
  std::fwrite(salida.data(), 1, salida.size(), f);
  std::fclose(f);
  elemtest::Ejecuta("gpsbabel -i gpx -f '" + con_fix + "' -o nmea -F '" + nmea + "'", &estado);
  EXPECT_EQ(estado, 0);
  return nmea;
}

class CapturaMovingMap : public ::testing::Test {
 protected:
  void SetUp() override {
    elemtest::CargaEntorno();
    vuelos_ = elemtest::Temporal("vuelos_captura");
    fs::remove_all(vuelos_);
    fs::create_directories(vuelos_);
    TConfig& c = Config();
    c.Vuelos_moving_map.Set(vuelos_.c_str());
    c.GravarTrack_MovingMap.Set(true);
    c.Modo_Intervalo_Grabacion.Set(0);
    c.Intervalo_Grabacion.Set(1);
    c.AskMovingMapTrackName.Set(false);
    c.Default_Track_Format.Set(1);  // the program's own track file
    c.Mark_Home_WPT.Set(false);
    c.GPRS_Sending_Enabled.Set(false);
    guardados_ = platform::SerialDevicePatterns();
    platform::SetSerialDevicePatterns({pty_.ruta});
    config_.puerto = 0;
    cola_->OpenWindow(1);
  }
  void TearDown() override { platform::SetSerialDevicePatterns(guardados_); }

  // Writes each cycle into the pseudo-terminal and waits until the source's
  // current fix is the cycle's; then the interface takes what waits in its
  // queue (never more than one change notice), `comprueba` gets the fix (false:
  // it was no position to go by) and the clock moves half a second past a fix.
  void Reproduce_Ciclos(TThreadTiempoReal& hilo, const std::vector<Ciclo>& ciclos,
                        const std::function<bool(const Ciclo&, const TDatosGPSActual&)>& comprueba) {
    for (const Ciclo& ciclo : ciclos) {
      ASSERT_EQ(::write(pty_.master, ciclo.texto.data(), ciclo.texto.size()),
                static_cast<ssize_t>(ciclo.texto.size()));
      ASSERT_TRUE(testenv::WaitUntil([&] {
        const TDatosGPSActual f = hilo.Actual();
        return f.status == kEstadoRecibiendo && std::llround(f.time.ToSeconds() * 1000.0) == ciclo.ms;
      })) << ciclo.texto;
      // What waits at one instant (the thread may post again while it is taken).
      EXPECT_LE(cola_->PostedCount(), 1u);
      platform::Message m;
      while (cola_->TakePosted(m)) EXPECT_EQ(m.code, static_cast<uint32_t>(MSG_TIEMPO_REAL));
      if (!comprueba(ciclo, hilo.Actual())) continue;
      std::string refusal;
      reloj_.SetUtcMillis(ciclo.ms + 500, refusal);
    }
  }

  std::string vuelos_;
  trtest::Pty pty_;
  std::vector<std::string> guardados_;
  TConfigPuerto config_;
  platform::ManualClock reloj_{0};
  platform::ScopedClock instalado_{reloj_};
  // The recording and drawing settings set here are put back afterwards.
  testenv::AjustesGuardados ajustes_;
  std::shared_ptr<platform::UiQueue> cola_ = std::make_shared<platform::UiQueue>();
};

TEST_F(CapturaMovingMap, AMovingCaptureDrivesTheOwnMobileAndItsLiveTrack) {
  const std::string carpeta_gpsd = devtest::CarpetaGpsd();
  REQUIRE_SHARED_TESTDATA();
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
  const std::vector<Ciclo> ciclos = Ciclos(frases);
  std::string refusal;
  reloj_.SetUtcMillis(gpsd.begin()->first, refusal);

  TProtocoloNMEA nmea;
  TControlFlota flota(nullptr, nullptr);
  TThreadTiempoReal hilo(0, &flota, config_, &nmea);
  hilo.Inicia(std::make_shared<TEventoGPShWin>(cola_, 1));
  int posiciones = 0;
  std::map<int64_t, TPuntoCoord> por_diseno;
  Reproduce_Ciclos(hilo, ciclos, [&](const Ciclo& ciclo, const TDatosGPSActual& f) {
    const auto it = gpsd.find(ciclo.ms);
    if (f.fix_valid && it == gpsd.end() && f.satellites == 0) {
      // By design: a fix of quality 1 with no satellites is a fix here, none for gpsd.
      por_diseno[ciclo.ms] = f.position;
      return false;
    }
    EXPECT_EQ(f.fix_valid != 0, it != gpsd.end()) << ciclo.texto;
    if (!f.fix_valid || it == gpsd.end()) return false;
    EXPECT_NEAR(f.position.lat, it->second.lat, 1e-9) << ciclo.texto;
    EXPECT_NEAR(f.position.lon, it->second.lon, 1e-9) << ciclo.texto;
    ++posiciones;
    return true;
  });
  if (HasFatalFailure()) return;
  EXPECT_EQ(posiciones, static_cast<int>(gpsd.size()));
  const auto propio = flota.Retorna_Movil(0)->Instantanea();
  EXPECT_NEAR(propio.posicion.lat, gpsd.rbegin()->second.lat, 1e-9);
  TVolGPS* track = flota.Retorna_Movil(0)->Track_Grabacion();
  ASSERT_NE(track, nullptr);
  const std::string fichero = track->Nombre().Text();
  EXPECT_TRUE(hilo.Para());
  flota.Para_Fuentes(-1);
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

// A glider's flight: every B record reaches the own mobile as a fix of its
// position, and the interface draws the mobile (with its recent track) over a
// map view centred where the flight ended.
TEST_F(CapturaMovingMap, ARealFlightMadeNmeaByGpsbabelDrivesTheOwnMobile) {
  REQUIRE_SHARED_TESTDATA();
  if (!elemtest::HayHerramienta("gpsbabel")) MISSING_REFERENCE() << "gpsbabel not installed";
  const std::string igc = testenv::SharedTestdata() + "xcsoar/0asljd01.igc";
  const std::vector<RegistroB> registros = RegistrosB(igc);
  ASSERT_EQ(registros.size(), 4020u);
  const std::string nmea = Nmea_De_Igc(igc, registros);
  ASSERT_FALSE(HasFailure());
  const std::vector<Ciclo> ciclos = Ciclos(devtest::Lineas(nmea));
  ASSERT_EQ(ciclos.size(), registros.size());
  std::string refusal;
  reloj_.SetUtcMillis(registros.front().ms, refusal);

  TProtocoloNMEA protocolo;
  TControlFlota flota(nullptr, nullptr);
  TThreadTiempoReal hilo(0, &flota, config_, &protocolo);
  hilo.Inicia(std::make_shared<TEventoGPShWin>(cola_, 1));
  size_t n = 0;
  Reproduce_Ciclos(hilo, ciclos, [&](const Ciclo& ciclo, const TDatosGPSActual& f) {
    const RegistroB& b = registros[n++];
    EXPECT_EQ(ciclo.ms, b.ms);
    EXPECT_EQ(f.fix_valid != 0, b.valido) << ciclo.texto;
    EXPECT_NEAR(f.position.lat, b.lat, 1e-9) << ciclo.texto;
    EXPECT_NEAR(f.position.lon, b.lon, 1e-9) << ciclo.texto;
    return true;
  });
  if (HasFatalFailure()) return;
  const auto propio = flota.Retorna_Movil(0)->Instantanea();
  EXPECT_NEAR(propio.posicion.lat, registros.back().lat, 1e-9);
  EXPECT_NEAR(propio.posicion.lon, registros.back().lon, 1e-9);

  // The interface draws while the source still runs: the mobile, its recent
  // track, no auxiliary lines (the wind the circling gives is left out).
  TConfig& c = Config();
  c.View_Wind_Arrow.Set(false);
  c.Mostrar_Radio_Giro.Set(false);
  c.Mostrar_Vectores_Vel_Accel.Set(false);
  c.Elastic_Line.Set(false);
  c.Usar_Anillo_Variable.Set(false);
  c.Usar_Anillo_Fijo.Set(false);
  c.Usar_Linea_Proa.Set(false);
  c.Pintar_en_BitmapBase.Set(true);
  c.Vision_Nocturna.Set(false);
  c.Cursor_Size.Set(1.0);
  PantallaPrueba v(240, 200, 0.2);
  v.Centra("0,UTM,55,S,", propio.posicion, 0.2);
  flota.Dibuja_Flota(v.Vista());
  EXPECT_TRUE(golden::MatchesGolden(v.Picture(), "live/flight_last_fix"));
  EXPECT_TRUE(hilo.Para());
}

}  // namespace
