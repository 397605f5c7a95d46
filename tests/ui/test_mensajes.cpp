// The message function and the message dialog: the button sets of the flags
// and their answers, the tap on the body, a message asked for while one is
// open, a callback in place of the dialog, the platform box, and the dialog's
// picture in the headless display (golden) and in a real window under Xvfb.
#include "ui/mensajes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "graphics/dib.h"
#include "graphics/gui_look.h"
#include "graphics/screen_snapshot.h"
#include "platform/clock.h"
#include "platform/dialog_controls.h"
#include "platform/display_headless.h"
#include "platform/display_sdl.h"
#include "tests/common/dialog_script.h"
#include "tests/common/golden.h"
#include "tests/ui/ventana_real.h"
#include "tests/ui/idioma_prueba.h"

namespace {

using namespace platform;

// Two things depend on this text: it wraps to several lines at the dialog's width, so the row test
// finds the buttons lower than under one line, and the flag test names its dialog by a part of it.
constexpr const char* kLongText =
    "The track \"Morning flight over the ridge.trk\" was modified. Do you want to save the changes before "
    "closing it?";

class Mensajes : public ::testing::Test {
 protected:
  // The default is the small 96 dpi screen; the 192 dpi fixture passes its own model. The look is
  // installed here because the row test measures text with CurrentGuiPainter.
  explicit Mensajes(ScreenModel screen = {240, 320, 96}) : windows_(screen, display_) { InstallGuiLook(); }
  // The installed handler outlives a test, so it is removed here. Otherwise a callback set by one
  // test would answer the messages of the next.
  void TearDown() override { Instala_Manejador_Mensajes(nullptr, 0); }

  // The buttons the dialog shows, in their places, with their texts.
  static std::vector<std::string> Shown(Dialog& d) {
    std::vector<std::string> out;
    // The ids are walked in the order the expected lists are written in. A hidden button is
    // skipped, so flags 4 gives two texts and flags 2 an empty list.
    for (int id : {1012, 1013, 1086})
      if (d.Windows().IsVisible(d.Item(id))) out.push_back(d.ItemText(id));
    return out;
  }

  // The display is declared before the window system, which is built on it and has to be destroyed
  // before it.
  HeadlessDisplay display_;
  WindowSystem windows_;
};

TEST_F(Mensajes, TheFlagsChooseTheButtonsAndEachAnswersItsId) {
  struct Case {
    // The raw number passed to the call. Cases such as 33, 35 and 36 are sets 1, 3 and 4 with 32
    // added, and must act like them.
    unsigned flags;
    std::vector<std::string> buttons;
    std::vector<int> answers;  // of the places 1012, 1013, 1086
  } const cases[] = {
      {0, {"&Aceptar"}, {1}},
      {16, {"&Aceptar"}, {1}},  // icon bits change nothing
      {1, {"&Aceptar", "&Cancelar"}, {1, 2}},
      {33, {"&Aceptar", "&Cancelar"}, {1, 2}},
      {3, {"&Si", "&No", "&Cancelar"}, {6, 7, 2}},
      {35, {"&Si", "&No", "&Cancelar"}, {6, 7, 2}},
      {4, {"&Si", "&No"}, {6, 7}},
      {36, {"&Si", "&No"}, {6, 7}},
      {68, {"&Si", "&No"}, {6, 7}},
      {2, {}, {}},  // no button set of its own: only the done button answers
  };
  // answers[i] is what pressing places[i] must return. With flags 3, i = 2 presses 1086 and
  // expects 2; with flags 1, i = 1 presses 1013 and expects 2.
  const int places[] = {1012, 1013, 1086};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    // One press ends the dialog, so each button needs a dialog and a script of its own. The case
    // with no answers skips this loop and is tested by the two calls after it.
    for (size_t i = 0; i < c.answers.size(); ++i) {
      guitest::DialogScript script;
      // The action is queued before the call, since Muestra_Mensaje returns only when the dialog
      // has been answered.
      script.Act(167, [&](Dialog& d) {
        EXPECT_EQ(Shown(d), c.buttons);
        EXPECT_EQ(d.Caption(), "Tarvolin");
        d.Press(places[i]);
      }, "Do you want to save");
      EXPECT_EQ(Muestra_Mensaje(ManejadorMensajes(), kLongText, "Tarvolin", c.flags), c.answers[i]);
    }
    // The done button is OK and Escape is Cancel, whatever the buttons.
    guitest::DialogScript script;
    // Two actions for the two MessageDialog calls below: the first dialog gets OK, the second
    // Escape. Flags 4 shows no Cancel button, yet Escape still answers kIdCancel.
    script.Press(167, "", kIdOk).Act(167, [&](Dialog& d) {
      windows_.InjectKey(kKeyEscape, true);
      // An injected key waits in the queue, so it has to be handled before Ended() can tell
      // anything.
      windows_.RunUntilIdle();
      EXPECT_TRUE(d.Ended());
    });
    EXPECT_EQ(MessageDialog("text", "", c.flags), kIdOk);
    EXPECT_EQ(MessageDialog("text", "", c.flags), kIdCancel);
  }
}

TEST_F(Mensajes, TheRowsFollowTheTextAndATapOnThePlainMessageClosesIt) {
  struct Case {
    unsigned flags;
    int answer;
  } const cases[] = {{0, kIdCancel}, {4, -1}};  // -1: the tap changes nothing
  for (const Case& c : cases) {
    guitest::DialogScript script;
    script.Act(167, [&](Dialog& d) {
      const Rect yes = windows_.WindowRect(d.Item(1012));
      if (c.flags == 4) {
        // A short text puts the row just below it; the second button beside the first.
        const int line = CurrentGuiPainter().TextHeight("Short", kDialogFontHeight, 200, kTextWordBreak);
        EXPECT_EQ(yes.top, line + 25) << "one line of text";
        EXPECT_EQ(windows_.WindowRect(d.Item(1013)).top, yes.top);
      }
      const Rect body = windows_.ScreenRect(d.Handle());
      // Stylus events go to the window system and not to the dialog, hence screen coordinates. The
      // point lies 10 pixels above the bottom edge of the body, off the buttons.
      windows_.InjectStylus(InputKind::kStylusDown, body.left + 100, body.bottom - 10);
      windows_.InjectStylus(InputKind::kStylusUp, body.left + 100, body.bottom - 10);
      windows_.RunUntilIdle();
      EXPECT_EQ(d.Ended(), c.answer > 0);
      // With Yes and No the tap leaves the dialog open, and MessageDialog would not return without
      // this press. It is also why the expected answer becomes kIdNo when the case holds -1.
      if (!d.Ended()) d.Press(1013);
    });
    EXPECT_EQ(MessageDialog("Short", "", c.flags), c.answer > 0 ? c.answer : kIdNo);
  }
  // A long question: Cancel goes to a second row below Yes and No.
  guitest::DialogScript script;
  script.Act(167, [&](Dialog& d) {
    const Rect yes = windows_.WindowRect(d.Item(1012)), cancel = windows_.WindowRect(d.Item(1086));
    // The long text takes more than one line, so its first row must start lower than the place
    // checked above for "Short".
    EXPECT_GT(yes.top, CurrentGuiPainter().TextHeight("Short", kDialogFontHeight, 200, kTextWordBreak) + 25);
    EXPECT_EQ(cancel.top, yes.bottom + 10);
    d.Press(1086);
  });
  EXPECT_EQ(MessageDialog(kLongText, "", 35), kIdCancel);
}

TEST_F(Mensajes, AMessageAskedForWhileOneIsOpenGetsTheAnswerThatChangesNothing) {
  guitest::DialogScript script;
  // Answers are collected in the order of the flags asked for, so the expected list below can be
  // read index by index against them.
  std::vector<int> nested;
  script.Act(167, [&](Dialog& d) {
    // From a timer or a nested loop while the first is shown: nothing more opens.
    for (unsigned flags : {0u, 1u, 3u, 4u, 33u, 35u, 36u, 16u})
      nested.push_back(Muestra_Mensaje(ManejadorMensajes(), "Another", "", flags));
    d.Press(1012);
  });
  EXPECT_EQ(Muestra_Mensaje(ManejadorMensajes(), "First", "", 4), kIdYes);
  // A set with Cancel answers 2, Yes and No alone answer 7, and OK alone answers 1. For example
  // flags 3 gives 2, flags 36 gives 7 and flags 16 gives 1.
  EXPECT_EQ(nested, (std::vector<int>{1, 2, 2, 7, 2, 2, 7, 1}));
  // One dialog in all: the eight nested calls returned at once without opening anything.
  EXPECT_EQ(script.Seen().size(), 1u);
  // Once it closed, the next one shows again.
  script.Press(167, "Third", 1013);
  EXPECT_EQ(Muestra_Mensaje(ManejadorMensajes(), "Third", "", 4), kIdNo);
}

TEST_F(Mensajes, AnInstalledCallbackAnswersInsteadOfTheDialog) {
  // Static, because the callback is a lambda that captures nothing and could not reach an ordinary
  // local.
  static std::string seen;
  // The second argument, 77, comes back as the callback's first one. The texts and the flags are
  // passed on unchanged, and the 6 it returns becomes the answer of Muestra_Mensaje.
  Instala_Manejador_Mensajes(
      [](uint32_t valor, const DString& texto, const DString& titulo, unsigned flags) {
        seen = std::to_string(valor) + "|" + texto.Text() + "|" + titulo.Text() + "|" + std::to_string(flags);
        return 6;
      },
      77);
  guitest::DialogScript script;  // no dialog may show
  EXPECT_EQ(Muestra_Mensaje(ManejadorMensajes(), "Save?", "Caption", 35), 6);
  EXPECT_EQ(seen, "77|Save?|Caption|35");
  // Removing the handler brings the dialog back: the same question with the same flags is now
  // answered by a press on 1013.
  Instala_Manejador_Mensajes(nullptr, 0);
  script.Press(167, "Save?", 1013);
  EXPECT_EQ(Muestra_Mensaje(ManejadorMensajes(), "Save?", "Caption", 35), kIdNo);
}

TEST_F(Mensajes, Flag0x100UsesThePlatformBox) {
  guitest::DialogScript script;
  // The platform box gives its buttons the answer ids themselves, so they are looked up as kIdYes
  // and kIdNo instead of 1012 and 1013. The 36 beside 0x100 still chooses Yes and No.
  script.Act(kMessageBoxId, [&](Dialog& d) {
    EXPECT_NE(d.Item(kIdYes), 0u);
    EXPECT_NE(d.Item(kIdNo), 0u);
    d.Press(kIdNo);
  }, "Platform");
  EXPECT_EQ(MessageDialog("Platform", "Caption", 0x100 | 36), kIdNo);
}

// A plain TEST, since the fixture would create a window system. The answers follow the same rule
// as for a message asked for while another is open.
TEST(MensajesSinVentanas, WithoutAWindowSystemTheAnswerChangesNothing) {
  ASSERT_EQ(WindowSystem::Current(), nullptr);
  EXPECT_EQ(Muestra_Mensaje(ManejadorMensajes(), "Save?", "", 35), kIdCancel);
  EXPECT_EQ(MessageDialog("Save?", "", 4), kIdNo);
  EXPECT_EQ(MessageDialog("Done", "", 0), kIdOk);
}

// The dialog's picture at a screen's resolution, taken in the scripted action
// (and its screen pixels, when asked).
void Picture(WindowSystem& windows, TDibIG& out, unsigned flags, const char* text,
             std::vector<uint16_t>* pixels = nullptr) {
  guitest::DialogScript script;
  script.Act(167, [&](Dialog& d) {
    // Pending paint work is done first, or the surface could be read before the dialog is drawn on
    // it.
    windows.RunUntilIdle();
    ASSERT_TRUE(ScreenToBitmap(windows.ScreenSurface(), out));
    const Pixels565 screen = windows.ScreenSurface();
    // Each row is appended by its visible width, so pixel (x, y) ends up at y * width + x whatever
    // the surface's row stride. With no vector given the loop does not run.
    for (int y = 0; pixels != nullptr && y < screen.height; ++y)
      pixels->insert(pixels->end(), screen.Row(y), screen.Row(y) + screen.width);
    d.Press(1012);
  });
  MessageDialog(text, "Tarvolin", flags);
}

TEST_F(Mensajes, GoldenDialog167At96Dpi) {
  uitest::IdiomaCargado english;
  TDibIG picture;
  Picture(windows_, picture, 35, kLongText);
  EXPECT_TRUE(golden::MatchesGolden(picture, "ui/mensaje_167_96"));
}

class Mensajes192 : public Mensajes {
 protected:
  // Twice the pixels at twice the resolution, so the dialog has the same logical room as in the 96
  // dpi picture but is compared with a golden of its own.
  Mensajes192() : Mensajes({480, 640, 192}) {}
};

TEST_F(Mensajes192, GoldenDialog167At192Dpi) {
  uitest::IdiomaCargado english;
  TDibIG picture;
  Picture(windows_, picture, 35, kLongText);
  EXPECT_TRUE(golden::MatchesGolden(picture, "ui/mensaje_167_192"));
}

// ---- the real window ----

constexpr int kWidth = 480, kHeight = 640;

class RealWindowDialogs : public ::testing::Test {
 protected:
  // Done in SetUp because the ASSERT macros return from the function and cannot be used in a
  // constructor.
  void SetUp() override {
    if (!uitest::ServidorX().Running()) MISSING_REFERENCE() << "no real-window test: " << uitest::ServidorX().Why();
    for (const char* tool : {"xdotool", "import"})
      if (!ProgramInPath(tool)) MISSING_REFERENCE() << tool << " is not installed (packages xdotool, imagemagick)";
    InstallGuiLook();
    std::string error;
    SdlDisplay* display = uitest::PantallaReal(error);
    ASSERT_NE(display, nullptr) << error;
    windows_ = std::make_unique<WindowSystem>(screen_, *display);
  }
  unsigned long XWindow() { return uitest::VentanaX(); }
  // The headless reference below is built with this same model; otherwise the two pictures could
  // not be compared pixel by pixel.
  ScreenModel screen_ = uitest::kPantallaReal;
  std::unique_ptr<WindowSystem> windows_;
};

TEST_F(RealWindowDialogs, TheXServerShowsDialog167AsTheHeadlessScreenDoes) {
  // The headless screen of the same dialog.
  std::vector<uint16_t> expected;
  {
    // The block closes the headless window system before the dialog opens again on the real
    // window. MessageDialog is not told which one to use.
    HeadlessDisplay headless;
    WindowSystem windows(screen_, headless);
    TDibIG picture;
    Picture(windows, picture, 35, kLongText, &expected);
  }
  guitest::DialogScript script;
  script.Act(167, [&](Dialog& d) {
    const unsigned long xid = XWindow();
    ASSERT_NE(xid, 0u) << "the window did not appear on the X server";
    // Painted again once the window is surely mapped.
    windows_->Invalidate(d.Frame());
    // The controls are windows of their own, so they are invalidated one by one besides the frame.
    for (WinHandle c : windows_->Children(d.Handle())) windows_->Invalidate(c);
    windows_->RunUntilIdle();
    std::vector<uint16_t> shown;
    ASSERT_TRUE(guitest::WindowPixels565(xid, kWidth, kHeight, testenv::ScratchDir() + "dialog.rgb", shown));
    int wrong = 0;
    // A difference is counted for the final check, but just the first five are reported. Twelve
    // wrong pixels give five messages and wrong == 12.
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (shown[size_t(y) * kWidth + x] != expected[size_t(y) * kWidth + x] && wrong++ < 5)
          ADD_FAILURE() << "pixel " << x << "," << y << " differs from the headless picture";
    EXPECT_EQ(wrong, 0);
    d.Press(1012);
  });
  EXPECT_EQ(MessageDialog(kLongText, "Tarvolin", 35), kIdYes);
}

TEST_F(RealWindowDialogs, TypingAndClickingWithXdotoolReachTheDialog) {
  const DialogTemplate input{125,
                             "Value",
                             {0, 0, 240, 294},
                             kDialogDoneButton | kDialogFullScreen,
                             {{ControlKind::kStatic, 1039, {8, 8, 232, 28}, "Interval (s):"},
                              {ControlKind::kEdit, 1038, {8, 32, 232, 56}, "", 0, 100},
                              {ControlKind::kButton, kIdOk, {20, 80, 110, 104}, "OK"},
                              {ControlKind::kButton, kIdCancel, {130, 80, 220, 104}, "Cancel"}}};
  std::string typed;
  bool watchdogFired = false;
  guitest::DialogScript script;
  // Held outside the action: the clicks are handled by the dialog's loop after the action has
  // returned, and the watchdog has to be still alive then.
  std::unique_ptr<uitest::Watchdog> watchdog;
  script.Act(
      125,
      [&](Dialog& d) {
        const unsigned long xid = XWindow();
        ASSERT_NE(xid, 0u) << "the window did not appear on the X server";
        watchdog = std::make_unique<uitest::Watchdog>(*windows_, d.Frame());
        // These rectangles are passed to xdotool as positions inside the X window, so screen
        // pixels and window pixels must match one to one. Each tap lands 10 pixels inside its
        // control.
        const Rect edit = windows_->ScreenRect(d.Item(1038)), ok = windows_->ScreenRect(d.Item(kIdOk));
        std::string out;
        // Tap the edit, type, then tap OK; the dialog's own loop receives it all.
        const std::string window = std::to_string(xid);
        ASSERT_TRUE(guitest::RunCapture({"xdotool", "mousemove", "--window", window, std::to_string(edit.left + 10),
                                         std::to_string(edit.top + 10), "click", "1"},
                                        out));
        ASSERT_TRUE(guitest::RunCapture({"xdotool", "type", "--delay", "20", "10"}, out));
        ASSERT_TRUE(guitest::RunCapture({"xdotool", "mousemove", "--window", window, std::to_string(ok.left + 10),
                                         std::to_string(ok.top + 10), "click", "1"},
                                        out));
      },
      "Interval", true);
  const int answer = DialogBox(*windows_, input, 0, [&](Dialog& d, Message& m) -> intptr_t {
    // The text is read while the dialog still exists, at the moment OK arrives. Returning 0 leaves
    // the command to the usual handling, which ends the dialog with kIdOk.
    if (m.code == kMsgCommand && CommandId(m) == kIdOk) typed = d.ItemText(1038);
    return 0;
  });
  // The pointer is still null if the action stopped at its first check. Fired() has to be read
  // before the watchdog is destroyed.
  if (watchdog) watchdogFired = watchdog->Fired();
  watchdog.reset();
  EXPECT_FALSE(watchdogFired) << "the clicks did not reach the dialog within 10 s";
  EXPECT_EQ(answer, kIdOk);
  EXPECT_EQ(typed, "10");
}

}  // namespace
