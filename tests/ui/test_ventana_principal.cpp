// The main window on the headless screen with the hosted viewer and the
// shipped command lists: the layout arithmetic at 96 and 192 DPI, the held
// zoom button, the exit with its save question (the window manager's close),
// notices one box at a time, and the map window's tap-and-hold menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/abridor_ficheros.h"
#include "app/interfaz_programas.h"
#include "app/visor_pocket.h"
#include "core/filenames.h"
#include "core/report.h"
#include "devices/evento_gps.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/tipos_fichero.h"
#include "live/movil_moving_map.h"
#include "live/thread_tiempo_real.h"
#include "devices/datos_gps_actual.h"
#include "devices/lista_protocolos.h"
#include "tracks/punt_vol.h"
#include "elements/ruta.h"
#include "geodesy/datum.h"
#include "graphics/back_buffer.h"
#include "graphics/dib.h"
#include "graphics/scale_bar.h"
#include "platform/clock.h"
#include "platform/combo_box.h"
#include "platform/dialog.h"
#include "platform/popup_menu.h"
#include "platform/serial.h"
#include "platform/surface.h"
#include "platform/toolbar.h"
#include "services/config.h"
#include "services/config_puertos.h"
#include "services/registra.h"
#include "tests/common/ajustes_guardados.h"
#include "tests/platform/gui_fixture.h"
#include "tests/ui/idioma_prueba.h"
#include "tests/ui/mapa_grande_prueba.h"
#include "tests/ui/textos_idioma.h"
#include "tests/ui/ventana_principal_prueba.h"
#include "tests/vector/decodificaciones_raster.h"
#include "graphics/dib_format.h"
#include "raster/cache_celdas_general.h"
#include "raster/visores.h"
#include "ui/ficheros_elementos.h"
#include "ui/ficheros_modelo_dialogos.h"
#include "ui/ganchos_ventana.h"
#include "ui/mensajes.h"
#include "ui/pasos_ventana.h"
#include "ui/peticiones_ventana.h"
#include "ui/frame_campos.h"
#include "ui/frame_termica.h"
#include "ui/ventana_paneles.h"
#include "ui/ventana_principal.h"
#include "app/reproduccion_track.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/live/thread_tiempo_real_util.h"
#include "tracks/vol_gps.h"
#include "ui/dialogos_edicion_ventana.h"
#include "ui/dialogos_pocket.h"
#include "app/creacion_balizas.h"
#include "app/edicion_polilineas.h"
#include "platform/property_sheet.h"
#include "tests/common/dialog_script.h"
#include "vector/cjto_polilineas.h"
#include "vector/lista_plugins.h"
#include "vector/visor_plugin_rasters.h"

namespace {

using platform::Rect;

// The message boxes shown, answered from a script (Yes when it is used up).
struct Cajas {
  std::vector<std::string> textos;
  std::vector<int> respuestas;
  std::function<void()> al_mostrar;
};
Cajas* g_cajas = nullptr;

int Responde(uint32_t, const DString& texto, const DString&, unsigned) {
  g_cajas->textos.push_back(texto.Text());
  if (g_cajas->al_mostrar) g_cajas->al_mostrar();
  if (g_cajas->respuestas.empty()) return 6;
  const int r = g_cajas->respuestas.front();
  g_cajas->respuestas.erase(g_cajas->respuestas.begin());
  return r;
}

class VentanaPrincipal : public uitest::VentanaPrincipalPrueba {
 protected:
  explicit VentanaPrincipal(int dpi = 96) : VentanaPrincipalPrueba(dpi) {}
  void SetUp() override {
    g_cajas = &cajas_;
    Instala_Manejador_Mensajes(Responde, 0);
    Instala_Pregunta_Guardar_Dialogos();
    Config().Extra_Toolbar.Set(true);
    Config().Continuous_Zoom.Set(true);
    Config().Cargar_Ultimos_Objetos.Set(false);
    // The overview window covers part of the map: it shows only where a test asks.
    Config().Ver_Mapa_Miniatura.Set(false);
    // The own mobile starts without a last known position, whatever a test run
    // before stored: a fix's panels and trail are this test's own.
    Config().LastGPSPosition.Set("");
    ASSERT_NO_FATAL_FAILURE(Crea_Ventana());
    Settle();
    ASSERT_TRUE(cajas_.textos.empty()) << cajas_.textos.front();
  }
  void TearDown() override {
    Destruye_Ventana();
    g_cajas = nullptr;
  }
  // The sample map, with the last message box shown when it does not open.
  void Abre_Mapa() {
    ASSERT_NO_FATAL_FAILURE(VentanaPrincipalPrueba::Abre_Mapa()) << (cajas_.textos.empty() ? "" : cajas_.textos.back());
  }
  // The map readers done and what they read drawn (no redraw owed).
  void Espera_Mapa() {
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(CacheCeldasGeneral().Espera_Lecturas(static_cast<int>(testenv::kWaitBound.count())));
      clock_.Advance(50);
      if (windows_.RunUntilIdle() == 0 && CacheCeldasGeneral().Espera_Lecturas(0) &&
          !principal_->Mapa().Redibujo_Pendiente())
        return;
    }
    FAIL() << "the map kept reading tiles";
  }
  // The large map of mapa_grande_prueba.h (4400 pixels a side) opened as a
  // user opens a file, through the tile cache as the program's start installs
  // it, its first picture's tiles read and drawn.
  void Abre_Mapa_Grande() {
    const std::string mapa = uitest::Escribe_Mapa_Grande(testenv::ScratchDir() + "ventana_mapa_grande/", 4400);
    ASSERT_FALSE(mapa.empty()) << "ImageMagick's convert";
    ASSERT_NO_FATAL_FAILURE(Prepara_Lectores());
    InstalaVisoresRaster();
    ASSERT_NE(visor_->Abridor().Abre_Fichero(mapa.c_str(), TAbridorFicheros::kModoAbrir), nullptr)
        << (cajas_.textos.empty() ? "" : cajas_.textos.back());
    ASSERT_NO_FATAL_FAILURE(Espera_Mapa());
  }
  // Presses a menu-bar button; lifted when asked.
  platform::Point Centro_Boton(int id) {
    auto* bar = platform::Toolbar::Of(windows_, principal_->Barras().Menu_Bar());
    const Rect r = bar->ItemRect(bar->IndexOf(id));
    return windows_.ClientToScreen(principal_->Barras().Menu_Bar(), {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }

  // A tap on the map window's point, a second after the last (no double tap).
  void Toca(int x, int y) {
    clock_.Advance(1000);
    const platform::Point p = windows_.ClientToScreen(principal_->Mapa().Ventana(), {x, y});
    windows_.InjectStylus(platform::InputKind::kStylusDown, p.x, p.y);
    windows_.InjectStylus(platform::InputKind::kStylusUp, p.x, p.y);
    windows_.RunUntilIdle();
  }

  // The whole screen, row by row.
  std::vector<uint16_t> Pantalla() {
    const platform::Pixels565 v = windows_.ScreenSurface();
    std::vector<uint16_t> p;
    for (int y = 0; y < v.height; ++y) p.insert(p.end(), v.Row(y), v.Row(y) + v.width);
    return p;
  }
  // Stylus down on the map: while it is held, the screen shows, and differs
  // from before only by, one black cross of 4 x s pixels each side of the point (its lines
  // stop before their end point, as every line of the drawing context does).
  void Comprueba_Cruz_Toque(int s) {
    Abre_Mapa();
    const platform::Point p = windows_.ClientToScreen(principal_->Mapa().Ventana(), {200, 200});
    ASSERT_EQ(windows_.WindowFromPoint(p), principal_->Mapa().Ventana());
    const std::vector<uint16_t> antes = Pantalla();
    std::vector<uint16_t> sostenido;
    platform::Rect presentado;
    display_.TakePresented();
    display_.SetIdleHook([&] {
      if (sostenido.empty()) {
        sostenido = Pantalla();
        presentado = display_.TakePresented();
        windows_.InjectStylus(platform::InputKind::kStylusUp, p.x, p.y);
      }
      clock_.Advance(10);
    });
    windows_.InjectStylus(platform::InputKind::kStylusDown, p.x, p.y);
    windows_.RunUntilIdle();
    display_.SetIdleHook(nullptr);
    ASSERT_EQ(sostenido.size(), antes.size()) << "the stylus was not held";
    std::set<std::pair<int, int>> cambiados, cruz;
    for (int d = -4 * s; d < 4 * s; ++d) cruz.insert({d, 0}), cruz.insert({0, d});
    const int ancho = windows_.Screen().width;
    for (size_t i = 0; i < antes.size(); ++i) {
      if (antes[i] == sostenido[i]) continue;
      const int x = static_cast<int>(i) % ancho, y = static_cast<int>(i) / ancho;
      cambiados.insert({x - p.x, y - p.y});
      EXPECT_EQ(sostenido[i], 0) << "not black at " << x << "," << y;
    }
    EXPECT_EQ(cambiados, cruz);
    // ...and it is on the display while the stylus is held.
    const platform::Rect area{p.x - 4 * s, p.y - 4 * s, p.x + 4 * s, p.y + 4 * s};
    EXPECT_EQ(presentado.Intersect(area), area);
  }

  // A fix of the moving map at `posicion`, a second after the last (`s`, its
  // time in seconds, moved on).
  void Fix_Moving_Map(const TPuntoCoord& posicion, int64_t& s) {
    clock_.Advance(1000);
    TDatosGPSActual f;
    f.position = posicion;
    f.altitude = 500.0f;
    f.time.FromSeconds(static_cast<double>(++s));
    f.fix_valid = 1;
    f.status = kEstadoRecibiendo;
    f.satellites = 7;
    visor_->Nuevo_Punto_Moving_Map(0, f, true);
  }

  // A notice while the moving map follows the own mobile and a fix comes, by
  // each way a notice comes: posted to the main window by the reporter (a
  // failing server's), and the end of another source (a second receiver lost)
  // that the viewer hears from its real-time thread. While the box is up, the
  // map around it (the mobile's arrow among it) is on the screen as it is once
  // the box has gone, redrawn at the fix; most of the map shows, and the arrow
  // is not under the box.
  void Comprueba_Mapa_Bajo_Aviso() {
    Abre_Mapa();
    visor_->Flota.Arranca_MovingMap();
    // Notices reach the main window, as the start's window step makes them.
    ReportSink::Install(&TVentanaPrincipal::Notifica_Aviso, principal_.get());
    struct Quita {
      ~Quita() { ReportSink::Install(nullptr, nullptr); }
    } quita;
    TPuntoCoord centro;
    ASSERT_TRUE(visor_->vista.ScreenToWorld(PointI(100, 100), centro));
    int64_t s = platform::NowUtcMillis() / 1000;
    const auto Fix = [&] { Fix_Moving_Map(centro, s); };
    Fix();
    windows_.RunUntilIdle();
    const platform::WinHandle ventana = principal_->Ventana();
    const struct {
      const char* como;
      std::function<void()> avisa;
    } casos[] = {
        {"posted by the reporter",
         [&] { TVentanaPrincipal::Notifica_Aviso(principal_.get(), 7, "The tracking server does not answer", 1); }},
        {"a second receiver lost",
         [&] {
           windows_.Post(ventana, MSG_TIEMPO_REAL, kFuenteTerminada, 0,
                         std::make_unique<platform::PayloadOf<TEstadoFuente>>(
                             TEstadoFuente{1, DString("The receiver at /dev/ttyUSB1 is gone.")}));
         }},
    };
    for (const auto& caso : casos) {
      SCOPED_TRACE(caso.como);
      PointI movil;
      ASSERT_TRUE(visor_->vista.WorldToScreen(centro, movil));
      const platform::Point flecha = windows_.ClientToScreen(principal_->Mapa().Ventana(), {movil.x, movil.y});
      const Rect mapa = windows_.WindowRect(principal_->Mapa().Ventana());
      // Shown by the program's own boxes.
      Instala_Manejador_Mensajes(nullptr, 0);
      std::vector<uint16_t> durante;
      Rect caja;
      int paso = 0;
      display_.SetIdleHook([&] {
        clock_.Advance(50);
        Rect abierta;
        for (platform::WinHandle h : windows_.TopLevelWindows())
          if (h != ventana && windows_.IsVisible(h)) abierta = abierta.IsEmpty() ? windows_.WindowRect(h) : abierta;
        if (abierta.IsEmpty() || !durante.empty()) return;
        if (paso++ == 0) return Fix();
        durante = Pantalla();
        caja = abierta;
        windows_.InjectKey(platform::kKeyEscape, true);
        windows_.InjectKey(platform::kKeyEscape, false);
      });
      caso.avisa();
      windows_.RunUntilIdle();
      display_.SetIdleHook(nullptr);
      const std::vector<uint16_t> despues = Pantalla();
      ASSERT_EQ(durante.size(), despues.size()) << "the notice was not shown";
      ASSERT_FALSE(caja.IsEmpty());
      EXPECT_FALSE(principal_->Aviso_Abierto());
      const int ancho = windows_.Screen().width;
      int visibles = 0, distintos = 0;
      for (int y = mapa.top; y < mapa.bottom; ++y)
        for (int x = mapa.left; x < mapa.right; ++x) {
          if (x >= caja.left && x < caja.right && y >= caja.top && y < caja.bottom) continue;
          ++visibles;
          if (despues[y * ancho + x] != durante[y * ancho + x]) ++distintos;
        }
      EXPECT_GT(visibles, mapa.Width() * mapa.Height() / 2) << "the box covers the map";
      EXPECT_EQ(distintos, 0);
      const bool bajo_caja = flecha.x >= caja.left - 8 && flecha.x < caja.right + 8 && flecha.y >= caja.top - 8 &&
                             flecha.y < caja.bottom + 8;
      EXPECT_FALSE(bajo_caja) << "the arrow at " << flecha.x << "," << flecha.y << " is under the box";
    }
  }

  // Every setting a test's window or commands store is put back for the next.
  testenv::AjustesGuardados ajustes_;
  uitest::IdiomaCargado idioma_;
  Cajas cajas_;
};

class VentanaPrincipal192 : public VentanaPrincipal {
 protected:
  VentanaPrincipal192() : VentanaPrincipal(192) {}
};

// Bars of 26 x s rows stacked from the bottom, each further bar 24 x s above
// the last (bar 3 is hidden without a replay), the panels strip above them
// and the map over the rest.
void Comprueba_Disposicion(platform::WindowSystem& ventanas, TVentanaPrincipal& principal, int s) {
  TBarrasComandos& barras = principal.Barras();
  const Rect menu = ventanas.WindowRect(barras.Menu_Bar());
  EXPECT_EQ(menu.Height(), 26 * s);
  EXPECT_EQ(menu.bottom, 640);
  ASSERT_GT(barras.Elementos(0), 0);
  ASSERT_GT(barras.Elementos(1), 0);
  EXPECT_EQ(ventanas.WindowRect(barras.Barra(0)).Height(), 26 * s);
  EXPECT_EQ(ventanas.WindowRect(barras.Barra(0)).top, 640 - 26 * s - 26 * s + 1);
  EXPECT_EQ(ventanas.WindowRect(barras.Barra(1)).top, 640 - 26 * s - 24 * s - 26 * s + 2);
  EXPECT_FALSE(ventanas.IsVisible(barras.Barra(2)));
  const int libre = 640 - 26 * s - 2 * 24 * s;
  const Rect paneles = ventanas.WindowRect(principal.Paneles().Ventana());
  EXPECT_EQ(paneles.bottom, libre);
  EXPECT_EQ(paneles.Height(), principal.Paneles().AlturaPanel() * s);
  EXPECT_EQ(ventanas.WindowRect(principal.Mapa().Ventana()), (Rect{0, 0, 480, paneles.top}));
}

TEST_F(VentanaPrincipal, LaysOutTheBarsPanelsAndMapAt96Dpi) {
  Comprueba_Disposicion(windows_, *principal_, 1);
  // Without the extra bars the panels sit on the menu bar.
  Config().Extra_Toolbar.Set(false);
  principal_->Coloca_Ventanas();
  EXPECT_FALSE(windows_.IsVisible(principal_->Barras().Barra(0)));
  EXPECT_EQ(windows_.WindowRect(principal_->Paneles().Ventana()).bottom, 640 - 26);
  Config().Extra_Toolbar.Set(true);
}

TEST_F(VentanaPrincipal192, LaysOutTheBarsPanelsAndMapAt192Dpi) { Comprueba_Disposicion(windows_, *principal_, 2); }

// Held for one second, the zoom-in button zooms 20 times by 0.92; the click
// its release makes zooms no more.
TEST_F(VentanaPrincipal, HeldZoomButtonStepsEvery50MsAndItsReleaseAddsNoStep) {
  Abre_Mapa();
  const double antes = visor_->vista.scale;
  const platform::Point p = Centro_Boton(TBarrasComandos::kZoomEntra);
  windows_.InjectStylus(platform::InputKind::kStylusDown, p.x, p.y);
  windows_.RunUntilIdle();
  EXPECT_EQ(principal_->Zoom_Pendiente(), kCmdZoomEntra);
  // Each step shows 0.92 of the view, in whole pixels of the 480-pixel-wide
  // map window: the same step 20 times.
  clock_.Advance(50);
  windows_.RunUntilIdle();
  const double paso = visor_->vista.scale / antes;
  EXPECT_NEAR(paso, 1.0 / 0.92, 2.0 / 480);
  for (int i = 1; i < 20; ++i) {
    clock_.Advance(50);
    windows_.RunUntilIdle();
  }
  const double tras_pulsar = visor_->vista.scale;
  EXPECT_NEAR(tras_pulsar / antes, std::pow(paso, 20), 1e-6 * std::pow(paso, 20));
  windows_.InjectStylus(platform::InputKind::kStylusUp, p.x, p.y);
  windows_.RunUntilIdle();
  clock_.Advance(200);
  windows_.RunUntilIdle();
  EXPECT_DOUBLE_EQ(visor_->vista.scale, tras_pulsar);
  EXPECT_EQ(principal_->Zoom_Pendiente(), -1);
  // A plain tap later zooms one default step again.
  principal_->Comando(kCmdZoomEntra, DString());
  EXPECT_NEAR(visor_->vista.scale / tras_pulsar, 1.25, 1e-9);
}

// The window manager's close is the exit command: a modified waypoint file
// asks to be saved; Cancel keeps the program, No ends it.
TEST_F(VentanaPrincipal, CloseRequestAsksToSaveModifiedWaypointsCancelKeepsNoEnds) {
  TBalizas* balizas = visor_->Retorna_Balizas_Actual();
  balizas->Anyade_Baliza(new TBaliza(balizas));
  balizas->Marca_Modificado();
  cajas_.respuestas = {2};  // Cancel
  windows_.Post(principal_->Ventana(), platform::kMsgClose);
  windows_.RunUntilIdle();
  ASSERT_EQ(cajas_.textos.size(), 1u);
  EXPECT_TRUE(windows_.IsWindow(principal_->Ventana()));
  platform::Message m;
  EXPECT_FALSE(windows_.PeekMessage(m) && m.code == platform::kMsgQuit);

  cajas_.respuestas = {7};  // No
  windows_.Post(principal_->Ventana(), platform::kMsgClose);
  bool salida = false;
  while (windows_.PeekMessage(m)) {
    if (m.code == platform::kMsgQuit) {
      salida = true;
      break;
    }
    windows_.Dispatch(m);
  }
  EXPECT_EQ(cajas_.textos.size(), 2u);
  EXPECT_TRUE(salida);
  EXPECT_FALSE(windows_.IsWindow(principal_->Ventana()));
}

// Notices in the program's own box at the screen's foot. A second notice that
// came while the first was up was only logged: the older box hid it. Now the
// newer takes the older's place; a cause said to be gone takes away the
// notice of its code only, and a notice of code 0 stays until the user
// leaves it.
TEST_F(VentanaPrincipal, ANewerNoticeTakesTheOlderOnesPlaceAndGoesWithItsCause) {
  Instala_Manejador_Mensajes(nullptr, 0);
  const auto Escape = [&] {
    windows_.InjectKey(platform::kKeyEscape, true);
    windows_.InjectKey(platform::kKeyEscape, false);
  };
  const auto Resuelto = [&](int codigo) {
    return [this, codigo] { TVentanaPrincipal::Notifica_Aviso(principal_.get(), codigo, "", kReportCauseGone); };
  };
  // Handles what is queued; each time the box waits for the user, notes what
  // it shows and takes the next step (Escape once they are used up: bounded).
  const auto Corre = [&](std::vector<std::function<void()>> pasos) {
    std::vector<std::string> vistas;
    pasos.push_back(Escape);
    display_.SetIdleHook([&] {
      vistas.push_back(Caja_Visible());
      pasos.at(std::min(vistas.size(), pasos.size()) - 1)();
    });
    windows_.RunUntilIdle();
    display_.SetIdleHook(nullptr);
    return vistas;
  };
  // The second comes while the first is up; while the second is up, the
  // first's cause goes (the second stays), then its own (it goes).
  TVentanaPrincipal::Notifica_Aviso(principal_.get(), 7, "first notice", kReportNotice);
  TVentanaPrincipal::Notifica_Aviso(principal_.get(), 8, "second notice", kReportNotice);
  std::vector<std::string> vistas = Corre({Resuelto(7), Resuelto(8)});
  ASSERT_EQ(vistas.size(), 2u) << testing::PrintToString(vistas);
  for (const std::string& v : vistas) {
    EXPECT_EQ(v.find("first notice"), std::string::npos) << v;
    EXPECT_NE(v.find("second notice"), std::string::npos) << v;
  }
  EXPECT_FALSE(principal_->Aviso_Abierto());
  // A notice without a cause stays through the end of other causes, until the user leaves it.
  TVentanaPrincipal::Notifica_Aviso(principal_.get(), 0, "third notice", kReportNotice);
  vistas = Corre({Resuelto(8), Resuelto(0)});
  ASSERT_EQ(vistas.size(), 3u) << testing::PrintToString(vistas);
  for (const std::string& v : vistas) EXPECT_NE(v.find("third notice"), std::string::npos) << v;
  EXPECT_FALSE(principal_->Aviso_Abierto());
  EXPECT_EQ(Caja_Visible(), "");
  // Each is in the log.
  const std::string log = testenv::FileText(ProgramLog().Path().Text());
  for (const char* t : {"first notice", "second notice", "third notice"}) EXPECT_NE(log.find(t), std::string::npos) << t;
}

// GPS switched on (237) with no receiver at source 0's port, the program
// waiting for it, and with a receiver there that has sent nothing since: the
// cell in the map's corner stayed white, as a receiver being connected that is
// about to send (no mobile moved, so nothing redrew it). It is red now, as the
// cell of a receiver whose data stopped.
TEST_F(VentanaPrincipal, AReceiverWaitedForOrSilentSinceTheStartHasTheCellOfOneThatStopped) {
  const std::string ruta = testenv::ScratchDir() + "receptor-esperado";
  std::filesystem::remove(ruta);
  struct Restaura {
    std::vector<std::string> patrones = platform::SerialDevicePatterns();
    int espera = Config().Comm_NNEA_Timeout.Value();
    TConfigPuerto antes{nullptr};
    ~Restaura() {
      platform::SetSerialDevicePatterns(patrones);
      Config().Comm_NNEA_Timeout.Set(espera);
      Config().Puertos.At(0).Copia(antes);
    }
  } restaura;
  ListaProtocolos().FillProtocolList();
  TConfigPuerto& puerto = Config().Puertos.At(0);
  restaura.antes.Copia(puerto);
  puerto.puerto = 0;
  puerto.nombre_protocolo = "NMEA";
  Config().Comm_NNEA_Timeout.Set(300);
  platform::SetSerialDevicePatterns({ruta});
  // The sources' notices reach the main window, as the start's window step makes them.
  visor_->Asigna_Ventana(windows_.SharedQueue(), principal_->Ventana());
  const platform::WinHandle mapa = principal_->Mapa().Ventana();
  const platform::Rect r = windows_.ClientRect(mapa);
  // The top band of the cell (the view's 36 rightmost columns), above its text.
  const platform::Point en = windows_.ClientToScreen(mapa, {r.right - 3, r.top + 2});
  const auto celda = [&] {
    clock_.Advance(50);
    windows_.RunUntilIdle();
    const platform::Pixels565 v = windows_.ScreenSurface();
    return v.Row(en.y)[en.x];
  };
  constexpr uint16_t kRojo = 0xF800;
  trtest::Pty pty;
  ASSERT_GE(pty.master, 0);
  for (const bool presente : {false, true}) {
    SCOPED_TRACE(presente ? "silent since the start" : "waited for");
    if (presente) std::filesystem::create_symlink(pty.ruta, ruta);
    windows_.Send(principal_->Ventana(), platform::kMsgCommand, platform::PackCommand(237, 0));
    TThreadTiempoReal* hilo = visor_->Flota.Hilo(0);
    ASSERT_NE(hilo, nullptr);
    EXPECT_TRUE(testenv::WaitUntil([&] { return celda() == kRojo; })) << std::hex << celda();
    EXPECT_EQ(hilo->Actual().status, kEstadoSinDatos);
    visor_->Flota.Para_Fuentes(0);
    visor_->RedrawView(nullptr);
  }
  std::filesystem::remove(ruta);
}

// Keys run the keys list's commands: the arrows zoom (101, 102) and the fourth
// application key (F4 on a desktop) switches full screen, which hides the bars.
TEST_F(VentanaPrincipal, KeysRunTheirBoundCommands) {
  Abre_Mapa();
  const double antes = visor_->vista.scale;
  auto tecla = [&](uint32_t k) {
    windows_.InjectKey(k, true);
    windows_.InjectKey(k, false);
    windows_.RunUntilIdle();
  };
  tecla(platform::kKeyUp);
  EXPECT_NEAR(visor_->vista.scale / antes, 1.25, 1e-9);
  const double acercada = visor_->vista.scale;
  tecla(platform::kKeyDown);
  EXPECT_LT(visor_->vista.scale, acercada / 1.2);
  tecla(platform::kKeyApp1 + 3);
  EXPECT_NE(visor_->pantalla_completa, 0);
  EXPECT_FALSE(windows_.IsVisible(principal_->Barras().Menu_Bar()));
  EXPECT_EQ(windows_.WindowRect(principal_->Paneles().Ventana()).bottom, 640);
  tecla(platform::kKeyApp1 + 3);
  EXPECT_EQ(visor_->pantalla_completa, 0);
  EXPECT_TRUE(windows_.IsVisible(principal_->Barras().Menu_Bar()));
}

// A zoom back to a scale seen before decodes nothing. A large JPEG map (the
// sample relief six times over, shown through the tile cache) zoomed in with
// the arrow keys step by step from the whole map (14 map pixels a screen
// pixel) to 1.5, each step's tiles read and drawn, decodes the finer scales
// once; zooming back out over the same scales decodes nothing more.
TEST_F(VentanaPrincipal, AZoomBackToAScaleSeenBeforeDecodesNothing) {
  const std::string carpeta = testenv::ScratchDir() + "ventana_jpeg_grande/";
  std::filesystem::create_directories(carpeta);
  const std::string muestra = std::filesystem::path(Mapa_Ejemplo()).replace_extension(".png").string();
  ASSERT_EQ(std::system(("convert '" + muestra + "' -scale 4320x4320! -quality 85 '" + carpeta + "relief.jpg'").c_str()), 0)
      << "ImageMagick's convert";
  // The sample map's calibration, its pixels six times over.
  std::ofstream(carpeta + "relief.imp", std::ios::binary)
      << "Tarvolin MAP File\r\n<Header>\r\nProjection=0,UTM,32,N,\r\nCoordinates=1\r\nDatum=WGS 84\r\n</Header>\r\n"
         "<Map>\r\nBitmap=relief.jpg\r\nBitsPerPixel=24\r\nBitmapWidth=4320\r\nBitmapHeight=4320\r\n</Map>\r\n"
         "<Calibration>\r\nP0=432.0,432.0,A,11.45193978,57.82980650\r\nP1=3888.0,3888.0,A,11.91543014,57.56115595\r\n"
         "P2=432.0,3888.0,A,11.43452817,57.57134632\r\n</Calibration>\r\n";
  ASSERT_NO_FATAL_FAILURE(Prepara_Lectores());
  // Large pictures through the tile cache, as the program's start installs it.
  InstalaVisoresRaster();
  ASSERT_NE(visor_->Abridor().Abre_Fichero((carpeta + "relief.imp").c_str(), TAbridorFicheros::kModoAbrir), nullptr)
      << (cajas_.textos.empty() ? "" : cajas_.textos.back());
  const double inicial = visor_->vista.scale;
  auto tecla = [&](uint32_t k) {
    windows_.InjectKey(k, true);
    windows_.InjectKey(k, false);
    ASSERT_NO_FATAL_FAILURE(Espera_Mapa());
  };
  ASSERT_NO_FATAL_FAILURE(Espera_Mapa());
  const long long al_abrir = plugtest::DecodificacionesRaster();
  ASSERT_GT(al_abrir, 0) << "the plug-in's count of decodes, which showing the map moved";
  int pasos = 0;
  for (; pasos < 20 && visor_->vista.scale / inicial < 9.0; ++pasos) ASSERT_NO_FATAL_FAILURE(tecla(platform::kKeyUp));
  const long long dentro = plugtest::DecodificacionesRaster();
  EXPECT_GT(dentro, al_abrir) << "the finer scales were decoded";
  for (int i = 0; i < pasos; ++i) ASSERT_NO_FATAL_FAILURE(tecla(platform::kKeyDown));
  EXPECT_NEAR(visor_->vista.scale / inicial, 1.0, 1e-9);
  EXPECT_EQ(plugtest::DecodificacionesRaster(), dentro) << "zooming back out";
}

// A large map (4400 x 4400 pixels, shown through the tile cache) zoomed in
// with the Up key past one map pixel a screen pixel, each step's tiles read
// and drawn, fills the map window at every step down to a map pixel over four
// screen pixels: the finest level is stretched to the view's scale, not drawn
// at its own size in the window's top-left corner with the rest left white.
// The map's colours are kept off white: a white pixel is paper.
TEST_F(VentanaPrincipal, ALargeMapZoomedInPastOneToOneFillsTheWindow) {
  REQUIRE_TOOL("convert");
  ASSERT_NO_FATAL_FAILURE(Abre_Mapa_Grande());
  // A map pixel spans a degree of latitude over 4400 rows.
  const double metros_pixel_mapa = 111200.0 / 4400;
  const Rect r = windows_.WindowRect(principal_->Mapa().Ventana());
  int pasados = 0;
  for (int pasos = 0; pasos < 40 && visor_->vista.MetresPerPixel() > metros_pixel_mapa / 4; ++pasos) {
    windows_.InjectKey(platform::kKeyUp, true);
    windows_.InjectKey(platform::kKeyUp, false);
    ASSERT_NO_FATAL_FAILURE(Espera_Mapa());
    if (visor_->vista.MetresPerPixel() > metros_pixel_mapa) continue;
    ++pasados;
    int blancos = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) blancos += windows_.ScreenSurface().At(x, y) == 0xFFFF;
    EXPECT_LT(blancos, r.Width() * r.Height() / 100)
        << "white pixels at " << visor_->vista.MetresPerPixel() / metros_pixel_mapa << " map pixels a screen pixel";
  }
  EXPECT_GE(pasados, 5) << "zoomed in past one to one";
}

// After a zoom key into scales of a large map not shown before, the key's
// picture shows coarser tiles where the finer ones are still being read; once
// the readers are done, the sharp picture comes within 0.15 s and two draws'
// time on the window's clock (not in steps of half a second).
TEST_F(VentanaPrincipal, AZoomsTilesShowSoonAfterTheyAreRead) {
  REQUIRE_TOOL("convert");
  ASSERT_NO_FATAL_FAILURE(Abre_Mapa_Grande());
  const Rect r = windows_.WindowRect(principal_->Mapa().Ventana());
  auto pixeles = [&] {
    std::vector<uint16_t> p;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) p.push_back(windows_.ScreenSurface().At(x, y));
    return p;
  };
  int con_teselas_tardias = 0;
  for (int tecla = 0; tecla < 6; ++tecla) {
    windows_.InjectKey(platform::kKeyUp, true);
    windows_.InjectKey(platform::kKeyUp, false);
    windows_.RunUntilIdle();
    const std::vector<uint16_t> al_pulsar = pixeles();
    ASSERT_TRUE(CacheCeldasGeneral().Espera_Lecturas(static_cast<int>(testenv::kWaitBound.count())));
    windows_.RunUntilIdle();
    clock_.Advance(static_cast<int>(1000 * (0.15 + 2 * visor_->tiempo_dibujo)));
    windows_.RunUntilIdle();
    const std::vector<uint16_t> a_tiempo = pixeles();
    ASSERT_NO_FATAL_FAILURE(Espera_Mapa());
    const std::vector<uint16_t> final = pixeles();
    EXPECT_TRUE(a_tiempo == final) << "key " << tecla + 1 << ": the tiles read showed later";
    con_teselas_tardias += al_pulsar != final;
  }
  EXPECT_GT(con_teselas_tardias, 0) << "no key's tiles came after its picture";
}

// A zoom key over a long track shows the new scale at once with the track
// from a coarser level of detail (the one a view four times smaller draws),
// and the full picture follows as the window's deferred redraw: the picture
// the same zoom drawn whole at once gives, pixel for pixel, the zoom's bold
// percentage included.
TEST_F(VentanaPrincipal, AZoomKeyDrawsALongTrackCoarserFirstThenTheFullPicture) {
  Abre_Mapa();
  // A wandering track of 20,000 points, 10 to 40 m apart, over the sample map.
  const std::string gpx = testenv::ScratchDir() + "track_largo_zoom.gpx";
  {
    std::ofstream f(gpx, std::ios::binary | std::ios::trunc);
    f << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" "
         "xmlns=\"http://www.topografix.com/GPX/1/1\">\n<trk><name>long</name><trkseg>\n";
    double lon = 11.68, lat = 57.70, rumbo = 0.0;
    uint32_t semilla = 12345;
    for (int i = 0; i < 20000; ++i) {
      semilla = semilla * 1664525u + 1013904223u;
      rumbo += (static_cast<double>(semilla >> 8) / (1u << 24) - 0.5) * 1.2;
      const double metros = 10.0 + 30.0 * static_cast<double>(semilla & 0xFF) / 255.0;
      lat += metros * std::cos(rumbo) / 111200.0;
      lon += metros * std::sin(rumbo) / (111200.0 * std::cos(lat * M_PI / 180.0));
      // Kept within the map's middle.
      if (std::abs(lat - 57.70) > 0.08 || std::abs(lon - 11.68) > 0.15) rumbo += M_PI;
      char linea[96];
      std::snprintf(linea, sizeof linea, "<trkpt lat=\"%.7f\" lon=\"%.7f\"/>\n", lat, lon);
      f << linea;
    }
    f << "</trkseg></trk>\n</gpx>\n";
  }
  ASSERT_NE(visor_->Abridor().Abre_Fichero(gpx.c_str(), TAbridorFicheros::kModoAbrir | TAbridorFicheros::kComoTrack), nullptr)
      << (cajas_.textos.empty() ? "" : cajas_.textos.back());
  ASSERT_TRUE(testenv::WaitUntil([&] {
    windows_.RunUntilIdle();
    return visor_->Coleccion_Tracks.Num_Tracks() == 1 && visor_->Coleccion_Tracks.Track(0)->puntos.Count() == 20000;
  }));
  ASSERT_NO_FATAL_FAILURE(Espera_Mapa());
  const TVolGPS& track = *visor_->Coleccion_Tracks.Track(0);
  auto tecla = [&](uint32_t k) {
    windows_.InjectKey(k, true);
    windows_.InjectKey(k, false);
    windows_.RunUntilIdle();
  };
  tecla(platform::kKeyUp);
  const int nivel_boceto = track.cuentas_dibujo.nivel;
  const std::vector<uint16_t> boceto = Pantalla();
  EXPECT_TRUE(principal_->Mapa().Redibujo_Pendiente()) << "no full picture owed";
  ASSERT_NO_FATAL_FAILURE(Espera_Mapa());
  const std::vector<uint16_t> completa = Pantalla();
  EXPECT_GT(track.cuentas_dibujo.nivel, 0) << "the track is long enough for levels of detail";
  EXPECT_EQ(nivel_boceto, track.cuentas_dibujo.nivel + 1);
  EXPECT_TRUE(boceto != completa) << "the draft showed the full picture";
  // The same zoom drawn whole at once: back out with the key, then in as the
  // key zooms, without its draft.
  tecla(platform::kKeyDown);
  ASSERT_NO_FATAL_FAILURE(Espera_Mapa());
  visor_->Zoom_Entra(visor_->vista.GetRect().Centre(), true, -1.0);
  visor_->RedrawView(nullptr);
  windows_.RunUntilIdle();
  EXPECT_FALSE(principal_->Mapa().Redibujo_Pendiente());
  EXPECT_TRUE(Pantalla() == completa) << "the full picture after the draft differs from a whole draw";
}

// On the map window a tap-and-hold opens the viewer's context menu when the
// stylus is lifted where it was held; moving more than 3 pixels first turns it
// into a drag. A double tap opens the menu at once.
TEST_F(VentanaPrincipal, MapHoldOpensTheMenuOnlyOnReleaseWithoutMovement) {
  Abre_Mapa();
  std::vector<int> menus;  // the items of each menu built
  int popups = 0;
  principal_->Mapa().menu_construido = [&](const platform::MenuRef& m) { menus.push_back(static_cast<int>(m->Count())); };
  auto cierra_popups = [&] {
    for (platform::WinHandle h : windows_.TopLevelWindows())
      if (windows_.ClassName(h) == platform::kPopupMenuClass) {
        ++popups;
        windows_.InjectKey(platform::kKeyEscape, true);
        windows_.InjectKey(platform::kKeyEscape, false);
        return true;
      }
    return false;
  };
  const platform::Point p0 = windows_.ClientToScreen(principal_->Mapa().Ventana(), {200, 200});
  display_.SetIdleHook([&] {
    if (!cierra_popups()) clock_.Advance(50);
  });
  windows_.InjectStylus(platform::InputKind::kStylusDown, p0.x, p0.y);
  windows_.RunUntilIdle();
  EXPECT_TRUE(principal_->Mapa().Menu_Pendiente());
  EXPECT_TRUE(menus.empty());
  windows_.InjectStylus(platform::InputKind::kStylusUp, p0.x, p0.y);
  windows_.RunUntilIdle();
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_GT(menus[0], 0);
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(visor_->ultimo_toque.x, 200);
  // The tap selected the map under it, whose menu this is.
  ASSERT_NE(visor_->Elemento_Actual(), nullptr);
  EXPECT_EQ(visor_->Elemento_Actual()->Tipo(), kTipoMapa);

  // Held, then moved 10 pixels: a drag, and no menu.
  clock_.Advance(1000);
  windows_.InjectStylus(platform::InputKind::kStylusDown, p0.x, p0.y);
  windows_.RunUntilIdle();
  EXPECT_TRUE(principal_->Mapa().Menu_Pendiente());
  windows_.InjectStylus(platform::InputKind::kStylusMove, p0.x + 10, p0.y);
  windows_.RunUntilIdle();
  EXPECT_FALSE(principal_->Mapa().Menu_Pendiente());
  windows_.InjectStylus(platform::InputKind::kStylusUp, p0.x + 10, p0.y);
  windows_.RunUntilIdle();
  EXPECT_EQ(menus.size(), 1u);

  // A double tap within 4 pixels of the first tap.
  display_.SetIdleHook([&] { cierra_popups(); });
  clock_.Advance(1000);
  for (int i = 0; i < 2; ++i) {
    windows_.InjectStylus(platform::InputKind::kStylusDown, p0.x + i, p0.y);
    windows_.InjectStylus(platform::InputKind::kStylusUp, p0.x + i, p0.y);
  }
  windows_.RunUntilIdle();
  EXPECT_EQ(menus.size(), 2u);
  EXPECT_EQ(popups, 2);
  display_.SetIdleHook(nullptr);
}

// Panning in quick strokes, each started where the last one started: every
// stroke moves the map, and none opens the menu (the second press is not the
// second tap of a double tap).
TEST_F(VentanaPrincipal, QuickDragStrokesFromOnePlaceEachPanAndOpenNoMenu) {
  Abre_Mapa();
  int menus = 0;
  principal_->Mapa().menu_construido = [&](const platform::MenuRef&) { ++menus; };
  // A menu that opens anyway is closed, so the strokes go on.
  display_.SetIdleHook([&] {
    for (platform::WinHandle h : windows_.TopLevelWindows())
      if (windows_.ClassName(h) == platform::kPopupMenuClass) {
        windows_.InjectKey(platform::kKeyEscape, true);
        windows_.InjectKey(platform::kKeyEscape, false);
        return;
      }
  });
  const platform::Point p0 = windows_.ClientToScreen(principal_->Mapa().Ventana(), {200, 200});
  auto Centro = [&] {
    TPuntoCoord c;
    EXPECT_TRUE(visor_->vista.ScreenToWorld(PointI(200, 200), c));
    return c;
  };
  TPuntoCoord antes = Centro();
  for (int trazo = 0; trazo < 3; ++trazo) {
    windows_.InjectStylus(platform::InputKind::kStylusDown, p0.x, p0.y);
    for (int dx = 10; dx <= 40; dx += 10) windows_.InjectStylus(platform::InputKind::kStylusMove, p0.x + dx, p0.y);
    windows_.InjectStylus(platform::InputKind::kStylusUp, p0.x + 40, p0.y);
    windows_.RunUntilIdle();
    const TPuntoCoord despues = Centro();
    EXPECT_LT(despues.lon, antes.lon) << "stroke " << trazo << " did not pan the map";
    antes = despues;
  }
  EXPECT_EQ(menus, 0);
  display_.SetIdleHook(nullptr);
}

// The map window shows the handheld viewer's whole picture (the map, the
// zoom percentage at the top right, the GPS status cell) with the crosshair
// drawn last: the screen equals the viewer drawn headless through the view's
// back buffer at the window's size.
TEST_F(VentanaPrincipal, MapWindowShowsTheHandheldViewersPictureWithTheCrosshairLast) {
  Abre_Mapa();
  visor_->Conmuta_Cursor();
  windows_.RunUntilIdle();
  ASSERT_TRUE(visor_->cursor_cruz.valido);
  // A second paint, so the percentage is plain on the screen as it is below.
  windows_.Invalidate(principal_->Mapa().Ventana(), nullptr, false);
  windows_.RunUntilIdle();
  const Rect r = windows_.WindowRect(principal_->Mapa().Ventana());
  platform::OwnedPixels565 imagen(r.Width(), r.Height(), platform::MakeRgb565(255, 255, 255));
  const platform::Pixels565 v = imagen.View();
  Canvas lienzo;
  lienzo.BindPixels(v.pixels, v.width, v.height, v.stride * 2);
  ASSERT_EQ(visor_->vista.BeginBackBuffer(&lienzo), 1);
  visor_->Dibuja();
  visor_->vista.EndBackBuffer();
  int distintos = 0;
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < r.Width(); ++x) distintos += windows_.ScreenSurface().At(r.left + x, r.top + y) != v.At(x, y);
  EXPECT_EQ(distintos, 0);
  const uint16_t gris = platform::MakeRgb565(TColorIG::Grey.red(), TColorIG::Grey.green(), TColorIG::Grey.blue());
  const PointI cruz = visor_->cursor_cruz.punto;
  EXPECT_EQ(v.At(cruz.x, r.Height() - 3), gris);
  EXPECT_EQ(v.At(5, cruz.y), gris);
  int teal = 0;
  for (int x = 480 - 65; x < 480 - 33; ++x) teal += v.At(x, 1) == platform::MakeRgb565(0, 85, 85);
  EXPECT_GT(teal, 10);
}

// The map window paints through the view's back buffer, which is left holding
// the window's picture; a repaint of one dirty rectangle writes the screen
// there only (what lies over the rest of the window stays).
TEST_F(VentanaPrincipal, MapWindowPaintsThroughTheViewsBackBufferIntoItsDirtyPartsOnly) {
  Abre_Mapa();
  const platform::WinHandle mapa = principal_->Mapa().Ventana();
  const Rect r = windows_.WindowRect(mapa);
  const IDCBackBuffer* buffer = visor_->vista.BackBuffer();
  ASSERT_NE(buffer, nullptr);
  ASSERT_TRUE(buffer->IsValid());
  const TDibIG* imagen = buffer->Picture();
  ASSERT_EQ(imagen->GetWidth(), r.Width());
  ASSERT_EQ(-imagen->GetHeight(), r.Height());
  const auto pixel_buffer = [&](int x, int y) {
    return reinterpret_cast<const uint16_t*>(imagen->GetBits() + std::ptrdiff_t(imagen->GetRowBytes()) * y)[x];
  };
  int distintos = 0;
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < r.Width(); ++x) distintos += windows_.ScreenSurface().At(r.left + x, r.top + y) != pixel_buffer(x, y);
  EXPECT_EQ(distintos, 0);
  // Something over the window outside the dirty rectangle, in a colour the map lacks.
  const uint16_t marca = platform::MakeRgb565(8, 252, 8);
  const Rect encima{r.left, r.top, r.left + 40, r.top + 40};
  platform::FillRect(windows_.ScreenSurface(), encima, marca, encima);
  const Rect sucia{100, 100, 150, 130};
  windows_.Invalidate(mapa, &sucia, false);
  windows_.RunUntilIdle();
  int marcados = 0, dentro_distintos = 0;
  for (int y = 0; y < r.Height(); ++y)
    for (int x = 0; x < r.Width(); ++x) {
      const uint16_t v = windows_.ScreenSurface().At(r.left + x, r.top + y);
      marcados += v == marca;
      if (x >= sucia.left && x < sucia.right && y >= sucia.top && y < sucia.bottom) dentro_distintos += v != pixel_buffer(x, y);
    }
  EXPECT_EQ(marcados, 40 * 40);
  EXPECT_EQ(dentro_distintos, 0);
}

// A view that draws slowly is dragged by moving its last picture: the screen
// shows the picture of before the drag, shifted with the stylus.
TEST_F(VentanaPrincipal, ASlowViewIsDraggedByMovingItsLastPicture) {
  Abre_Mapa();
  const Rect r = windows_.WindowRect(principal_->Mapa().Ventana());
  std::vector<uint16_t> antes;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) antes.push_back(windows_.ScreenSurface().At(x, y));
  visor_->vista.blit_drag = 1;
  const platform::Point p0 = windows_.ClientToScreen(principal_->Mapa().Ventana(), {200, 200});
  windows_.InjectStylus(platform::InputKind::kStylusDown, p0.x, p0.y);
  windows_.InjectStylus(platform::InputKind::kStylusMove, p0.x + 10, p0.y + 4);
  windows_.RunUntilIdle();
  ASSERT_NE(visor_->vista.view_moving, 0);
  int distintos = 0;
  for (int y = 0; y + 4 < r.Height(); ++y)
    for (int x = 0; x + 10 < r.Width(); ++x)
      distintos += windows_.ScreenSurface().At(r.left + x + 10, r.top + y + 4) != antes[size_t(y) * r.Width() + x];
  EXPECT_EQ(distintos, 0);
  windows_.InjectStylus(platform::InputKind::kStylusUp, p0.x + 10, p0.y + 4);
  windows_.RunUntilIdle();
  EXPECT_EQ(visor_->vista.view_moving, 0);
}

// The deferred redraw waits until the last draw is older than twice its
// duration plus 0.03 s (plus 1 s for draws of a second or more), and no longer:
// its timer is set for that moment, and asks meanwhile do not put it off.
TEST_F(VentanaPrincipal, DeferredRedrawWaitsForTheLastDrawToAge) {
  TVentanaMapa& mapa = principal_->Mapa();
  visor_->tiempo_dibujo = 0.3;
  visor_->ultimo_dibujo = 100.0;
  mapa.Redibujo_Diferido(100.6);  // limit 0.63 s: waits
  EXPECT_DOUBLE_EQ(visor_->ultimo_dibujo, 100.0);
  mapa.Redibujo_Diferido(100.7);
  EXPECT_DOUBLE_EQ(visor_->ultimo_dibujo, 100.7);
  EXPECT_FALSE(mapa.Redibujo_Pendiente());
  visor_->tiempo_dibujo = 1.0;  // limit 3.0 s
  mapa.Redibujo_Diferido(103.6);
  EXPECT_DOUBLE_EQ(visor_->ultimo_dibujo, 100.7);
  mapa.Redibujo_Diferido(103.8);
  EXPECT_DOUBLE_EQ(visor_->ultimo_dibujo, 103.8);

  // On the window's clock: asked at once after a draw of 0.1 s, and again and
  // again while it waits, the redraw comes 0.23 s after the draw.
  Settle();
  const double dibujo = platform::WindowSystem::TickCount() / 1000.0;
  visor_->ultimo_dibujo = dibujo;
  visor_->tiempo_dibujo = 0.1;
  for (int i = 0; i < 4; ++i) {
    windows_.Post(mapa.Ventana(), TVentanaMapa::kMsgRedibujoDiferido);
    windows_.RunUntilIdle();
    // Painting sets the draw's time and duration again.
    EXPECT_DOUBLE_EQ(visor_->ultimo_dibujo, dibujo);
    visor_->tiempo_dibujo = 0.1;
    EXPECT_TRUE(mapa.Redibujo_Pendiente());
    clock_.Advance(50);
  }
  clock_.Advance(30 + 2);
  windows_.RunUntilIdle();
  EXPECT_FALSE(mapa.Redibujo_Pendiente());
  EXPECT_GT(visor_->ultimo_dibujo, dibujo + 0.2);
}

// The viewer's replay runs on the map window's timer: command 706 starts it,
// each 200 ms of the clock moves the replay on as much, 708 stops it.
TEST_F(VentanaPrincipal, TrackReplayRunsOnTheMapWindowsTick) {
  REQUIRE_SHARED_TESTDATA();
  Abre_Mapa();
  auto track = std::make_unique<TVolGPS>(nullptr);
  DString error;
  ASSERT_TRUE(track->Lee((testenv::SharedTestdata() + "xcsoar/0asljd01.igc").c_str(), error, nullptr)) << error.Text();
  visor_->Coleccion_Tracks.Anyade_Track(track.release());
  principal_->Comando(706, DString());
  Settle();
  ASSERT_EQ(visor_->reproduccion.Estado_Reproduccion(), TReproduccionTrack::kReproduciendo);
  // Before the flight's first point: the clock runs but makes no fix, which
  // would stay in the fleet for the tests after this one.
  visor_->reproduccion.reloj.SubtractSeconds(TDifTemps(100.0));
  const TTempsUTC inicio = visor_->reproduccion.reloj;
  for (int i = 0; i < 5; ++i) {
    clock_.Advance(TReproduccionTrack::kIntervaloTick);
    Settle();
  }
  EXPECT_NEAR(visor_->reproduccion.reloj.ToSeconds() - inicio.ToSeconds(), 1.0, 1e-3);
  principal_->Comando(708, DString());
  Settle();
  EXPECT_EQ(visor_->reproduccion.Estado_Reproduccion(), TReproduccionTrack::kParada);
  const TTempsUTC parado = visor_->reproduccion.reloj;
  clock_.Advance(1000);
  Settle();
  EXPECT_DOUBLE_EQ(visor_->reproduccion.reloj.ToSeconds(), parado.ToSeconds());
}

// The overview opens with the main window when its setting is on; command
// 109 closes and reopens it, the setting following.
TEST_F(VentanaPrincipal, OverviewFollowsItsSettingAndCommand109) {
  ASSERT_EQ(visor_->vista_general, &principal_->Vista_General());
  Config().Ver_Mapa_Miniatura.Set(true);
  principal_->Comando(109, DString());
  Settle();
  EXPECT_FALSE(Config().Ver_Mapa_Miniatura);
  EXPECT_FALSE(windows_.IsWindow(principal_->Vista_General().Ventana()));
  principal_->Comando(109, DString());
  Settle();
  EXPECT_TRUE(Config().Ver_Mapa_Miniatura);
  ASSERT_TRUE(windows_.IsWindow(principal_->Vista_General().Ventana()));
  EXPECT_TRUE(windows_.IsVisible(principal_->Vista_General().Ventana()));
  // A main window made with the setting on shows the overview at once.
  principal_.reset();
  principal_ = std::make_unique<TVentanaPrincipal>(windows_, *visor_);
  ASSERT_TRUE(principal_->Crea());
  Settle();
  EXPECT_TRUE(windows_.IsVisible(principal_->Vista_General().Ventana()));
}

// The viewer's commands that need a dialog find the window's dialogs.
TEST_F(VentanaPrincipal, HandheldViewerGetsTheWindowsDialogs) {
  EXPECT_NE(dynamic_cast<TDialogosPocketVentana*>(visor_->dialogos), nullptr);
  principal_.reset();
  EXPECT_EQ(visor_->dialogos, nullptr);
  EXPECT_EQ(visor_->vista_general, nullptr);
  EXPECT_EQ(visor_->edicion, nullptr);
  EXPECT_EQ(visor_->creacion, nullptr);
}

// The editing on the real map reaches its helpers and their real dialogs: in
// the create mode a tap adds a waypoint where it falls, without a sheet;
// command 450 opens the property sheet for a new "wpt" waypoint at that tap,
// whose OK adds it; action 451 opens the sheet of an existing waypoint, whose
// Cancel changes nothing and whose OK stores the typed name.
TEST_F(VentanaPrincipal, EditingCreatesWaypointsOnTapsAndOpensTheirPropertySheet) {
  Abre_Mapa();
  ASSERT_NE(visor_->creacion, nullptr);
  ASSERT_NE(visor_->edicion, nullptr);
  TBalizas* balizas = visor_->Retorna_Balizas_Actual();
  const int antes = balizas->Num_Balizas();
  auto posicion = [&](int x, int y) {
    TPuntoCoord pos;
    EXPECT_TRUE(visor_->vista.ScreenToWorld(PointI(x, y), pos));
    return pos;
  };
  guitest::DialogScript guion;  // no dialog may open in the create mode
  principal_->Comando(1904, DString());
  Toca(200, 200);
  ASSERT_EQ(balizas->Num_Balizas(), antes + 1);
  const TBaliza* tocada = balizas->Retorna_Baliza(antes);
  EXPECT_NEAR(tocada->posicion.lon, posicion(200, 200).lon, 1e-9);
  EXPECT_NEAR(tocada->posicion.lat, posicion(200, 200).lat, 1e-9);
  EXPECT_TRUE(balizas->Esta_Modificado());
  principal_->Comando(1903, DString());

  Toca(120, 260);
  std::string nombre_hoja;
  guion.Act(platform::kPropertySheetId, [&](platform::Dialog& hoja) {
    // It names the file the waypoint goes to.
    EXPECT_EQ(hoja.Caption(), "New waypoint: " + std::string(FileNameOf(balizas->Nombre().Text()).Text()));
    nombre_hoja = platform::SheetPage(hoja, 0)->ItemText(1041);
    hoja.Press(platform::kIdOk);
  });
  principal_->Comando(450, DString());
  guion.Verify();
  ASSERT_EQ(balizas->Num_Balizas(), antes + 2);
  TBaliza* nueva = balizas->Retorna_Baliza(antes + 1);
  // The tapped waypoint took the next name of the file's prefix, also "wpt"
  // (the names count on through the run), the sheet's the one after.
  const std::string tocado = tocada->nombre.Text();
  ASSERT_EQ(tocado.rfind("wpt", 0), 0u) << tocado;
  char siguiente[16];
  std::snprintf(siguiente, sizeof siguiente, "wpt%03d", std::atoi(tocado.c_str() + 3) + 1);
  EXPECT_EQ(nombre_hoja, siguiente);
  EXPECT_EQ(std::string(nueva->nombre.Text()), siguiente);
  EXPECT_NEAR(nueva->posicion.lon, posicion(120, 260).lon, 1e-6);
  EXPECT_NEAR(nueva->posicion.lat, posicion(120, 260).lat, 1e-6);

  guion.Press(platform::kPropertySheetId, "", platform::kIdCancel);
  visor_->Accion_Elemento(451, nueva, 0);
  guion.Verify();
  EXPECT_EQ(std::string(nueva->nombre.Text()), siguiente);
  guion.Act(platform::kPropertySheetId, [&](platform::Dialog& hoja) {
    EXPECT_EQ(hoja.Caption(), "Waypoint properties");
    platform::SheetPage(hoja, 0)->SetItemText(1041, "Summit");
    hoja.Press(platform::kIdOk);
  });
  visor_->Accion_Elemento(451, nueva, 0);
  guion.Verify();
  EXPECT_EQ(std::string(nueva->nombre.Text()), "Summit");
  EXPECT_EQ(balizas->Num_Balizas(), antes + 2);
}

// While waypoints are created by tapping, the mode's banner names the file
// they go to. Entered with a file read from OziExplorer current (opened last;
// written only as another file, so a waypoint put there could not be saved in
// it), the mode takes the first other file. A tap on the banner offers the open files,
// the OziExplorer one greyed; the file chosen takes the next tapped waypoints
// and the banner names it.
TEST_F(VentanaPrincipal, TheCreationBannerNamesTheWaypointFileAndATapOnItChangesIt) {
  Abre_Mapa();
  const bool multiples = Config().Multiples_WaypointFiles;
  Config().Multiples_WaypointFiles.Set(true);
  const std::string dir = testenv::ScratchDir() + "banda/";
  std::filesystem::create_directories(dir);
  TPuntoCoord centro;
  ASSERT_TRUE(visor_->Posicion_Centro(centro));
  for (const char* nombre : {"A.gpx", "C.gpx"})
    std::ofstream(dir + nombre) << "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\" "
                                   "xmlns=\"http://www.topografix.com/GPX/1/1\"><wpt lat=\""
                                << centro.lat << "\" lon=\"" << centro.lon << "\"><name>" << nombre[0]
                                << "</name></wpt></gpx>\n";
  std::filesystem::copy_file(testenv::FixtureDir() + "elements/gpsbabel_wpt.wpt", dir + "ozi.wpt",
                             std::filesystem::copy_options::overwrite_existing);
  TBalizas* ficheros[3] = {};
  int n = 0;
  // Each file opened becomes the current one: the OziExplorer file last.
  for (const char* nombre : {"A.gpx", "C.gpx", "ozi.wpt"}) {
    TElementoGPS* e = visor_->Abridor().Abre_Fichero((dir + nombre).c_str(), TAbridorFicheros::kModoAbrir);
    if (e == nullptr) {
      const int i = visor_->Coleccion_Balizas.Busca((dir + nombre).c_str());
      e = i >= 0 ? visor_->Coleccion_Balizas.Balizas(i) : nullptr;
    }
    ficheros[n++] = visor_->Busca_Balizas(e);
    ASSERT_NE(ficheros[n - 1], nullptr) << nombre;
  }
  TBalizas *a = ficheros[0], *c = ficheros[1], *ozi = ficheros[2];
  ASSERT_TRUE(ozi->Origen_Ozi());
  ASSERT_EQ(visor_->Retorna_Balizas_Actual(), ozi);
  guitest::DialogScript guion;  // no dialog may open in the create mode
  principal_->Comando(1904, DString());
  Settle();
  EXPECT_EQ(visor_->Retorna_Balizas_Actual(), c);
  EXPECT_TRUE(visor_->En_Banda_Modo(PointI(3, 3)));
  const int ozi_antes = ozi->Num_Balizas();
  Toca(200, 200);
  EXPECT_EQ(c->Num_Balizas(), 2);
  EXPECT_EQ(ozi->Num_Balizas(), ozi_antes);

  // The banner's choice: under its title the files in their order (C, ozi,
  // A), the OziExplorer one greyed; Down, Down goes past it to A.
  bool eleccion = false;
  display_.SetIdleHook([&] {
    for (platform::WinHandle h : windows_.TopLevelWindows())
      if (windows_.ClassName(h) == platform::kPopupMenuClass && !eleccion) {
        eleccion = true;
        for (uint32_t k : {platform::kKeyDown, platform::kKeyDown, platform::kKeyReturn}) {
          windows_.InjectKey(k, true);
          windows_.InjectKey(k, false);
        }
      }
  });
  Toca(3, 3);
  display_.SetIdleHook(nullptr);
  EXPECT_TRUE(eleccion) << "no choice on the banner";
  EXPECT_EQ(visor_->Retorna_Balizas_Actual(), a);
  EXPECT_EQ(c->Num_Balizas(), 2) << "the tap on the banner made a waypoint";
  Toca(150, 250);
  EXPECT_EQ(a->Num_Balizas(), 2);
  EXPECT_EQ(c->Num_Balizas(), 2);
  EXPECT_EQ(TVisor_TarvolinPocket::Nombre_Fichero_Balizas(*visor_->Retorna_Balizas_Actual()), "A.gpx");
  principal_->Comando(1903, DString());
  Config().Multiples_WaypointFiles.Set(multiples);
}

// The editing's choice is dialog 188 for up to three texts and the list
// dialog 187 beyond, where 188 would leave the fourth out of reach.
TEST_F(VentanaPrincipal, EditingChoiceOfMoreThanThreeTextsUsesTheListDialog) {
  auto* pocket = dynamic_cast<TDialogosPocketVentana*>(visor_->dialogos);
  ASSERT_NE(pocket, nullptr);
  TDialogosEdicionVentana dialogos(*visor_, *pocket);
  Vector<DString> textos;
  for (const char* t : {"North", "South", "East"}) textos.Add(t);
  guitest::DialogScript guion;
  guion.Act(188, [](platform::Dialog& d) {
    EXPECT_EQ(d.Caption(), "Vector maps");
    d.Press(1144);
    d.Press(platform::kIdOk);
  });
  EXPECT_EQ(dialogos.Elige_Opcion(textos, "Vector maps", "Which map?"), 2);
  guion.Press(188, "", platform::kIdCancel);
  EXPECT_EQ(dialogos.Elige_Opcion(textos, "Vector maps", "Which map?"), -1);
  textos.Add("West");
  guion.Act(187, [](platform::Dialog& d) {
    platform::ComboBox* c = d.Control<platform::ComboBox>(1017);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->Count(), 4);
    c->SetCurSel(3);
    d.Press(platform::kIdOk);
  });
  EXPECT_EQ(dialogos.Elige_Opcion(textos, "Vector maps", "Which map?"), 3);
}

// A vertex of an edited polyline dragged on the real map moves where the
// stylus is lifted, through the polyline editing: the move is one undo step,
// and undoing it puts the vertex back.
TEST_F(VentanaPrincipal, DraggedPolylineVertexMovesThroughTheEditingWithUndo) {
  Abre_Mapa();
  ASSERT_NE(visor_->edicion, nullptr);
  auto posicion = [&](int x, int y) {
    TPuntoCoord pos;
    EXPECT_TRUE(visor_->vista.ScreenToWorld(PointI(x, y), pos));
    return pos;
  };
  TCjtoPolilineasCoords conjunto;
  auto* linea = new TPolilineaVectorial(&conjunto);
  linea->tipo = kPolLinea;
  for (int x : {120, 220, 320}) linea->Inserta_Punto(posicion(x, 200));
  conjunto.Anyade_Polilinea(linea);
  visor_->edicion->Edita_Conjunto(&conjunto);
  windows_.RunUntilIdle();
  // The line is current, as a tap on it makes it.
  visor_->elemento_actual = visor_->elemento_seleccionado = linea;
  conjunto.polilinea_sel = 0;

  clock_.Advance(1000);
  const platform::Point de = windows_.ClientToScreen(principal_->Mapa().Ventana(), {220, 200});
  const platform::Point a = windows_.ClientToScreen(principal_->Mapa().Ventana(), {230, 260});
  windows_.InjectStylus(platform::InputKind::kStylusDown, de.x, de.y);
  windows_.InjectStylus(platform::InputKind::kStylusMove, a.x, a.y);
  windows_.InjectStylus(platform::InputKind::kStylusUp, a.x, a.y);
  windows_.RunUntilIdle();
  EXPECT_EQ(visor_->edicion->Lista_Undo().Num_Pasos(), 1);
  EXPECT_NEAR(linea->Punto(1).lon, posicion(230, 260).lon, 1e-9);
  EXPECT_NEAR(linea->Punto(1).lat, posicion(230, 260).lat, 1e-9);
  visor_->edicion->Deshaz_Edicion();
  TPolilineaVectorial* deshecha = conjunto.Polilinea(0);
  EXPECT_NEAR(deshecha->Punto(1).lon, posicion(220, 200).lon, 1e-9);
  EXPECT_NEAR(deshecha->Punto(1).lat, posicion(220, 200).lat, 1e-9);
  visor_->polilineas_editadas = nullptr;
  visor_->elemento_actual = visor_->elemento_seleccionado = nullptr;
  visor_->modo_edicion = 0;
}

}  // namespace

// A waypoint file with no file of its own (a set read from a file of several
// elements) is saved by command 406 under the name the file browser asks for,
// and is that file's from then on; Cancel in the browser saves nothing. Save
// as asks in the same browser.
TEST_F(VentanaPrincipal, SavingWaypointsWithoutAFileOfTheirOwnAsksForAName) {
  const std::string carpeta = testenv::ScratchDir() + "ventana_guarda/";
  std::filesystem::remove_all(carpeta);
  std::filesystem::create_directories(carpeta);
  Abre_Mapa();  // the datums, for the waypoint's limits
  TBalizas* balizas = visor_->Retorna_Balizas_Actual();
  auto* b = new TBaliza(balizas);
  b->nombre = "Summit";
  b->posicion.lon = 2.0;
  b->posicion.lat = 41.0;
  balizas->Anyade_Baliza(b);
  balizas->Pon_Flag(kFlagSinFichero);
  balizas->Marca_Modificado();

  guitest::DialogScript guion;
  guion.Press(156, "", platform::kIdCancel);
  principal_->Comando(406, DString());
  guion.Verify();
  EXPECT_TRUE(balizas->Esta_Modificado());
  EXPECT_TRUE(std::filesystem::is_empty(carpeta));

  // The browser starts in the waypoint files' last folder.
  Fija_Ultima_Ruta_Tipo(kFicherosBalizas, carpeta.c_str());
  guion.Type(156, 1053, "summit");
  principal_->Comando(406, DString());
  Settle();
  guion.Verify();
  const std::string fichero = balizas->Nombre().Text();
  EXPECT_EQ(std::filesystem::path(fichero).parent_path(), std::filesystem::path(carpeta).parent_path());
  EXPECT_EQ(std::filesystem::path(fichero).stem(), "summit");
  ASSERT_TRUE(std::filesystem::exists(fichero));
  EXPECT_FALSE(balizas->Esta_Modificado());
  EXPECT_FALSE(balizas->Tiene_Flag(kFlagSinFichero));
  TBalizas leidas;
  DString error;
  ASSERT_TRUE(leidas.Lee(fichero.c_str(), error, nullptr)) << error.Text();
  ASSERT_EQ(leidas.Num_Balizas(), 1);
  EXPECT_EQ(std::string(leidas.Retorna_Baliza(0)->nombre.Text()), "Summit");

  // Save as (407) asks too, and the set is the new file's from then on.
  guion.Type(156, 1053, "copy");
  principal_->Comando(407, DString());
  Settle();
  guion.Verify();
  const std::string copia = balizas->Nombre().Text();
  EXPECT_EQ(std::filesystem::path(copia).stem(), "copy");
  EXPECT_TRUE(std::filesystem::exists(copia));
  EXPECT_TRUE(std::filesystem::exists(fichero));
}

namespace {

// A GPX file of waypoints named "P0".."Pn-1" in a fresh folder of its own.
std::string Gpx_Balizas(const std::string& carpeta, const char* nombre, int n) {
  std::filesystem::remove_all(carpeta);
  std::filesystem::create_directories(carpeta);
  std::string texto =
      "<?xml version=\"1.0\"?>\n<gpx version=\"1.0\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/0\">\n";
  for (int i = 0; i < n; ++i)
    texto += "<wpt lat=\"41." + std::to_string(i) + "\" lon=\"2.1\"><name>P" + std::to_string(i) + "</name></wpt>\n";
  texto += "</gpx>\n";
  const std::string fichero = carpeta + nombre;
  std::ofstream(fichero) << texto;
  return fichero;
}

// The files of a folder, by name.
std::set<std::string> Ficheros(const std::string& carpeta) {
  std::set<std::string> nombres;
  for (const auto& e : std::filesystem::directory_iterator(carpeta)) nombres.insert(e.path().filename().string());
  return nombres;
}

// Opens a GPX file as the user does and gives the waypoint set the model made
// of it (a GPX file's elements go into the model: the opener answers none);
// null when there is none.
TBalizas* Abre_Gpx(TVisor_TarvolinPocket& visor, platform::WindowSystem& ventanas, const std::string& fichero) {
  visor.Abridor().Abre_Fichero(fichero.c_str(), TAbridorFicheros::kModoAbrir);
  ventanas.RunUntilIdle();
  const int i = visor.Coleccion_Balizas.Busca(fichero.c_str());
  return i >= 0 ? visor.Coleccion_Balizas.Balizas(i) : nullptr;
}

int Balizas_En(const std::string& fichero) {
  TBalizas leidas;
  DString error;
  EXPECT_TRUE(leidas.Lee(fichero.c_str(), error, nullptr)) << error.Text();
  return leidas.Num_Balizas();
}

}  // namespace

// A waypoint file that was changed and saved has nothing left to save, on each
// path that saves it: Waypoints > Save waypoints (406 through the main window)
// and another program's "I|406" (posted to the map window). Closing it then
// asks nothing.
TEST_F(VentanaPrincipal, SavingWaypointsLeavesTheFileUnmodified) {
  const std::string carpeta = testenv::ScratchDir() + "ventana_sin_marca/";
  const std::string fichero = Gpx_Balizas(carpeta, "w.gpx", 3);
  Abre_Mapa();
  TBalizas* set = Abre_Gpx(*visor_, windows_, fichero);
  ASSERT_NE(set, nullptr);
  ASSERT_FALSE(set->Esta_Modificado());

  set->Elimina_Baliza(0);
  set->Marca_Modificado();
  principal_->Comando(406, DString());
  Settle();
  EXPECT_FALSE(set->Esta_Modificado());
  EXPECT_EQ(Balizas_En(fichero), 2);

  set->Crea_Baliza(nullptr, set->Retorna_Baliza(0)->posicion);
  ASSERT_TRUE(set->Esta_Modificado());
  TInterfazProgramas interfaz(*visor_, Servicios_Peticiones_Ventana(*visor_, windows_, principal_->Ventana(),
                                                                    principal_->Mapa().Ventana()));
  bool termina = false;
  EXPECT_EQ(interfaz.Responde("I|406", termina), "A|");
  Settle();
  EXPECT_FALSE(set->Esta_Modificado());
  EXPECT_EQ(Balizas_En(fichero), 3);

  cajas_.textos.clear();
  principal_->Comando(414, DString());  // close every waypoint file
  Settle();
  EXPECT_TRUE(cajas_.textos.empty()) << cajas_.textos.front();
  EXPECT_LT(visor_->Coleccion_Balizas.Busca(fichero.c_str()), 0);
}

// Saving again under the name the browser proposes keeps the file's own name
// and extension as written (no w.GPX beside w.gpx); a new name without an
// extension gets the kind's in lower case, and one the user typed is kept.
TEST_F(VentanaPrincipal, SaveAsKeepsTheFilesOwnExtension) {
  const std::string carpeta = testenv::ScratchDir() + "ventana_extension/";
  const std::string fichero = Gpx_Balizas(carpeta, "w.gpx", 2);
  Abre_Mapa();
  TBalizas* set = Abre_Gpx(*visor_, windows_, fichero);
  ASSERT_NE(set, nullptr);
  const std::set<std::string> antes = Ficheros(carpeta);

  guitest::DialogScript guion;
  guion.Act(156, [](platform::Dialog& d) {
    EXPECT_EQ(d.ItemText(1053), "w");  // the title proposed, the kind chosen by the extension
    d.Press(platform::kIdOk);
  });
  principal_->Comando(407, DString());
  Settle();
  guion.Verify();
  EXPECT_STREQ(set->Nombre().Text(), fichero.c_str());
  std::set<std::string> ahora = Ficheros(carpeta);
  ahora.erase("w.gpx.BAK");
  EXPECT_EQ(ahora, antes);

  for (const auto& [escrito, esperado] : std::vector<std::pair<std::string, std::string>>{
           {"nuevo", "nuevo.gpx"}, {"Otro.GPX", "Otro.GPX"}, {"W", "W.gpx"}}) {
    guion.Type(156, 1053, escrito);
    principal_->Comando(407, DString());
    Settle();
    guion.Verify();
    EXPECT_STREQ(set->Nombre().Text(), (carpeta + esperado).c_str()) << escrito;
    EXPECT_TRUE(std::filesystem::exists(carpeta + esperado)) << escrito;
  }
}

// Deleting the last waypoint of a file on the map (the element's command 452
// through the map window) is a change, whether the set is the file's own (a
// GPX file: Yes writes the emptied file) or one of its folders (a KML folder,
// a set with no file of its own): closing asks to save it.
TEST_F(VentanaPrincipal, DeletingTheLastWaypointOfAFileAsksToSaveIt) {
  const std::string carpeta = testenv::ScratchDir() + "ventana_vaciada/";
  const std::string gpx = Gpx_Balizas(carpeta, "uno.gpx", 1), kml = carpeta + "huts.kml";
  std::ofstream(kml) << "<?xml version=\"1.0\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
                        "<Folder><name>Huts</name><Placemark><name>Hut</name><Point><coordinates>2.1,41.2"
                        "</coordinates></Point></Placemark></Folder></Document></kml>\n";
  Abre_Mapa();
  for (const std::string& fichero : {gpx, kml}) {
    SCOPED_TRACE(fichero);
    visor_->Abridor().Abre_Fichero(fichero.c_str(), TAbridorFicheros::kModoAbrir);
    Settle();
    TBalizas* set = nullptr;
    for (int i = 0; i < visor_->Coleccion_Balizas.Num_Balizas(); ++i)
      if (visor_->Coleccion_Balizas.Balizas(i)->Num_Balizas() > 0) set = visor_->Coleccion_Balizas.Balizas(i);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->Num_Balizas(), 1);
    visor_->elemento_actual = visor_->elemento_seleccionado = set->Retorna_Baliza(0);
    windows_.Post(principal_->Mapa().Ventana(), platform::kMsgCommand, platform::PackCommand(452, 0));
    Settle();
    ASSERT_EQ(set->Num_Balizas(), 0);
    EXPECT_TRUE(set->Esta_Modificado());

    cajas_.textos.clear();
    // Yes for the GPX file; No for the folder, which has no file to write.
    cajas_.respuestas = {fichero == gpx ? 6 : 7};
    principal_->Comando(414, DString());
    Settle();
    EXPECT_EQ(cajas_.textos.size(), 1u);
  }
  EXPECT_EQ(Balizas_En(gpx), 0);
}

// A file whose last waypoint was deleted stays open, emptied and to be saved,
// when another file's elements come into the model after it (a GPX file given
// to the open command, 554): only the model's own untouched placeholder gives
// way to them. Closing the files (414) then asks for the emptied one, and Yes
// writes it empty.
TEST_F(VentanaPrincipal, AnEmptiedWaypointFileStaysToBeSavedWhenAnotherFileOpens) {
  const std::string carpeta = testenv::ScratchDir() + "ventana_vaciada_otro/";
  const std::string uno = Gpx_Balizas(carpeta + "a/", "uno.gpx", 1);
  const std::string otro = Gpx_Balizas(carpeta + "b/", "otro.gpx", 2);
  Abre_Mapa();
  TBalizas* set = Abre_Gpx(*visor_, windows_, uno);
  ASSERT_NE(set, nullptr);
  visor_->elemento_actual = visor_->elemento_seleccionado = set->Retorna_Baliza(0);
  windows_.Post(principal_->Mapa().Ventana(), platform::kMsgCommand, platform::PackCommand(452, 0));
  Settle();
  ASSERT_EQ(set->Num_Balizas(), 0);

  ASSERT_TRUE(principal_->Comando(554, DString(otro.c_str())));
  Settle();
  EXPECT_GE(visor_->Coleccion_Balizas.Busca(otro.c_str()), 0);
  const int i = visor_->Coleccion_Balizas.Busca(uno.c_str());
  ASSERT_GE(i, 0);
  EXPECT_TRUE(visor_->Coleccion_Balizas.Balizas(i)->Esta_Modificado());

  cajas_.textos.clear();
  cajas_.respuestas = {6};
  principal_->Comando(414, DString());
  Settle();
  ASSERT_EQ(cajas_.textos.size(), 1u);
  EXPECT_NE(cajas_.textos[0].find("uno.gpx"), std::string::npos) << cajas_.textos[0];
  EXPECT_EQ(Balizas_En(uno), 0);
  EXPECT_EQ(Balizas_En(otro), 2);
}

// Buttons draw their command's image from the strip; a command the strip
// draws nothing for (full screen, 128, beyond the strip) keeps its caption.
TEST_F(VentanaPrincipal, BarButtonsDrawTheirImagesAndACommandWithoutOneItsCaption) {
  const auto* bar1 = platform::Toolbar::Of(windows_, principal_->Barras().Barra(0));
  const platform::ToolbarButton& zoom = bar1->Button(bar1->IndexOf(101));
  EXPECT_EQ(zoom.image, 4);
  EXPECT_TRUE(zoom.text.empty());
  const auto* bar2 = platform::Toolbar::Of(windows_, principal_->Barras().Barra(1));
  const platform::ToolbarButton& completa = bar2->Button(bar2->IndexOf(128));
  EXPECT_EQ(completa.image, -1);
  EXPECT_FALSE(completa.text.empty());
}

// Every button of the menu bar is captioned with a text of the language file
// (the menus by their titles, the sources' buttons by theirs) or with a symbol
// (zoom in and out, more buttons, about), and its tooltip says what it does,
// without an accelerator mark.
TEST_F(VentanaPrincipal, TheMenuBarsCaptionsAreLanguageTextsOrSymbols) {
  const std::set<std::string> textos = uitest::Textos_Idioma();
  const auto* bar = platform::Toolbar::Of(windows_, principal_->Barras().Menu_Bar());
  ASSERT_GT(bar->ButtonCount(), 6);
  std::vector<std::string> simbolos;
  for (int i = 0; i < bar->ButtonCount(); ++i) {
    const platform::ToolbarButton& b = bar->Button(i);
    const bool palabra = std::any_of(b.text.begin(), b.text.end(), [](char c) { return std::isalpha(uint8_t(c)); });
    if (palabra)
      EXPECT_TRUE(uitest::Del_Idioma(textos, b.text)) << "button " << i << ": \"" << b.text << "\"";
    else
      simbolos.push_back(b.text);
    EXPECT_TRUE(uitest::Del_Idioma(textos, b.tooltip)) << "button " << i << "'s tooltip: \"" << b.tooltip << "\"";
  }
  EXPECT_EQ(simbolos, (std::vector<std::string>{"+", "-", "...", "?"}));
  EXPECT_EQ(bar->Button(bar->IndexOf(TBarrasComandos::kFuente1)).text, "GPS2");
  const std::pair<int, const char*> ayudas[] = {
      {TBarrasComandos::kZoomEntra, "Zoom in"},       {TBarrasComandos::kZoomSale, "Zoom out"},
      {TBarrasComandos::kFuente0, "Connect GPS"},     {TBarrasComandos::kBarraExtra, "More buttons"},
      {TBarrasComandos::kAcercaDe, "About..."},       {TBarrasComandos::kFuente1, "Connect the second GPS"}};
  for (const auto& [id, ayuda] : ayudas) EXPECT_EQ(bar->Button(bar->IndexOf(id)).tooltip, ayuda) << id;
}

// The sample map is true to shape: two places 0.05 degree of latitude apart
// (5.57 km on the ellipsoid) lie as many pixels apart as the scale bar gives
// that distance, and a waypoint's ring of 3 km is as tall as it is wide and as
// wide as the bar makes 6 km.
TEST_F(VentanaPrincipal, TheSampleMapKeepsDistancesAndCirclesTrueNorthSouth) {
  Abre_Mapa();
  const RectI& r = visor_->vista.view_rect;
  PointI fin(r.left + 110, r.bottom - 14);
  double metros = 0;
  DString texto;
  ASSERT_TRUE(MeasureScaleBar(PointI(r.left + 10, r.bottom - 14), fin, metros, texto, visor_->vista));
  const double pixeles_metro = (fin.x - r.left - 10) / metros;
  // The meridian's radius of curvature of WGS 84 at the mid latitude.
  const double a = 6378137.0, e2 = 0.00669437999014, centro = (r.left + r.right) / 2, medio = (r.top + r.bottom) / 2;
  TPuntoCoord medio_mapa;
  ASSERT_TRUE(visor_->vista.ScreenToWorld(PointI(int(centro), int(medio)), medio_mapa));
  const double s = std::sin(medio_mapa.lat * M_PI / 180);
  const double meridiano = a * (1 - e2) / std::pow(1 - e2 * s * s, 1.5) * 0.05 * M_PI / 180;
  TPuntoCoord norte = medio_mapa, sur = medio_mapa;
  norte.lat += 0.025;
  sur.lat -= 0.025;
  PointI pn, ps;
  ASSERT_TRUE(visor_->vista.WorldToScreen(norte, pn));
  ASSERT_TRUE(visor_->vista.WorldToScreen(sur, ps));
  EXPECT_NEAR(ps.y - pn.y, meridiano * pixeles_metro, 2.0) << texto.Text() << " over " << metros << " m";

  // The ring: what a waypoint of radius 3 km, drawn with its ring alone, adds to the picture.
  const Rect v = windows_.WindowRect(principal_->Mapa().Ventana());
  auto dibuja = [&] {
    platform::OwnedPixels565 imagen(v.Width(), v.Height(), platform::MakeRgb565(255, 255, 255));
    Canvas lienzo;
    const platform::Pixels565 p = imagen.View();
    lienzo.BindPixels(p.pixels, p.width, p.height, p.stride * 2);
    EXPECT_EQ(visor_->vista.BeginBackBuffer(&lienzo), 1);
    visor_->Dibuja();
    visor_->vista.EndBackBuffer();
    return imagen;
  };
  const platform::OwnedPixels565 sin_baliza = dibuja();
  auto* baliza = new TBaliza(visor_->Retorna_Balizas_Actual());
  baliza->posicion = medio_mapa;
  baliza->radio = 3000;
  baliza->etiqueta = TBaliza::kVerCirculo;
  visor_->Retorna_Balizas_Actual()->Anyade_Baliza(baliza);
  const platform::OwnedPixels565 con_baliza = dibuja();
  int izquierda = v.Width(), derecha = -1, arriba = v.Height(), abajo = -1;
  for (int y = 0; y < v.Height(); ++y)
    for (int x = 0; x < v.Width(); ++x) {
      if (std::hypot(x - centro, y - medio) < 30 || sin_baliza.View().At(x, y) == con_baliza.View().At(x, y)) continue;
      izquierda = std::min(izquierda, x), derecha = std::max(derecha, x);
      arriba = std::min(arriba, y), abajo = std::max(abajo, y);
    }
  ASSERT_GE(derecha, 0) << "no ring drawn";
  EXPECT_NEAR(derecha - izquierda, abajo - arriba, 2);
  EXPECT_NEAR(derecha - izquierda, 6000 * pixeles_metro, 2);
}

// The black cross that marks a tap on the map, at both resolutions.
TEST_F(VentanaPrincipal, StylusDownOnTheMapDrawsOneBlackCrossOfFourPixelsEachSide) { Comprueba_Cruz_Toque(1); }
TEST_F(VentanaPrincipal192, StylusDownOnTheMapDrawsOneBlackCrossOfEightPixelsEachSide) { Comprueba_Cruz_Toque(2); }
TEST_F(VentanaPrincipal, TheMovingMapStaysDrawnAroundANotice) { Comprueba_Mapa_Bajo_Aviso(); }
TEST_F(VentanaPrincipal192, TheMovingMapStaysDrawnAroundANoticeOnAScaledScreen) { Comprueba_Mapa_Bajo_Aviso(); }

// The labels at the map's top (the zoom box, teal, and the map's yellow name)
// hide 30 s after the user's last action, at the source's next message. The
// receiver is then lost (no fix comes): the user's tap on the map, the GPS
// button (the moving map switched off) and a hold on the map whose menu is
// left with Escape each bring them back. The GPS button, run by the main
// window itself, marked no action, and the hold marked one but nothing
// redrew the map: with no fix coming the labels stayed hidden.
TEST_F(VentanaPrincipal, TheLabelsHiddenWhileTheUserWasAwayComeBackAtTheNextActionAfterALoss) {
  Abre_Mapa();
  const auto Etiquetas = [&] {
    windows_.RunUntilIdle();
    const Rect mapa = windows_.WindowRect(principal_->Mapa().Ventana());
    const platform::Pixels565 v = windows_.ScreenSurface();
    int n = 0;
    for (int y = mapa.top; y < mapa.top + 12; ++y)
      for (int x = mapa.left; x < mapa.right; ++x)
        n += v.At(x, y) == platform::MakeRgb565(0, 85, 85) || v.At(x, y) == platform::MakeRgb565(255, 255, 140);
    return n;
  };
  // The fixes in the middle of the view: the map stays under it.
  TPuntoCoord centro;
  ASSERT_TRUE(visor_->vista.ScreenToWorld(visor_->vista.GetRect().Centre(), centro));
  const struct {
    const char* accion;
    std::function<void()> hace;
  } acciones[] = {
      {"a tap on the map", [&] { Toca(300, 300); }},
      {"the GPS button, the receiver switched off", [&] {
         const platform::Point p = Centro_Boton(TBarrasComandos::kFuente0);
         windows_.InjectStylus(platform::InputKind::kStylusDown, p.x, p.y);
         windows_.InjectStylus(platform::InputKind::kStylusUp, p.x, p.y);
       }},
      // Nothing on the map changes for it: nothing redrew.
      {"a hold on the map, its menu left with Escape", [&] { Mantiene_En_Mapa({300, 300}); }},
  };
  for (const auto& a : acciones) {
    SCOPED_TRACE(a.accion);
    visor_->Flota.Arranca_MovingMap();
    int64_t s = platform::NowUtcMillis() / 1000;
    const auto Fix = [&] { Fix_Moving_Map(centro, s); };
    Fix();
    ASSERT_GT(Etiquetas(), 100) << "no labels while the user acts";
    // Away for over 30 s: the source's next message and fix hide them; then
    // the receiver is lost.
    clock_.Advance(31000);
    s += 31;
    windows_.Post(principal_->Ventana(), MSG_TIEMPO_REAL);
    windows_.RunUntilIdle();
    Fix();
    ASSERT_LT(Etiquetas(), 10) << "the labels did not hide";
    clock_.Advance(5000);
    windows_.RunUntilIdle();
    a.hace();
    // A redraw asked for may wait for its timer (twice the last drawing's time).
    windows_.RunUntilIdle();
    clock_.Advance(static_cast<int>(1000 * (0.15 + 2 * visor_->tiempo_dibujo)));
    EXPECT_GT(Etiquetas(), 100) << "the labels stayed hidden";
    if (visor_->Flota.Hay_Moviles_Activos()) visor_->Flota.Para_MovingMap();
  }
}

// With a display that can cover the desktop, full screen (F4) gives the screen
// the desktop's size: the main window covers it, the bars go, and the panels
// and the map's view span it; F4 again gives back the window and its layout.
TEST_F(VentanaPrincipal, FullScreenTakesTheDesktopsSizeAndLaysTheMapOutAgain) {
  Abre_Mapa();
  const std::vector<uint16_t> ventana = Pantalla();
  display_.SetDesktopSize(800, 700);
  auto f4 = [&] {
    windows_.InjectKey(platform::kKeyApp1 + 3, true);
    windows_.InjectKey(platform::kKeyApp1 + 3, false);
    windows_.RunUntilIdle();
  };
  f4();
  ASSERT_NE(visor_->pantalla_completa, 0);
  EXPECT_EQ(windows_.Screen().width, 800);
  EXPECT_EQ(windows_.Screen().height, 700);
  EXPECT_EQ(windows_.ScreenSurface().width, 800);
  EXPECT_EQ(windows_.WindowRect(principal_->Ventana()), (Rect{0, 0, 800, 700}));
  EXPECT_FALSE(windows_.IsVisible(principal_->Barras().Menu_Bar()));
  const Rect paneles = windows_.WindowRect(principal_->Paneles().Ventana());
  EXPECT_EQ(paneles, (Rect{0, 700 - paneles.Height(), 800, 700}));
  EXPECT_EQ(windows_.WindowRect(principal_->Mapa().Ventana()), (Rect{0, 0, 800, paneles.top}));
  EXPECT_EQ(visor_->vista.GetRect(), RectI(0, 0, 800, paneles.top));
  f4();
  EXPECT_EQ(visor_->pantalla_completa, 0);
  EXPECT_EQ(windows_.Screen().width, 480);
  EXPECT_EQ(windows_.Screen().height, 640);
  EXPECT_EQ(windows_.WindowRect(principal_->Ventana()), (Rect{0, 0, 480, 640}));
  Comprueba_Disposicion(windows_, *principal_, 1);
  EXPECT_EQ(visor_->vista.GetRect().right, 480);
  // The map shows as before (the bars' states, stale since the map opened
  // here, were refreshed on the way).
  const std::vector<uint16_t> vuelta = Pantalla();
  const Rect mapa = windows_.WindowRect(principal_->Mapa().Ventana());
  int distintos = 0;
  for (size_t i = 0; i < vuelta.size(); ++i)
    distintos += vuelta[i] != ventana[i] && mapa.Contains({static_cast<int>(i % 480), static_cast<int>(i / 480)});
  EXPECT_EQ(distintos, 0);
}

// A tap-and-hold right on the outline of a map of the map index selects that
// entry and opens its menu, whose captions are the language file's; the menu's
// first item opens the entry's map.
TEST_F(VentanaPrincipal, AHoldOnAMapIndexOutlineOpensTheEntrysMenu) {
  Abre_Mapa();
  // An index entry: the sample image calibrated on a square around the view's
  // centre, 200 pixels a side at the view's scale.
  const Rect vista = windows_.ClientRect(principal_->Mapa().Ventana());
  const PointI centro((vista.left + vista.right) / 2, (vista.top + vista.bottom) / 2);
  TPuntoCoord nw, se;
  ASSERT_TRUE(visor_->vista.ScreenToWorld(PointI(centro.x - 100, centro.y - 100), nw));
  ASSERT_TRUE(visor_->vista.ScreenToWorld(PointI(centro.x + 100, centro.y + 100), se));
  const std::string carpeta = testenv::ScratchDir() + "ventana_indice_marco/";
  std::filesystem::create_directories(carpeta);
  std::filesystem::copy_file(std::filesystem::path(Mapa_Ejemplo()).replace_extension(".png"), carpeta + "sheet.png",
                             std::filesystem::copy_options::overwrite_existing);
  char calibracion[300];
  std::snprintf(calibracion, sizeof calibracion,
                "P0=0,0,A,%.8f,%.8f\r\nP1=720,720,A,%.8f,%.8f\r\nP2=0,720,A,%.8f,%.8f\r\n", nw.lon, nw.lat, se.lon,
                se.lat, nw.lon, se.lat);
  std::ofstream(carpeta + "sheet.imp", std::ios::binary)
      << "Tarvolin MAP File\r\n<Header>\r\nProjection=0,UTM,32,N,\r\nCoordinates=1\r\nDatum=WGS 84\r\n</Header>\r\n"
         "<Map>\r\nBitmap=sheet.png\r\nBitmapWidth=720\r\nBitmapHeight=720\r\n</Map>\r\n<Calibration>\r\n"
      << calibracion << "</Calibration>\r\n";
  ASSERT_TRUE(visor_->Indice_Mapas->Anyade_Mapa((carpeta + "sheet.imp").c_str()));
  Config().Pintar_RecuadrosMapas.Set(true);
  Config().Dir_Mapas_Marcos.Set("");
  TMapa* entrada = visor_->Indice_Mapas->Mapa(0);
  ASSERT_GT(entrada->borde.Num_Puntos(), 0);

  // Held on the middle of the outline's top side.
  PointI arriba;
  TPuntoCoord medio = nw;
  medio.lon = (nw.lon + se.lon) / 2;
  ASSERT_TRUE(visor_->vista.WorldToScreen(medio, arriba));
  std::vector<std::pair<int, std::string>> items;
  principal_->Mapa().menu_construido = [&](const platform::MenuRef& m) {
    for (size_t i = 0; i < m->Count(); ++i)
      if (!m->Item(i).Separator()) items.emplace_back(m->Item(i).id, m->Item(i).text);
  };
  TElementoGPS* seleccionado = nullptr;
  Mantiene_En_Mapa({arriba.x, arriba.y}, [&] {
    seleccionado = visor_->elemento_seleccionado;
    // Another element's menu is left: its first item could open a dialog.
    if (seleccionado != entrada) {
      Cierra_Popup();
      return;
    }
    for (int k : {platform::kKeyDown, platform::kKeyReturn}) {
      windows_.InjectKey(k, true);
      windows_.InjectKey(k, false);
    }
  });
  EXPECT_EQ(seleccionado, entrada);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items[0].first, 361);
  for (const auto& [id, texto] : items) {
    EXPECT_FALSE(texto.empty()) << id;
    EXPECT_EQ(texto.find("!!!!"), std::string::npos) << id;
  }
  EXPECT_NE(visor_->Coleccion_Mapas.Busca_Mapa((carpeta + "sheet.imp").c_str()), nullptr)
      << "the menu's first item opens the entry's map";
}

// A tap-and-hold on each kind of element (a waypoint, a route's leg, a track,
// the own mobile, the map) opens that element's menu, and every item of it and
// of its submenus is captioned with a text of the language file.
TEST_F(VentanaPrincipal, EachElementKindsHoldMenuIsCaptionedFromTheLanguageFile) {
  Abre_Mapa();
  const std::set<std::string> textos = uitest::Textos_Idioma();
  auto Posicion = [&](int x, int y) {
    TPuntoCoord p;
    EXPECT_TRUE(visor_->vista.ScreenToWorld(PointI(x, y), p));
    return p;
  };
  TBaliza* baliza = visor_->Retorna_Balizas_Actual()->Crea_Baliza(nullptr, Posicion(100, 100));
  ASSERT_NE(baliza, nullptr);
  auto* ruta = new TRuta(&visor_->Coleccion_Rutas);
  for (int x : {180, 300}) {
    auto* b = new TBaliza(ruta);
    b->posicion = Posicion(x, 200);
    ruta->Anyade_Baliza(b);
  }
  visor_->Coleccion_Rutas.Anyade_Ruta(ruta);
  auto* track = new TVolGPS(&visor_->Coleccion_Tracks);
  double s = 1717236000.0;
  for (int x = 100; x <= 380; x += 4) {
    auto* p = new TPuntVol;
    p->posicion = Posicion(x, 300);
    p->Pon_Segundos(s += 10);
    track->Anyade_Punto(p, false);
  }
  track->Recalculate();
  visor_->Coleccion_Tracks.Anyade_Track(track);

  std::vector<std::string> items;
  std::function<void(const platform::MenuRef&)> recoge = [&](const platform::MenuRef& m) {
    for (size_t i = 0; i < m->Count(); ++i) {
      const platform::MenuItem& item = m->Item(i);
      if (!item.Separator()) items.push_back(platform::DrawnMenuCaption(item.text).text);
      if (item.submenu) recoge(item.submenu);
    }
  };
  principal_->Mapa().menu_construido = recoge;
  auto Mantiene = [&](const char* que, PointI en, TElementoGPS* esperado, int tipo) {
    items.clear();
    clock_.Advance(1000);
    Mantiene_En_Mapa({en.x, en.y});
    TElementoGPS* e = visor_->Elemento_Actual();
    ASSERT_NE(e, nullptr) << que;
    if (esperado != nullptr) EXPECT_EQ(e, esperado) << que;
    EXPECT_EQ(e->Tipo(), tipo) << que;
    EXPECT_FALSE(items.empty()) << que;
    for (const std::string& t : items) EXPECT_TRUE(uitest::Del_Idioma(textos, t)) << que << ": \"" << t << "\"";
  };
  Mantiene("waypoint", {100, 100}, baliza, kTipoBaliza);
  Mantiene("route leg", {240, 200}, ruta, kTipoRuta);
  Mantiene("track", {200, 302}, track, track->Tipo());
  Mantiene("map", {420, 420}, nullptr, kTipoMapa);
  // The own mobile at its first fix (the view may follow it).
  visor_->Flota.Arranca_MovingMap();
  TDatosGPSActual fix;
  fix.position = Posicion(380, 100);
  fix.altitude = 100.0f;
  fix.time.FromSeconds(s);
  fix.fix_valid = 1;
  fix.status = kEstadoRecibiendo;
  fix.satellites = 7;
  visor_->Flota.Anyade_Punto(0, fix);
  windows_.RunUntilIdle();
  PointI movil;
  ASSERT_TRUE(visor_->vista.WorldToScreen(fix.position, movil));
  Mantiene("mobile", movil, nullptr, kTipoMovil);
  visor_->Flota.Para_MovingMap();

  // The panels' hold menus, as the panels window builds them: the data-field
  // panel's (with a cell's reset and the sending item) and the thermal frame's.
  Config().GPRS_Sending_Config_Ok.Set(true);
  TServiciosPanelesBasicos servicios;
  TFrameCamposMovingMap campos(false, servicios);
  campos.Attach(visor_.get());
  TFrameCenterThermals termica;
  for (TFramePoliv* frame : std::initializer_list<TFramePoliv*>{&campos, &termica}) {
    TVectorComandas lista;
    frame->GetContextMenu(0, 0, lista);
    items.clear();
    recoge(servicios.Construye_Menu(lista));
    EXPECT_FALSE(items.empty());
    for (const std::string& t : items) EXPECT_TRUE(uitest::Del_Idioma(textos, t)) << "panel: \"" << t << "\"";
  }
  Config().GPRS_Sending_Config_Ok.Set(false);
}

namespace {

// Another program's fixes move the panels at once, as the receiver's do, and
// not at the panels' next refresh (the test clock never reaches it): each
// second's speed and altitude show as its sentences are answered.
TEST_F(VentanaPrincipal, AnotherProgramsFixesMoveThePanelsAtOnce) {
  Abre_Mapa();
  visor_->Asigna_Ventana(windows_.SharedQueue(), principal_->Ventana());
  visor_->Flota.Arranca_MovingMap();
  TInterfazProgramas interfaz(*visor_, Servicios_Peticiones_Ventana(*visor_, windows_, principal_->Ventana(),
                                                                    principal_->Mapa().Ventana()));
  Settle();
  const Rect r = windows_.WindowRect(principal_->Paneles().Ventana());
  const auto panel = [&] {
    const platform::Pixels565 v = windows_.ScreenSurface();
    std::vector<uint16_t> p;
    for (int y = r.top; y < r.bottom; ++y) p.insert(p.end(), v.Row(y) + r.left, v.Row(y) + r.right);
    return p;
  };
  // A request of one sentence: the sentence without its line end.
  const auto con_suma = [](const std::string& cuerpo) {
    const std::string linea = trtest::Sentencia(cuerpo);
    return "E|" + linea.substr(0, linea.size() - 2);
  };
  // The sender's seconds end ten seconds before the clock's 2024-06-01 10:00:00 UTC.
  std::string no;
  ASSERT_TRUE(clock_.SetUtcMillis(1717236000000, no)) << no;
  const int64_t inicio = platform::NowUtcMillis() / 1000 - 10;
  std::vector<uint16_t> antes = panel();
  for (int s = 0; s < 3; ++s) {
    TTempsUTC t;
    t.FromSeconds(static_cast<double>(inicio + s));
    char hora[8], fecha[8], velocidad[8], altitud[8];
    std::snprintf(hora, sizeof hora, "%02d%02d%02d", t.hour, t.minute, static_cast<int>(t.seconds));
    std::snprintf(fecha, sizeof fecha, "%02d%02d%02d", t.day, t.month, t.year % 100);
    std::snprintf(velocidad, sizeof velocidad, "%03d.0", 20 + 15 * s);
    std::snprintf(altitud, sizeof altitud, "%d.0", 600 + 40 * s);
    const std::string donde = "4807.0" + std::to_string(38 + 2 * s) + ",N,01131.000,E";
    bool termina = false;
    ASSERT_EQ(interfaz.Responde(con_suma("GPRMC," + std::string(hora) + ",A," + donde + "," + velocidad +
                                         ",000.0," + fecha + ",,"),
                                termina),
              "A|");
    ASSERT_EQ(interfaz.Responde(con_suma("GPGGA," + std::string(hora) + "," + donde + ",1,08,0.9," + altitud +
                                         ",M,46.9,M,,"),
                                termina),
              "A|");
    Settle();
    const std::vector<uint16_t> despues = panel();
    if (s > 0) EXPECT_NE(despues, antes) << "second " << s << ": the panels stayed";
    antes = despues;
  }
}

}  // namespace

namespace {

// Another program's sentences that cannot be a fix of now are answered with
// the reason: an RMC of hour 99 or latitude 95 was answered "A|", and a GGA
// two hours old was taken, recorded and sent as now while an RMC as old was
// refused. A GGA's time of day is taken on the day nearest the clock, so one
// of just before midnight is yesterday's and is taken.
TEST_F(VentanaPrincipal, AnotherProgramsSentencesOutOfRangeOrOldAreRefusedWithWhy) {
  Abre_Mapa();
  visor_->Flota.Arranca_MovingMap();
  TInterfazProgramas interfaz(*visor_, Servicios_Peticiones_Ventana(*visor_, windows_, principal_->Ventana(),
                                                                    principal_->Mapa().Ventana()));
  const auto pide = [&](const std::string& cuerpo) {
    const std::string linea = trtest::Sentencia(cuerpo);
    bool termina = false;
    const std::string r = interfaz.Responde("E|" + linea.substr(0, linea.size() - 2), termina);
    Settle();
    return r;
  };
  const std::string fuera = "G|Error:Sentence refused: its time or its position is out of range";
  const std::string antigua = "G|Error:Position refused: its time, 2024-06-01 07:59:50 UTC, lies ";
  const struct {
    int64_t reloj;  // the clock, s since 1970
    std::string cuerpo, respuesta;
  } casos[] = {
      {1717236000, "GPRMC,996000,A,4807.038,N,01131.000,E,020.0,000.0,010624,,", fuera},
      {1717236000, "GPRMC,095950,A,9507.038,N,01131.000,E,020.0,000.0,010624,,", fuera},
      {1717236000, "GPGGA,995950,4807.038,N,01131.000,E,1,08,0.9,600.0,M,46.9,M,,", fuera},
      {1717236000, "GPRMC,075950,A,4807.038,N,01131.000,E,020.0,000.0,010624,,", antigua},
      {1717236000, "GPGGA,075950,4807.038,N,01131.000,E,1,08,0.9,600.0,M,46.9,M,,", antigua},
      {1717236000, "GPGGA,095950,4807.038,N,01131.000,E,1,08,0.9,600.0,M,46.9,M,,", "A|"},
      // 2024-06-02 00:00:05: a GGA of 23:59:55 is yesterday's, ten seconds ago.
      {1717286405, "GPGGA,235955,4807.040,N,01131.000,E,1,08,0.9,600.0,M,46.9,M,,", "A|"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.cuerpo);
    std::string no;
    ASSERT_TRUE(clock_.SetUtcMillis(c.reloj * 1000, no)) << no;
    const std::string r = pide(c.cuerpo);
    if (c.respuesta == antigua) EXPECT_EQ(r.substr(0, antigua.size()), antigua) << r;
    else EXPECT_EQ(r, c.respuesta);
  }
}

// With the GPS off, another program's first lone sentence is kept as the own
// mobile's last fix, not as a point of its trail: F|3 answered the undefined
// position "200.00000000,0.00000000,-1.0" and the panels "0 km/h" and "-1 m".
// With no point there is no position, altitude or speed to give.
TEST_F(VentanaPrincipal, WithTheGpsOffALoneSentenceGivesNoInventedPosition) {
  // The fixture's window has no last known position from an earlier run.
  Abre_Mapa();
  TInterfazProgramas interfaz(*visor_, Servicios_Peticiones_Ventana(*visor_, windows_, principal_->Ventana(),
                                                                    principal_->Mapa().Ventana()));
  std::string no;
  ASSERT_TRUE(clock_.SetUtcMillis(1717236000000, no)) << no;
  const std::string linea = trtest::Sentencia("GPGGA,095958,4807.038,N,01131.000,E,1,08,0.9,600.0,M,46.9,M,,");
  bool termina = false;
  ASSERT_EQ(interfaz.Responde("E|" + linea.substr(0, linea.size() - 2), termina), "A|");
  Settle();
  const std::string f3 = interfaz.Responde("F|3,0", termina);
  EXPECT_EQ(f3.substr(0, 5), "G|,,,") << f3;
  EXPECT_EQ(f3.find("200.0"), std::string::npos) << f3;
  auto movil = visor_->Flota.Retorna_Movil(0);
  ASSERT_TRUE(movil);
  for (const int campo : {21, 41}) {
    TValCampo v;
    movil->Retorna_Val_Campo_Global(campo, v, false, true);
    EXPECT_STREQ(v.texto.Text(), "--") << campo;
  }
}

// Another window taking the desktop (the display's deactivation) brings the
// full-screen program back to its window, laid out as before; coming back
// active leaves it so, and deactivation of a windowed program changes nothing.
TEST_F(VentanaPrincipal, DeactivationLeavesTheFullScreen) {
  Abre_Mapa();
  display_.SetDesktopSize(800, 700);
  windows_.InjectKey(platform::kKeyApp1 + 3, true);
  windows_.InjectKey(platform::kKeyApp1 + 3, false);
  windows_.RunUntilIdle();
  ASSERT_NE(visor_->pantalla_completa, 0);
  ASSERT_EQ(windows_.Screen().width, 800);
  for (const uintptr_t activa : {0u, 1u, 0u}) {
    windows_.Post(principal_->Ventana(), platform::kMsgActivate, activa);
    windows_.RunUntilIdle();
    EXPECT_EQ(visor_->pantalla_completa, 0) << activa;
    EXPECT_EQ(windows_.Screen().width, 480) << activa;
    EXPECT_EQ(windows_.WindowRect(principal_->Ventana()), (Rect{0, 0, 480, 640})) << activa;
    EXPECT_TRUE(windows_.IsVisible(principal_->Barras().Menu_Bar())) << activa;
  }
}

}  // namespace

namespace {

// The place lookup at a tap is offered where the map is held, beside the
// other things a tap can do there; chosen, the next tap looks the place up.
TEST_F(VentanaPrincipal, TheMapsHoldMenuOffersTheAddressLookupAtATap) {
  Abre_Mapa();
  std::vector<std::pair<int, std::string>> items;
  principal_->Mapa().menu_construido = [&](const platform::MenuRef& m) {
    for (size_t i = 0; i < m->Count(); ++i)
      if (!m->Item(i).Separator()) items.emplace_back(m->Item(i).id, m->Item(i).text);
  };
  Mantiene_En_Mapa({200, 200}, [&] {
    const auto it = std::find_if(items.begin(), items.end(), [](const auto& i) { return i.first == 275; });
    if (it == items.end()) {
      Cierra_Popup();
      return;
    }
    for (auto k = items.begin(); k <= it; ++k) {
      windows_.InjectKey(platform::kKeyDown, true);
      windows_.InjectKey(platform::kKeyDown, false);
    }
    windows_.InjectKey(platform::kKeyReturn, true);
    windows_.InjectKey(platform::kKeyReturn, false);
  });
  const auto it = std::find_if(items.begin(), items.end(), [](const auto& i) { return i.first == 275; });
  ASSERT_NE(it, items.end()) << "no address lookup in the map's hold menu";
  EXPECT_EQ(it->second, "Find the place at a tap");
  EXPECT_EQ(visor_->modo_edicion, TVisor_TarvolinPocket::kModoDireccion);
}

}  // namespace
