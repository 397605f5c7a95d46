// The moving map end to end, headless: a glider's real flight made NMEA by
// gpsbabel is written into a pseudo-terminal, one position at a time, where
// source 0's real-time thread reads it through the NMEA protocol and posts
// 5202 to the interface queue; the viewer takes each message over a map index
// of two maps made with GDAL's tools (a coarse one over the whole flight and a
// finer one over part of it) and a third, finer still, whose file is gone.
// The view follows in centre mode 3 (the mobile in the middle) and then in
// track-up (the mobile at three quarters of the height); the finer map opens
// when the flight enters it, the missing one leaves the index, and the view is
// drawn at chosen fixes against golden pictures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "devices/evento_gps.h"
#include "devices/protocolos.h"
#include "elements/cjto_charts.h"
#include "graphics/memory_dc.h"
#include "live/thread_tiempo_real.h"
#include "platform/serial.h"
#include "platform/ui_queue.h"
#include "raster/indice_mapas.h"
#include "services/config.h"
#include "tests/app/visor_prueba.h"
#include "tests/common/golden.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/elements/elements_util.h"
#include "tests/live/thread_tiempo_real_util.h"
#include "tests/live/vuelo_nmea.h"

namespace {

using trtest::Ciclo;
using trtest::Ciclos;
using trtest::Nmea_Del_Vuelo;
using visortest::VisorPrueba;

// A map of UTM zone 55 south: a picture of `lado` pixels that GDAL's
// gdal_translate makes of a shared photo (or gdal_create of one colour when
// `color` is given), calibrated on the square of `metros` around (este, norte).
std::string Mapa(const std::string& nombre, double este, double norte, double metros, int lado,
                 const char* color = nullptr) {
  const std::string dir = testenv::ScratchDir();
  const std::string bmp = dir + "vuelo_real_" + nombre + ".bmp";
  const std::string orden =
      color == nullptr ? "gdal_translate -q -of BMP -outsize " + std::to_string(lado) + " " + std::to_string(lado) +
                             " '" + testenv::SharedTestdata() + "mapsoft2/ms2render/o37-122.jpg' '" + bmp + "'"
                       : "gdal_create -q -of BMP -outsize " + std::to_string(lado) + " " + std::to_string(lado) +
                             " -bands 3 " + color + " '" + bmp + "'";
  if (std::system(orden.c_str()) != 0) return "";
  char puntos[240];
  std::snprintf(puntos, sizeof puntos, "P0=0,0,55H,%.1f,%.1f\r\nP1=%d,%d,55H,%.1f,%.1f\r\n", este - metros / 2,
                norte + metros / 2, lado, lado, este + metros / 2, norte - metros / 2);
  const std::string ruta = dir + "vuelo_real_" + nombre + ".imp";
  std::ofstream(ruta, std::ios::binary)
      << "Tarvolin MAP File\r\n<Header>\r\nProjection=0,UTM,55,S,\r\nDatum=WGS 84\r\nCoordinates=0\r\n</Header>\r\n"
         "<Map>\r\nBitmap=vuelo_real_" + nombre + ".bmp\r\nBitmapWidth=" + std::to_string(lado) +
             "\r\nBitmapHeight=" + std::to_string(lado) + "\r\nBitsPerPixel=24\r\n</Map>\r\n<Calibration>\r\n" +
             puntos + "</Calibration>\r\n";
  return ruta;
}

class VueloReal : public visortest::PruebaVisor {
 protected:
  void SetUp() override {
    PruebaVisor::SetUp();
    TConfig& c = Config();
    c.View_Wind_Arrow.Set(false);
    c.Mostrar_Radio_Giro.Set(false);
    c.Mostrar_Vectores_Vel_Accel.Set(false);
    c.Elastic_Line.Set(false);
    c.Vision_Nocturna.Set(false);
    c.Cursor_Size.Set(1.0);
    c.Pintar_RecuadrosMapas.Set(false);
    guardados_ = platform::SerialDevicePatterns();
    platform::SetSerialDevicePatterns({pty_.ruta});
    cola_->OpenWindow(1);
  }
  void TearDown() override {
    platform::SetSerialDevicePatterns(guardados_);
    Config().CambioMapa_MovingMap.Set(0);
    PruebaVisor::TearDown();
  }

  // Writes the cycle into the pseudo-terminal, waits until the source's fix
  // is the cycle's, then the interface takes what waits in its queue and the
  // clock moves half a second past the fix.
  void Reproduce(VisorPrueba& v, const Ciclo& c) {
    ASSERT_EQ(::write(pty_.master, c.texto.data(), c.texto.size()), static_cast<ssize_t>(c.texto.size()));
    TThreadTiempoReal* hilo = v.Flota.Hilo(0);
    ASSERT_NE(hilo, nullptr);
    auto del_ciclo = [&](double segundos) { return std::llround(segundos) % 86400 == c.segundo_del_dia; };
    // The thread sets its fix before it posts 5202: once the mobile holds
    // this fix, the viewer must take a message posted after that, or it
    // would draw the view one fix behind.
    ASSERT_TRUE(testenv::WaitUntil([&] {
      const TDatosGPSActual f = hilo->Actual();
      if (f.status != kEstadoRecibiendo || !del_ciclo(f.time.ToSeconds())) return false;
      const auto movil = v.Flota.Retorna_Movil(0);
      const bool movil_al_dia = movil != nullptr && movil->Instantanea().tiene_hora &&
                                del_ciclo(movil->Instantanea().segundos);
      bool tomado = false;
      platform::Message m;
      while (cola_->TakePosted(m)) {
        v.MsgTiempoReal(m.wparam, m.PayloadAs<TEstadoFuente>());
        tomado = true;
      }
      return !movil_al_dia || tomado;
    })) << c.texto;
    std::string refusal;
    reloj_.SetUtcMillis(static_cast<int64_t>(std::llround(hilo->Actual().time.ToSeconds() * 1000.0)) + 500, refusal);
  }

  // The view as the window draws it: the data model, then the fleet.
  static const TDibIG& Dibuja(VisorPrueba& v, MemoryDC& dc) {
    dc.Create(VisorPrueba::kAncho, VisorPrueba::kAlto);
    v.vista.BeginBackBuffer(dc.GetDC());
    v.Dibuja_Elementos(v.vista, false);
    v.Flota.Dibuja_Flota(v.vista);
    v.vista.EndBackBuffer();
    return dc.Bitmap();
  }

  trtest::Pty pty_;
  std::vector<std::string> guardados_;
  std::shared_ptr<platform::UiQueue> cola_ = std::make_shared<platform::UiQueue>();
};

TEST_F(VueloReal, TheViewFollowsARealFlightAndTheIndexGivesTheMapUnderIt) {
  REQUIRE_SHARED_TESTDATA();
  for (const char* herramienta : {"gpsbabel", "gdal_translate", "gdal_create"})
    if (!testenv::HaveTool(herramienta)) MISSING_REFERENCE() << herramienta << " not installed";
  const std::string nmea = Nmea_Del_Vuelo(testenv::SharedTestdata() + "xcsoar/0asljd01.igc");
  ASSERT_FALSE(nmea.empty());
  const std::vector<Ciclo> ciclos = Ciclos(nmea);
  ASSERT_EQ(ciclos.size(), 4020u);

  // The flight's extent on UTM zone 55 south; the fine map covers the middle
  // of the flight's south-north span, the missing one a corner of the start.
  const TProyeccion utm = [] {
    TProyeccion p;
    DString error;
    p.Lee_Texto("0,UTM,55,S,", error);
    return p;
  }();
  auto plano = [&](const Ciclo& c) {
    TPuntoCoord p;
    p.lat = c.lat, p.lon = c.lon;
    vector3D q;
    utm.Proyecta(p, q, -1);
    return q;
  };
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  for (const Ciclo& c : ciclos) {
    const vector3D q = plano(c);
    x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
  }
  const double lado = std::max(x1 - x0, y1 - y0) * 1.2;
  const std::string grueso = Mapa("grueso", (x0 + x1) / 2, (y0 + y1) / 2, lado, 500);
  const vector3D medio = plano(ciclos[2000]);
  const std::string fino = Mapa("fino", medio.x, medio.y, lado / 4, 500);
  const vector3D inicio = plano(ciclos[0]);
  const std::string roto = Mapa("roto", inicio.x, inicio.y, lado / 20, 200, "-burn 255 -burn 0 -burn 0");
  ASSERT_FALSE(grueso.empty() || fino.empty() || roto.empty());

  Config().CambioMapa_MovingMap.Set(1);
  VisorPrueba v;
  v.con_imagenes = true;
  v.Indice_Mapas = Indice();
  for (const std::string& m : {grueso, fino, roto}) ASSERT_TRUE(v.Indice_Mapas->Anyade_Mapa(m.c_str())) << m;
  std::filesystem::remove(roto);
  TProtocoloNMEA protocolo;
  TConfigPuerto config;
  config.puerto = 0;
  v.Flota.Arranca_Fuente(std::make_unique<TThreadTiempoReal>(0, &v.Flota, config, &protocolo),
                         std::make_shared<TEventoGPShWin>(cola_, 1));

  const double cx = VisorPrueba::kAncho / 2.0, cy = VisorPrueba::kAlto / 2.0;
  MemoryDC dc;
  size_t n = 0;
  // Centre mode 3, north-up: every fix in the middle of the view.
  for (; n < 2000 && !HasFatalFailure(); ++n) {
    Reproduce(v, ciclos[n]);
    if (n % 100 != 99) continue;
    TPuntoCoord p;
    p.lat = ciclos[n].lat, p.lon = ciclos[n].lon;
    const vector2D s = v.Pantalla(p);
    ASSERT_NEAR(s.x, cx, 1.0) << n;
    ASSERT_NEAR(s.y, cy, 1.0) << n;
  }
  if (HasFatalFailure()) return;
  // The start's map, the finest there, was tried first, failed and left the
  // index; then the coarse one; the fine map opened when the flight entered
  // it and, covering the middle of the flight, is the one drawn last.
  EXPECT_EQ(v.Indice_Mapas->Num_Mapas(), 2);
  EXPECT_EQ(v.abiertos, (std::vector<std::string>{roto, grueso, fino}));
  EXPECT_EQ(std::string(v.Coleccion_Mapas.Ultimo_Mapa()->Nombre().Text()), fino);
  EXPECT_TRUE(golden::MatchesGolden(Dibuja(v, dc), "app/vuelo_real_centrado"));

  // Track-up: the mobile at three quarters of the height, its course up.
  Config().CenterMode_MovingMap.Set(2);
  Config().TrackUp_MovingMap.Set(true);
  int comprobados = 0;
  for (; n < 2600 && !HasFatalFailure(); ++n) {
    Reproduce(v, ciclos[n]);
    if (n % 50 != 49) continue;
    const auto movil = v.Flota.Retorna_Movil(0)->Instantanea();
    if (movil.velocidad < 5.0) continue;  // a heading only when moving
    TPuntoCoord p;
    p.lat = ciclos[n].lat, p.lon = ciclos[n].lon;
    const vector2D s = v.Pantalla(p);
    EXPECT_NEAR(s.x, cx, 2.0) << n;
    EXPECT_NEAR(s.y, 0.75 * VisorPrueba::kAlto, 2.0) << n;
    ++comprobados;
  }
  EXPECT_GT(comprobados, 5);
  EXPECT_TRUE(golden::MatchesGolden(Dibuja(v, dc), "app/vuelo_real_track_up"));
  EXPECT_TRUE(v.Flota.Hilo(0)->Para());
}

}  // namespace
