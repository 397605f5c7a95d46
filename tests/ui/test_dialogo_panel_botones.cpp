// Dialog 163 over the button panel: a tap lifted on a button ends it with that
// button's command, keys choose too, the caller's closing key and Cancel end it
// with none, and the buttons are drawn over the whole client area.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "elements/vector_comandas.h"
#include "platform/dialog.h"
#include "platform/display_headless.h"
#include "platform/window_system.h"
#include "tests/common/dialog_script.h"
#include "tests/ui/dialogos_util.h"
#include "ui/dialogo_panel_botones.h"
#include "ui/panel_botones.h"

namespace {

constexpr uint32_t kTeclaCierre = 193;  // the first application key

class DialogoPanelBotones : public ::testing::Test {
 protected:
  void SetUp() override {
    dlgtest::CargaEntorno();
    auto* uno = new TVectorComandas;
    for (int id : {101, 102, 109, 128}) uno->Anyade_Comando(id, false, nullptr);
    auto* dos = new TVectorComandas;
    for (int id : {201, 202}) dos->Anyade_Comando(id, false, nullptr);
    paginas_.Anyade_Submenu("&tools", uno);
    paginas_.Anyade_Submenu("&more", dos);
  }
  void TearDown() override { dlgtest::Restaura_Botones(); }

  // A tap at a point of the dialog's client area.
  static void Toca(platform::Dialog& d, int x, int y) {
    platform::WindowSystem& w = d.Windows();
    const platform::Point p = w.ClientToScreen(d.Handle(), {x, y});
    w.InjectStylus(platform::InputKind::kStylusDown, p.x, p.y);
    w.InjectStylus(platform::InputKind::kStylusUp, p.x, p.y);
    w.RunUntilIdle();
  }
  static void Tecla(platform::Dialog& d, uint32_t tecla) {
    d.Windows().InjectKey(tecla, true);
    d.Windows().InjectKey(tecla, false);
    d.Windows().RunUntilIdle();
  }

  platform::HeadlessDisplay display_;
  platform::WindowSystem windows_{platform::ScreenModel{240, 320, 96}, display_};
  TVectorComandas paginas_;
};

TEST_F(DialogoPanelBotones, ATapOnAButtonEndsWithItsCommand) {
  guitest::DialogScript guion;
  guion.Act(kDialogoPanelBotones, [](platform::Dialog& d) {
    // The buttons are drawn: the client area is not one colour.
    platform::WindowSystem& w = d.Windows();
    const platform::Rect c = w.ClientRect(d.Handle());
    const platform::Point esquina = w.ClientToScreen(d.Handle(), {c.left + 2, c.bottom - 2});
    const platform::Point boton = w.ClientToScreen(d.Handle(), {60, 44 + 26});
    EXPECT_NE(w.ScreenSurface().At(esquina.x, esquina.y), w.ScreenSurface().At(boton.x, boton.y));
    Toca(d, 180, 44 + 26);  // button 1 (the right column of the first row)
  });
  EXPECT_EQ(Dialogo_Panel_Botones(paginas_, nullptr, 0, 0), 102);
}

TEST_F(DialogoPanelBotones, KeysChooseAndTheClosingKeyOrCancelChooseNothing) {
  const struct {
    std::vector<uint32_t> teclas;
    int comando;
  } casos[] = {
      {{platform::kKeyDown, platform::kKeyDown, platform::kKeyReturn}, 109},                        // 0, then 2
      {{platform::kKeyRight, platform::kKeyDown, platform::kKeyReturn}, 201},                       // the next page's 0
      {{platform::kKeyDown, kTeclaCierre}, -1},                                                     // the closing key
  };
  for (const auto& c : casos) {
    guitest::DialogScript guion;
    guion.Act(kDialogoPanelBotones, [&](platform::Dialog& d) {
      for (uint32_t t : c.teclas) Tecla(d, t);
      if (!d.Ended()) d.Press(platform::kIdCancel);
    });
    EXPECT_EQ(Dialogo_Panel_Botones(paginas_, nullptr, 0, kTeclaCierre), c.comando) << c.teclas.size();
  }
  guitest::DialogScript guion;
  guion.Act(kDialogoPanelBotones, [](platform::Dialog& d) {
    Tecla(d, platform::kKeyDown);
    d.Press(platform::kIdCancel);
  });
  EXPECT_EQ(Dialogo_Panel_Botones(paginas_, nullptr, 0, 0), -1);
}

}  // namespace
