// Pictures of the window system on the headless screen, compared exactly with
// golden PNG files: a window that blits its back buffer, and the menus and
// toolbar in their states with text.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "graphics/dib.h"
#include "graphics/gui_look.h"
#include "graphics/png_codec.h"
#include "graphics/screen_snapshot.h"
#include "platform/display_headless.h"
#include "platform/popup_menu.h"
#include "platform/toolbar.h"
#include "platform/window_system.h"
#include "tests/common/golden.h"
#include "tests/platform/test_pattern.h"

namespace {

using namespace platform;

void Snapshot(WindowSystem& windows, TDibIG& out) { ASSERT_TRUE(ScreenToBitmap(windows.ScreenSurface(), out)); }

TEST(GuiPictures, GoldenBackBufferBlitAndStretch) {
  HeadlessDisplay display;
  WindowSystem windows({240, 320, 96}, display);
  // A window keeps its picture in a back buffer and copies the dirty part in
  // its paint; a second one shows the same buffer at half size.
  OwnedPixels565 back(240, 320);
  guitest::PaintPattern(back.View(), {0, 0}, 240, 320, back.View().Bounds());
  windows.RegisterClass({"buffered", [&](WindowSystem& ws, Message& m) -> intptr_t {
                           if (m.code != kMsgPaint) return WindowSystem::DefaultProc(ws, m);
                           const PaintContext pc = ws.BeginPaint(m.window);
                           if (ws.Id(m.window) == 1) {
                             Blit(pc.screen, pc.origin.x + pc.dirty.left, pc.origin.y + pc.dirty.top, back.View(),
                                  pc.dirty, pc.clip);
                           } else {
                             StretchBlit(pc.screen, ws.ScreenRect(m.window), back.View(), back.View().Bounds(),
                                         pc.clip);
                           }
                           return 0;
                         }});
  const WinHandle main = windows.CreateWindow("buffered", "", kStyleVisible, {0, 0, 240, 320}, 0, 1);
  windows.CreateWindow("buffered", "", kStyleVisible | kStyleChild, {130, 170, 250, 330}, main, 2);
  windows.RunUntilIdle();
  // Repainting a part goes through the same blit.
  const Rect part{0, 0, 40, 40};
  FillRect(windows.ScreenSurface(), part, 0);
  windows.Invalidate(main, &part);
  windows.RunUntilIdle();
  EXPECT_EQ(display.TakePresented(), (Rect{0, 0, 240, 320}));
  EXPECT_EQ(windows.ScreenSurface().At(5, 5), guitest::PatternPixel(5, 5, 240, 320));
  TDibIG picture;
  Snapshot(windows, picture);
  EXPECT_TRUE(golden::MatchesGolden(picture, "graphics/gui_back_buffer"));
  // A screenshot file reads back as the same pixels.
  const std::string path = testenv::ScratchDir() + "screen.png";
  DString error;
  ASSERT_TRUE(SaveScreenPng(path.c_str(), windows.ScreenSurface(), error)) << error.Text();
  TDibIG saved;
  ASSERT_TRUE(LoadPng(path.c_str(), saved, error)) << error.Text();
  for (int y = 0; y < 320; y += 7)
    for (int x = 0; x < 240; x += 5)
      ASSERT_EQ(golden::ScreenPixel(saved, x, y), golden::ScreenPixel(picture, x, y)) << x << "," << y;
}

// Five 16x16 images on a magenta key: square, disc, cross, triangle, diamond.
OwnedPixels565 ImageStrip() {
  const uint16_t key = 0xF81F;
  OwnedPixels565 strip(5 * 16, 16, key);
  const Pixels565 v = strip.View();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const int dx = x - 8, dy = y - 8;
      if (x >= 3 && x < 13 && y >= 3 && y < 13) v.Row(y)[x] = MakeRgb565(0, 0, 200);
      if (dx * dx + dy * dy <= 36) v.Row(y)[16 + x] = MakeRgb565(0, 160, 0);
      if (std::abs(dx + 0) <= 1 || std::abs(dy) <= 1) v.Row(y)[32 + x] = MakeRgb565(200, 0, 0);
      if (y >= 3 && y < 14 && std::abs(dx) <= (y - 3) / 2) v.Row(y)[48 + x] = MakeRgb565(0, 0, 0);
      if (std::abs(dx) + std::abs(dy) <= 6) v.Row(y)[64 + x] = MakeRgb565(200, 120, 0);
    }
  return strip;
}

class GuiLookPictures : public ::testing::TestWithParam<ScreenModel> {};

TEST_P(GuiLookPictures, GoldenPopupMenuAndToolbarStates) {
  InstallGuiLook();
  const ScreenModel screen = GetParam();
  const int s = screen.ShellScale();
  HeadlessDisplay display;
  WindowSystem windows(screen, display);
  std::vector<uintptr_t> commands;
  windows.RegisterClass({"main", [&](WindowSystem& ws, Message& m) -> intptr_t {
                           if (m.code == kMsgCommand) commands.push_back(m.wparam);
                           return WindowSystem::DefaultProc(ws, m);
                         },
                         0, 0xFFFF});
  const WinHandle main = windows.CreateWindow("main", "", kStyleVisible, {0, 0, screen.width, screen.height});
  const WinHandle bar = Toolbar::Create(windows, main, 50, {0, screen.height - 26 * s, screen.width, screen.height});
  Toolbar& tb = *Toolbar::Of(windows, bar);
  const OwnedPixels565 strip = ImageStrip();
  tb.SetImages(strip.View(), 0xF81F);
  auto viewMenu = Menu::Create();
  viewMenu->Append(0, 201, "North up");
  tb.InsertButton(-1, ToolbarButton::Make(101, 0));
  tb.InsertButton(-1, ToolbarButton::Make(102, 1, 0));  // disabled
  tb.InsertButton(-1, ToolbarButton::MakeSeparator());
  tb.InsertButton(-1, ToolbarButton::Make(103, 2, kButtonEnabled | kButtonChecked));
  ToolbarButton drop =
      ToolbarButton::Make(104, 3, kButtonEnabled, kButtonStyleDropDown | kButtonStyleAutoSize, "Map");
  drop.menu = viewMenu;
  tb.InsertButton(-1, drop);
  tb.AddCombo(43690, 50, {"elem1"});
  windows.RunUntilIdle();

  auto menu = Menu::Create();
  menu->Append(0, 11, "Open track...");
  menu->Append(kMenuGrayed, 12, "Save track");
  menu->Append(kMenuChecked, 13, "Show grid");
  menu->AppendSeparator();
  menu->AppendSubmenu(0, viewMenu, "View");
  menu->Append(kMenuChecked | kMenuGrayed, 14, "Follow GPS");
  std::deque<std::function<void()>> script;
  script.push_back([&] {
    // Highlight the first item with a key, as a user moving through the menu.
    windows.InjectKey(kKeyDown, true);
    windows.InjectKey(kKeyDown, false);
  });
  script.push_back([&] {
    TDibIG picture;
    Snapshot(windows, picture);
    EXPECT_TRUE(golden::MatchesGolden(picture, "graphics/gui_menu_toolbar_" + std::to_string(screen.dpi)));
    // A tap on the checked item chooses it.
    const Rect frame = windows.ScreenRect(windows.TopLevelWindows().back());
    const Rect item = LayoutMenu(*menu, screen).items[2].Offset(frame.left, frame.top);
    windows.InjectStylus(InputKind::kStylusDown, item.left + 10 * s, item.top + 4 * s);
    windows.InjectStylus(InputKind::kStylusUp, item.left + 10 * s, item.top + 4 * s);
  });
  display.SetIdleHook([&] {
    ASSERT_FALSE(script.empty());
    auto step = std::move(script.front());
    script.pop_front();
    step();
  });
  EXPECT_EQ(TrackPopupMenu(windows, menu, 0, {20 * s, 30 * s}, main), 13);
  windows.RunUntilIdle();
  EXPECT_EQ(commands, (std::vector<uintptr_t>{PackCommand(13, kCommandClicked)}));
  InstallGuiPainter(nullptr);
}

// A box's text fits its paths to the box's width from their front, so the
// file name shows ("\xE2\x80\xA6/Tracks/D.igc" where it read "/home/D"): each path wider
// than the box keeps as much of its end as fits, from a folder's '/' where one
// fits; a name too wide alone keeps its end; the other words and the line
// breaks stay as they are, with the look's font and the plain look's estimate.
TEST(GuiLookText, PathsWiderThanTheBoxKeepTheirFileName) {
  const std::string ellipsis = "\xE2\x80\xA6";
  const std::string largo = "/home/someone/.local/share/tarvolin/Tracks/2026/December/20261217-1042.igc";
  const std::string nombre_largo = "/data/" + std::string(60, 'n') + ".gpx";
  TGuiLook look;
  PlainGuiPainter plain;
  for (GuiPainter* painter : {static_cast<GuiPainter*>(&look), static_cast<GuiPainter*>(&plain)}) {
    const int height = 13, width = 204;
    struct Caso {
      std::string texto, comienza, termina;  // the path's expected start and end
    };
    for (const Caso& c : {Caso{"Not written: " + largo + "\nFile too large", ellipsis + "/", "/20261217-1042.igc"},
                          Caso{"No room for " + nombre_largo + ".", ellipsis + "n", "nnn.gpx."}}) {
      const std::string fitted = painter->FitPaths(c.texto, height, width);
      const size_t inicio = c.texto.find('/');
      ASSERT_EQ(fitted.substr(0, inicio), c.texto.substr(0, inicio));
      const size_t fin_original = c.texto.find_first_of(" \n", inicio);
      const std::string resto = fin_original == std::string::npos ? "" : c.texto.substr(fin_original);
      ASSERT_GE(fitted.size(), inicio + resto.size());
      EXPECT_EQ(fitted.substr(fitted.size() - resto.size()), resto) << fitted;
      const std::string camino = fitted.substr(inicio, fitted.size() - resto.size() - inicio);
      EXPECT_EQ(camino.rfind(c.comienza, 0), 0u) << camino;
      EXPECT_TRUE(camino.ends_with(c.termina)) << camino;
      EXPECT_LE(painter->TextWidth(camino, height), width) << camino;
    }
    // A path that fits, and words without '/', are left as they are.
    const std::string corto = "Saved in /tmp/D.gpx with a waypoint";
    EXPECT_EQ(painter->FitPaths(corto, height, width), corto);
    const std::string palabra = std::string(80, 'w') + " and more";
    EXPECT_EQ(painter->FitPaths(palabra, height, width), palabra);
  }
}

// Hit-testing a text finds the nearest place between whole characters, with the
// look's font and with the plain look's estimate alike: each character's left
// half goes to the place before it, its right half to the place after it.
TEST(GuiLookText, CaretPlacesAreBetweenWholeCharacters) {
  // Zh, yo, '1', Omega, an emoji, an invalid byte, 'x'.
  const std::string text = "\xD0\x96\xD1\x91" "1\xCE\xA9\xF0\x9F\x98\x80\xFF" "x";
  const std::vector<size_t> places = {0, 2, 4, 5, 7, 11, 12, 13};
  TGuiLook look;
  PlainGuiPainter plain;
  for (GuiPainter* painter : {static_cast<GuiPainter*>(&look), static_cast<GuiPainter*>(&plain)}) {
    const int height = 16;
    EXPECT_EQ(painter->CaretAt(text, height, -5), 0u);
    EXPECT_EQ(painter->CaretAt(text, height, painter->TextWidth(text, height) + 50), text.size());
    for (size_t i = 0; i + 1 < places.size(); ++i) {
      const int left = painter->TextWidth(text.substr(0, places[i]), height);
      const int right = painter->TextWidth(text.substr(0, places[i + 1]), height);
      ASSERT_GT(right - left, 2) << i;
      EXPECT_EQ(painter->CaretAt(text, height, left), places[i]) << i;
      EXPECT_EQ(painter->CaretAt(text, height, left + 1), places[i]) << i;
      EXPECT_EQ(painter->CaretAt(text, height, right - 1), places[i + 1]) << i;
    }
  }
  // The plain look takes each character, not each byte, as half the height wide.
  EXPECT_EQ(plain.TextWidth(text, 16), 7 * 8);
}

INSTANTIATE_TEST_SUITE_P(Screens, GuiLookPictures,
                         ::testing::Values(ScreenModel{240, 320, 96}, ScreenModel{480, 640, 192}),
                         [](const auto& info) { return std::to_string(info.param.dpi) + "dpi"; });

}  // namespace
