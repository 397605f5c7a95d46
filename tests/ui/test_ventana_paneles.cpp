// The panels window as a child of a host window on the headless screen: stepping
// through frames that can or cannot show, collapsing past the last one, the
// hold menu, commands offered to the frame first, and the remembered visibility.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "core/rect.h"
#include "elements/vector_comandas.h"
#include "graphics/idc.h"
#include "platform/popup_menu.h"
#include "services/config.h"
#include "tests/platform/gui_fixture.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/ui/ventana_real.h"
#include "tests/ui/dialogos_util.h"
#include "ui/ventana_paneles.h"

namespace {

using namespace platform;

// A frame whose answers a test scripts, recording what it was asked.
class FrameGuion : public TFramePoliv {
 public:
  explicit FrameGuion(bool puede = true, int altura = 34) : puede(puede), altura(altura) {}
  void Paint(IDC& dc, const RectI& rect, int t) override {
    dc.SetPen(color, 1, kPenNull);
    dc.SetBrush(color);
    dc.Rectangle(rect);
    titulos.push_back(t);
  }
  void Refresh() override { ++refrescos; }
  void Attach(TDatos_Tarvolin*) override { ++uniones; }
  int GetHeight() override { return altura; }
  bool CanShow() override { return puede; }
  void GetContextMenu(int, int, TVectorComandas& lista) override {
    for (int id : menu) lista.Anyade_Comando(id, false, nullptr);
  }
  bool OnCommand(int id, int) override {
    comandos.push_back(id);
    return id == toma;
  }

  bool puede;
  int altura;
  TColorIG color = TColorIG::Blue;
  int toma = -1;
  std::vector<int> menu;
  std::vector<int> titulos, comandos;
  int refrescos = 0, uniones = 0;
};

class Servicios : public TServiciosPanelesBasicos {
 public:
  void Ejecuta_Comando(int id) override { visor.push_back(id); }
  bool Elige_Campos(TstringConfig& campos) override {
    elegidos.push_back(&campos);
    return true;
  }
  std::vector<int> visor;
  std::vector<TstringConfig*> elegidos;
};

class Paneles : public guitest::GuiTest {
 protected:
  void SetUp() override {
    dlgtest::CargaEntorno();
    Config().WinPolivalenteVisible.Set(true);
    // The host lays the strip out as the main window does: the next frame on a
    // plain tap, the height the frame asks for on a re-layout.
    windows_.RegisterClass({"host", [this](WindowSystem& ws, Message& m) -> intptr_t {
                              if (m.code == TVentanaPaneles::kMsgSiguientePanel) {
                                ++siguientes_;
                                paneles_.SiguientePanel(false, true);
                              } else if (m.code == TVentanaPaneles::kMsgRecolocaPaneles) {
                                ++recolocados_;
                              }
                              return WindowSystem::DefaultProc(ws, m);
                            }});
    host_ = windows_.CreateWindow("host", "", kStyleVisible, {0, 0, 240, 320});
  }
  // The dialogs' tests expect the built-in button texts back.
  void TearDown() override { dlgtest::Restaura_Botones(); }
  // Frames with these CanShow answers; the panels window takes them.
  void Crea(const std::vector<bool>& puede) {
    std::vector<std::unique_ptr<TFramePoliv>> frames;
    frames_.clear();
    for (bool p : puede) {
      frames.push_back(std::make_unique<FrameGuion>(p, 30 + static_cast<int>(frames_.size())));
      frames_.push_back(static_cast<FrameGuion*>(frames.back().get()));
    }
    ASSERT_TRUE(paneles_.CreaVentanaPaneles(host_, nullptr, std::move(frames)));
    paneles_.ColocaVentanaPaneles(240, 300);
    Settle();
  }
  void Selecciona(int i) {
    while (paneles_.Indice_Actual() != i) paneles_.SiguientePanel(true, false);
  }

  Servicios servicios_;
  TVentanaPaneles paneles_{windows_, servicios_};
  WinHandle host_ = 0;
  std::vector<FrameGuion*> frames_;
  int siguientes_ = 0, recolocados_ = 0;
};

TEST_F(Paneles, StepsToTheNextFrameThatCanShowWrappingOrCollapsing) {
  struct Caso {
    std::vector<bool> puede;
    int desde;
    bool permite_ninguno;
    int esperado;  // -1: no frame
  } const casos[] = {
      {{true, true, true, true}, 0, false, 1},
      {{true, false, false, true}, 0, false, 3},   // frames that cannot show are skipped
      {{true, false, false, false}, 0, false, 0},  // none after it can: back to the first
      {{false, true, false}, 1, false, 0},         // the first, whatever it answers
      {{true, true, true}, 2, true, -1},           // past the last with allow-none: none
      {{true, false, false}, 0, true, -1},
      {{true, true}, -1, true, 0},                 // from none, the first
  };
  for (const Caso& c : casos) {
    TVentanaPaneles paneles(windows_, servicios_);
    std::vector<std::unique_ptr<TFramePoliv>> frames;
    for (bool p : c.puede) frames.push_back(std::make_unique<FrameGuion>(p, 40));
    ASSERT_TRUE(paneles.CreaVentanaPaneles(host_, nullptr, std::move(frames)));
    // Every frame is attached once; the first is current.
    for (int i = 0; i < paneles.Num_Frames(); ++i) EXPECT_EQ(static_cast<FrameGuion*>(paneles.Frame(i))->uniones, 1);
    EXPECT_EQ(paneles.Indice_Actual(), 0);
    if (c.desde < 0) {
      for (int i = 0; i < paneles.Num_Frames(); ++i) paneles.SiguientePanel(true, false);
      ASSERT_EQ(paneles.Indice_Actual(), -1);
    } else {
      while (paneles.Indice_Actual() != c.desde) paneles.SiguientePanel(false, false);
    }
    paneles.SiguientePanel(c.permite_ninguno, false);
    EXPECT_EQ(paneles.Indice_Actual(), c.esperado) << c.desde << " " << c.permite_ninguno;
    // Without a frame the strip wants no height; the layout collapses it.
    EXPECT_EQ(paneles.AlturaPanel(), c.esperado < 0 ? 0 : 40);
  }
}

TEST_F(Paneles, ATapStepsAndRepaintsAHoldOpensTheFramesMenu) {
  Crea({true, false, true});
  frames_[2]->menu = {230, 10, 240};
  auto toque = [&](int x, int y) {
    windows_.InjectStylus(InputKind::kStylusDown, x, y);
    windows_.InjectStylus(InputKind::kStylusUp, x, y);
    windows_.RunUntilIdle();
  };
  // A plain tap: the host steps past the frame that cannot show; the new frame
  // paints with its titles and reaches the screen.
  toque(20, 260);
  EXPECT_EQ(siguientes_, 1);
  EXPECT_EQ(paneles_.Indice_Actual(), 2);
  ASSERT_FALSE(frames_[2]->titulos.empty());
  EXPECT_EQ(frames_[2]->titulos.back(), 1);
  EXPECT_EQ(windows_.ScreenSurface().At(20, 260), MakeRgb565(0, 0, 255));

  // A hold: the clock runs until the gesture is recognised, then the open menu
  // is looked at and dismissed.
  size_t items = 0;
  int popups = 0;
  display_.SetIdleHook([&] {
    for (WinHandle h : windows_.TopLevelWindows())
      if (windows_.ClassName(h) == kPopupMenuClass) {
        ++popups;
        items = paneles_.Menu()->Count();
        windows_.InjectKey(kKeyEscape, true);
        windows_.InjectKey(kKeyEscape, false);
        return;
      }
    clock_.Advance(50);
  });
  windows_.InjectStylus(InputKind::kStylusDown, 20, 260);
  windows_.RunUntilIdle();
  windows_.InjectStylus(InputKind::kStylusUp, 20, 260);
  windows_.RunUntilIdle();
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(items, 3u);
  EXPECT_EQ(paneles_.Menu()->Item(1).Separator(), true);
  EXPECT_EQ(siguientes_, 1);  // a hold is no tap

  // A frame that offers nothing shows no menu, and the hold is no tap either.
  frames_[2]->menu.clear();
  windows_.InjectStylus(InputKind::kStylusDown, 20, 260);
  windows_.RunUntilIdle();
  windows_.InjectStylus(InputKind::kStylusUp, 20, 260);
  windows_.RunUntilIdle();
  EXPECT_EQ(popups, 1);
  EXPECT_EQ(siguientes_, 1);
  display_.SetIdleHook(nullptr);
}

TEST_F(Paneles, CommandsGoToTheFrameFirstThenToTheViewer) {
  Crea({true, true});
  FrameGuion& f = *frames_[0];
  f.toma = 234;
  const WinHandle w = paneles_.Ventana();
  const size_t pintadas = f.titulos.size();
  windows_.Send(w, kMsgCommand, PackCommand(234, 0));
  windows_.RunUntilIdle();
  EXPECT_GT(f.titulos.size(), pintadas);  // taken: painted again
  EXPECT_TRUE(servicios_.visor.empty());
  // Not taken: the viewer runs it unchanged (a cell's reset command).
  windows_.Send(w, kMsgCommand, PackCommand(238, 0));
  EXPECT_EQ(servicios_.visor, std::vector<int>{238});
  // 241 taken makes the host lay the strip out again; refused, nothing happens.
  windows_.Send(w, kMsgCommand, PackCommand(241, 0));
  windows_.RunUntilIdle();
  EXPECT_EQ(recolocados_, 0);
  f.toma = 241;
  windows_.Send(w, kMsgCommand, PackCommand(241, 0));
  windows_.RunUntilIdle();
  EXPECT_EQ(recolocados_, 1);
  EXPECT_EQ(servicios_.visor, std::vector<int>{238});
  EXPECT_EQ(f.comandos, (std::vector<int>{234, 238, 241, 241}));
  // Without a frame every command goes to the viewer.
  Selecciona(-1);
  windows_.Send(w, kMsgCommand, PackCommand(234, 0));
  EXPECT_EQ(servicios_.visor, (std::vector<int>{238, 234}));
  // Paging: the frames' base answers change nothing.
  Selecciona(0);
  // Choosing the fields of the strip attaches the frame again and paints it.
  const size_t antes = f.titulos.size();
  paneles_.EligeCamposPanel();
  EXPECT_EQ(servicios_.elegidos, std::vector<TstringConfig*>{&Config().Campos_Status_MovingMap});
  EXPECT_EQ(f.uniones, 2);
  EXPECT_GT(f.titulos.size(), antes);
  EXPECT_FALSE(paneles_.PanelAnterior());
  EXPECT_FALSE(paneles_.PanelSiguiente());
}

TEST_F(Paneles, PeriodicRepaintsKeepTitlesUntilTheFrameChanges) {
  Crea({true, true});
  paneles_.RefrescaPanel();
  EXPECT_EQ(frames_[0]->refrescos, 1);
  frames_[0]->titulos.clear();
  paneles_.PintaPanel(0);
  windows_.RunUntilIdle();  // the screen takes the picture without another paint
  EXPECT_EQ(frames_[0]->titulos, std::vector<int>{0});
  // A frame drawn over another's picture draws everything.
  paneles_.SiguientePanel(false, false);
  paneles_.PintaPanel(0);
  EXPECT_EQ(frames_[1]->titulos, std::vector<int>{1});
}

TEST_F(Paneles, HidingIsRememberedInTheSettings) {
  Crea({true});
  EXPECT_TRUE(windows_.IsVisible(paneles_.Ventana()));
  windows_.Send(paneles_.Ventana(), kMsgCommand, PackCommand(TVentanaPaneles::kCmdConmutaPaneles, 0));
  EXPECT_FALSE(windows_.IsVisible(paneles_.Ventana()));
  EXPECT_FALSE(Config().WinPolivalenteVisible);
  EXPECT_TRUE(frames_[0]->comandos.empty());
  // The next run starts hidden.
  TVentanaPaneles otra(windows_, servicios_);
  std::vector<std::unique_ptr<TFramePoliv>> frames;
  frames.push_back(std::make_unique<FrameGuion>());
  ASSERT_TRUE(otra.CreaVentanaPaneles(host_, nullptr, std::move(frames)));
  EXPECT_FALSE(otra.Visible());
  EXPECT_FALSE(windows_.IsVisible(otra.Ventana()));
  otra.ConmutaPaneles();
  EXPECT_TRUE(Config().WinPolivalenteVisible);
}

// The real window under a private X server: a click from xdotool on the strip
// reaches the host as a tap, and the X server then shows the next frame.
TEST(PanelesX, AClickFromXdotoolShowsTheNextFrame) {
  if (!uitest::ServidorX().Running()) MISSING_REFERENCE() << "no real-window test: " << uitest::ServidorX().Why();
  for (const char* tool : {"xdotool", "import"})
    if (!ProgramInPath(tool)) MISSING_REFERENCE() << tool << " is not installed (packages xdotool, imagemagick)";
  dlgtest::CargaEntorno();
  Config().WinPolivalenteVisible.Set(true);
  std::string error;
  SdlDisplay* display = uitest::PantallaReal(error);
  ASSERT_NE(display, nullptr) << error;
  const ScreenModel screen = uitest::kPantallaReal;
  WindowSystem windows(screen, *display);
  Servicios servicios;
  TVentanaPaneles paneles(windows, servicios);
  windows.RegisterClass({"host", [&](WindowSystem& ws, Message& m) -> intptr_t {
                           if (m.code == TVentanaPaneles::kMsgSiguientePanel) paneles.SiguientePanel(false, true);
                           return WindowSystem::DefaultProc(ws, m);
                         }});
  const WinHandle host = windows.CreateWindow("host", "", kStyleVisible, {0, 0, screen.width, screen.height});
  std::vector<std::unique_ptr<TFramePoliv>> frames;
  frames.push_back(std::make_unique<FrameGuion>());
  frames.push_back(std::make_unique<FrameGuion>());
  static_cast<FrameGuion&>(*frames[1]).color = TColorIG::Green;
  ASSERT_TRUE(paneles.CreaVentanaPaneles(host, nullptr, std::move(frames)));
  paneles.ColocaVentanaPaneles(320, 640);
  windows.RunUntilIdle();
  auto bombea = [&](const std::function<bool()>& hecho) {
    testenv::WaitUntil([&] {
      windows.RunUntilIdle();
      if (hecho()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      return false;
    });
  };
  const unsigned long xid = uitest::VentanaX();
  ASSERT_NE(xid, 0u) << "the window did not appear on the X server";
  std::string out;
  auto pixel = [&](int x, int y) {
    std::vector<uint16_t> shown;
    const std::string fichero = testenv::ScratchDir() + "paneles.rgb";
    EXPECT_TRUE(guitest::WindowPixels565(xid, screen.width, screen.height, fichero, shown));
    return shown.empty() ? uint16_t(0) : shown[size_t(y) * screen.width + x];
  };
  windows.Invalidate(host);
  windows.RunUntilIdle();
  EXPECT_EQ(pixel(100, 400), MakeRgb565(0, 0, 255));
  ASSERT_TRUE(guitest::RunCapture(
      {"xdotool", "mousemove", "--window", std::to_string(xid), "100", "400", "click", "1"}, out));
  bombea([&] { return paneles.Indice_Actual() == 1; });
  ASSERT_EQ(paneles.Indice_Actual(), 1);
  windows.RunUntilIdle();
  EXPECT_EQ(pixel(100, 400), MakeRgb565(0, 255, 0));
  EXPECT_EQ(pixel(100, 200), MakeRgb565(0, 0, 0));  // the host above the strip is untouched
  dlgtest::Restaura_Botones();
}

}  // namespace
