// A menu built from a command list, shown in the real window under a private
// Xvfb and clicked with xdotool: the item chosen gives its command back, and
// an item shown under a dynamic id gives its command and text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "app/estado_comandos.h"
#include "app/menus_popup.h"
#include "platform/display_sdl.h"
#include "platform/popup_menu.h"
#include "platform/window_system.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/app/estado_comandos_fakes.h"
#include "tests/app/idioma_comandos.h"
#include "tests/common/test_env.h"
#include "tests/platform/xvfb.h"
#include "tests/services/config_test_util.h"

// Named: the test sources are compiled in unity batches.
namespace test_menus_ventana {

using namespace platform;
constexpr int kWidth = 480, kHeight = 640;
constexpr Point kEsquina{40, 60};  // where the menu opens

class MenuEnVentana : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Servidor().Running()) MISSING_REFERENCE() << "no real-window test: " << Servidor().Why();
    if (!ProgramInPath("xdotool")) MISSING_REFERENCE() << "xdotool is not installed (package xdotool)";
    comandos_prueba::Carga_Idioma();
    // One window for the whole run, kept open to the end: the window library
    // unloads its helper libraries when closed, and the leak checker then
    // cannot see the memory they still hold.
    static SdlDisplay* display = nullptr;
    if (display == nullptr) {
      display = new SdlDisplay;
      std::string error;
      ASSERT_TRUE(display->Open(screen_, "Tarvolin menu test", error)) << error;
    }
    windows_ = std::make_unique<WindowSystem>(screen_, *display);
    windows_->RegisterClass({"plain", [](WindowSystem&, Message&) -> intptr_t { return 0; }});
    owner_ = windows_->CreateWindow("plain", "", kStyleVisible, {0, 0, kWidth, kHeight});
    windows_->RunUntilIdle();
    xid_ = guitest::VisibleWindowNamed("Tarvolin menu test");
    ASSERT_NE(xid_, 0u) << "the window did not appear on the X server";
  }
  void TearDown() override { windows_.reset(); }

  // Shows the menu and clicks item `indice` with xdotool; the id chosen. The
  // click is sent from another thread while the menu's loop runs; sent early,
  // it waits in the window's event queue until the loop reads it.
  int Elige(const MenuRef& menu, size_t indice) {
    const MenuLayout layout = LayoutMenu(*menu, screen_);
    const Rect& r = layout.items.at(indice);
    const int x = kEsquina.x + (r.left + r.right) / 2, y = kEsquina.y + (r.top + r.bottom) / 2;
    std::thread clic([this, x, y] {
      std::string out;
      guitest::RunCapture({"xdotool", "mousemove", "--window", std::to_string(xid_), std::to_string(x),
                           std::to_string(y), "click", "1"},
                          out);
    });
    const int id = TrackPopupMenu(*windows_, menu, kPopupReturnCommand, kEsquina, owner_);
    clic.join();
    return id;
  }

  static guitest::XvfbServer& Servidor() {
    static guitest::XvfbServer server(kWidth, kHeight);
    return server;
  }
  ScreenModel screen_{kWidth, kHeight, 192};
  std::unique_ptr<WindowSystem> windows_;
  WinHandle owner_ = 0;
  unsigned long xid_ = 0;

  configtest::Stores stores_{"menus_ventana"};
  TConfig& config_ = stores_.Start();
  estados_prueba::Visor visor_;
  estados_prueba::Datos datos_;
  TEstadoComandos estados_{visor_, datos_, config_};
  TMenusPopup menus_{config_, Idioma()};
};

TEST_F(MenuEnVentana, AClickedItemGivesItsCommand) {
  visor_.vista_vacia = false;  // zoom enabled
  TVectorComandas lista;
  lista.Anyade_Comando(101, false, "zoom in");
  lista.Anyade_Comando(TComanda::kSeparador, false, "");
  lista.Anyade_Comando(342, false, "first map", "/maps/first.map");
  lista.Anyade_Comando(342, false, "second map", "/maps/second.map");
  const MenuRef menu = menus_.BuildPopupMenu(lista, estados_, true);
  ASSERT_EQ(menu->Count(), 4u);

  EXPECT_EQ(Elige(menu, 0), 101);
  const int id = Elige(menu, 3);
  DString texto;
  EXPECT_EQ(menus_.Comando_De_Id(id, texto), 342);
  EXPECT_STREQ(texto.Text(), "/maps/second.map");
}

}  // namespace test_menus_ventana
