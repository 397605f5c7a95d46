// The window on a desktop, larger than a handheld's screen and resized by the
// user: dialogs keep their own size, centred, and a resize lays the main window
// out again and keeps open dialogs centred.
#include <gtest/gtest.h>

#include "platform/dialog.h"
#include "platform/dialog_controls.h"
#include "tests/common/dialog_script.h"
#include "tests/platform/gui_fixture.h"

namespace {

using namespace platform;

class VentanaEscritorio : public guitest::GuiTest {
 protected:
  VentanaEscritorio() : GuiTest({480, 640, 96}) {}
  // The frame of the dialog the script's action runs on, as the screen shows it.
  Rect FrameOf(int id, uint32_t flags, const Rect& size) {
    RegisterDialogTemplate({id, "Sheet", size, flags, {{ControlKind::kButton, kIdOk, {10, 10, 60, 30}, "OK"}}});
    Rect frame;
    guitest::DialogScript script;
    script.Act(id, [&](Dialog& d) {
      frame = windows_.ScreenRect(d.Frame());
      d.End(kIdOk);
    });
    DialogBox(windows_, id, 0, [](Dialog&, Message&) -> intptr_t { return 0; });
    return frame;
  }
};

// A dialog laid out for the handheld's screen (the full-screen ones: lists,
// file browser, message box) keeps that size on a larger screen, centred over
// it; one without a size of its own still covers the screen.
TEST_F(VentanaEscritorio, DialogsKeepTheirOwnSizeCentredOverTheWindow) {
  const int caption = kDialogCaptionHeight;
  struct Case {
    uint32_t flags;
    Rect size;
    Rect expected;
  };
  const Case cases[] = {
      {kDialogDoneButton | kDialogFullScreen, {0, 0, 240, 294}, Rect{0, 0, 240, 294 + caption}.Offset(120, (640 - 294 - caption) / 2)},
      // Smaller than the handheld's screen: as large as that screen, as it is there.
      {kDialogDoneButton | kDialogFullScreen, {0, 0, 200, 150}, Rect{0, 0, 240, 320}.Offset(120, 160)},
      {kDialogDoneButton, {0, 0, 200, 100}, Rect{0, 0, 200, 100 + caption}.Offset(140, (640 - 100 - caption) / 2)},
      {kDialogDoneButton | kDialogFullScreen, {}, {0, 0, 480, 640}},
  };
  int id = 951;
  for (const Case& c : cases) {
    const Rect frame = FrameOf(id++, c.flags, c.size);
    EXPECT_EQ(frame.left, c.expected.left) << id;
    EXPECT_EQ(frame.top, c.expected.top) << id;
    EXPECT_EQ(frame.Width(), c.expected.Width()) << id;
    EXPECT_EQ(frame.Height(), c.expected.Height()) << id;
  }
  // On the handheld's own screen a full-screen one covers it all.
  WindowSystem handheld({240, 320, 96}, display_);
  RegisterDialogTemplate({960, "Sheet", {0, 0, 200, 150}, kDialogDoneButton | kDialogFullScreen, {}});
  Rect frame;
  guitest::DialogScript script;
  script.Act(960, [&](Dialog& d) {
    frame = handheld.ScreenRect(d.Frame());
    d.End(kIdOk);
  });
  DialogBox(handheld, 960, 0, [](Dialog&, Message&) -> intptr_t { return 0; });
  EXPECT_EQ(frame, (Rect{0, 0, 240, 320}));
}

// The user resizes the window: the screen takes the new size, the main window
// covers it and hears its new size, and a dialog open meanwhile stays centred.
TEST_F(VentanaEscritorio, AResizedScreenMovesTheMainWindowAndKeepsDialogsCentred) {
  const WinHandle main = Make({0, 0, 480, 640});
  windows_.SetMainWindow(main);
  windows_.SetOwnerWindow(main);
  Settle();
  RegisterDialogTemplate({970, "Sheet", {0, 0, 240, 294}, kDialogDoneButton | kDialogFullScreen, {}});
  Rect before, after;
  bool resized = false;
  guitest::DialogScript script;
  script.Act(970, [&](Dialog& d) {
    before = windows_.ScreenRect(d.Frame());
    resized = windows_.ResizeScreen(800, 700);
    after = windows_.ScreenRect(d.Frame());
    EXPECT_FALSE(windows_.ResizeScreen(800, 700));  // the same size changes nothing
    EXPECT_FALSE(windows_.ResizeScreen(0, 700));
    d.End(kIdOk);
  });
  DialogBox(windows_, 970, 0, [](Dialog&, Message&) -> intptr_t { return 0; });
  EXPECT_TRUE(resized);
  EXPECT_EQ(windows_.Screen().width, 800);
  EXPECT_EQ(windows_.Screen().height, 700);
  EXPECT_EQ(windows_.ScreenSurface().width, 800);
  EXPECT_EQ(windows_.WindowRect(main), (Rect{0, 0, 800, 700}));
  EXPECT_EQ(before.Width(), after.Width());
  EXPECT_EQ(before.Height(), after.Height());
  EXPECT_EQ((after.left + after.right) / 2, 400);
  EXPECT_EQ((after.top + after.bottom) / 2, 350);
  // Smaller again: the main window follows.
  EXPECT_TRUE(windows_.ResizeScreen(300, 320));
  EXPECT_EQ(windows_.WindowRect(main), (Rect{0, 0, 300, 320}));
}

}  // namespace
