// The dialog engine on the headless screen: templates, the modal run with its
// owner, keys, taps, focus order, the plain controls, message boxes, modeless
// dialogs and the test script itself.
#include "platform/dialog.h"

#include <gtest/gtest-spi.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/codepage.h"
#include "platform/dialog_controls.h"
#include "tests/common/dialog_script.h"
#include "tests/platform/gui_fixture.h"

namespace {

using namespace platform;

// A small input dialog: a label, a 10-character edit, a check box, two radio
// groups, a disabled edit, a hidden button and OK/Cancel.
const DialogTemplate kInput{
    901,
    "Input",
    {0, 0, 200, 150},
    kDialogDoneButton,
    {{ControlKind::kStatic, 1039, {8, 8, 192, 24}, "Value:"},
     {ControlKind::kEdit, 1038, {8, 28, 192, 48}, "", 0, 10},
     {ControlKind::kCheck, 1066, {8, 52, 100, 68}, "&Limit"},
     {ControlKind::kRadio, 1116, {8, 72, 60, 88}, "A", kGroupStart},
     {ControlKind::kRadio, 1117, {64, 72, 120, 88}, "B"},
     {ControlKind::kRadio, 1142, {124, 72, 190, 88}, "C", kGroupStart},
     {ControlKind::kEdit, 1070, {8, 92, 60, 110}, "", kControlDisabled},
     {ControlKind::kButton, 1194, {64, 92, 120, 110}, "Hidden", kControlHidden},
     {ControlKind::kButton, kIdOk, {20, 120, 90, 144}, "OK"},
     {ControlKind::kButton, kIdCancel, {110, 120, 180, 144}, "Cancel"}}};

class DialogTest : public guitest::GuiTest {
 protected:
  DialogTest() { RegisterDialogTemplate(kInput); }
  // The centre of a control on the screen.
  Point Centre(const Dialog& d, int id) {
    const Rect r = windows_.ScreenRect(d.Item(id));
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void Tap(Point p) {
    windows_.InjectStylus(InputKind::kStylusDown, p.x, p.y);
    windows_.InjectStylus(InputKind::kStylusUp, p.x, p.y);
    windows_.RunUntilIdle();
  }
  void Key(uint32_t key) {
    windows_.InjectKey(key, true);
    windows_.InjectKey(key, false);
    windows_.RunUntilIdle();
  }
  // Types the characters of a UTF-8 text, one code point a character as the display sends them.
  void Type(const std::string& text) {
    for (const char *p = text.data(), *end = p + text.size(); p < end;) windows_.InjectChar(DecodeUtf8(p, end));
    windows_.RunUntilIdle();
  }
};

TEST_F(DialogTest, AModalDialogDisablesItsOwnerAndGivesTheButtonPressed) {
  const WinHandle main = Make({0, 0, 240, 320});
  windows_.SetOwnerWindow(main);
  Settle();
  std::vector<int> commands;
  std::string typed;
  bool ownerWasDisabled = false;
  WinHandle ownerDuring = 0;
  guitest::DialogScript script;
  script.Act(901, [&](Dialog& d) {
    ownerWasDisabled = !windows_.IsEnabled(main);
    ownerDuring = windows_.OwnerWindow();
    EXPECT_EQ(d.Caption(), "Input");
    EXPECT_EQ(d.ItemText(1038), "start");
    // Taps reach the edit and the buttons; characters typed reach the edit.
    Tap(Centre(d, 1038));
    EXPECT_EQ(d.FocusedId(), 1038);
    Key(kKeyBack);
    Type("d 12345678");  // past the limit of 10
    EXPECT_EQ(d.ItemText(1038), "stard 1234");
    // The caret moves: typing and deleting happen where it is.
    for (uint32_t k : {kKeyLeft, kKeyLeft, kKeyLeft, kKeyLeft, kKeyLeft, kKeyBack, kKeyDelete}) Key(k);
    EXPECT_EQ(d.ItemText(1038), "star1234");
    Type("tdx");  // at the limit nothing more goes in
    EXPECT_EQ(d.ItemText(1038), "startd1234");
    Tap(Centre(d, kIdOk));
  });
  const int answer = DialogBox(windows_, 901, 0, [&](Dialog& d, Message& m) -> intptr_t {
    if (m.code == kMsgInitDialog) d.SetItemText(1038, "start");
    if (m.code == kMsgCommand) {
      commands.push_back(CommandId(m) | (CommandCode(m) << 16));
      if (CommandId(m) == kIdOk) typed = d.ItemText(1038);
    }
    return 0;
  });
  EXPECT_EQ(answer, kIdOk);
  EXPECT_TRUE(ownerWasDisabled);
  EXPECT_NE(ownerDuring, main);
  EXPECT_TRUE(windows_.IsEnabled(main));
  EXPECT_EQ(windows_.OwnerWindow(), main);
  EXPECT_EQ(typed, "startd1234");
  EXPECT_EQ(windows_.TopLevelWindows(), std::vector<WinHandle>{main});
  // Every change of the edit was told, then the click of OK.
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.back(), kIdOk);
  const int changes = static_cast<int>(std::count(commands.begin(), commands.end(), 1038 | (kCommandEditChange << 16)));
  // Set at start, Back, the six characters that fit, Back, Delete, two characters.
  EXPECT_EQ(changes, 1 + 1 + 6 + 1 + 1 + 2);
}

TEST_F(DialogTest, EnterIsOkEscapeIsCancelAndTheDoneButtonIsOk) {
  struct Case {
    std::function<void(Dialog&)> act;
    int answer;
  } const cases[] = {
      {[this](Dialog&) { Key(kKeyReturn); }, kIdOk},
      {[this](Dialog&) { Key(kKeyEscape); }, kIdCancel},
      {[this](Dialog& d) {
         const Rect f = windows_.ScreenRect(d.Frame());
         Tap({f.right - 10, f.top + 10});
       },
       kIdOk},
      {[this](Dialog& d) {
         windows_.Post(d.Frame(), kMsgClose);
         windows_.RunUntilIdle();
       },
       kIdCancel},
  };
  for (const Case& c : cases) {
    guitest::DialogScript script;
    script.Act(901, c.act);
    EXPECT_EQ(DialogBox(windows_, 901, 0, nullptr), c.answer);
  }
  // Without the done button a tap there is no OK.
  guitest::DialogScript script;
  script.Act(901, [this](Dialog& d) {
    d.ShowDoneButton(false);
    const Rect f = windows_.ScreenRect(d.Frame());
    Tap({f.right - 10, f.top + 10});
    EXPECT_FALSE(d.Ended());
    d.ShowDoneButton(true);
    Tap({f.right - 10, f.top + 10});
  });
  EXPECT_EQ(DialogBox(windows_, 901, 0, nullptr), kIdOk);
}

TEST_F(DialogTest, EnterPressesThePushButtonThatHasTheFocusElseOk) {
  // Where the focus is when Enter goes down, and the answer.
  struct Case {
    int focus;
    int answer;
  } const cases[] = {
      {kIdCancel, kIdCancel},  // a person who tabbed to Cancel
      {1194, 51},              // any push button: its own click (its procedure ends with 51)
      {1038, kIdOk},           // an edit
      {1066, kIdOk},           // a check box is no push button: OK, and it stays as it was
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus);
    guitest::DialogScript script;
    bool checked = false;
    script.Act(901, [&](Dialog& d) {
      d.ShowItem(1194, true);
      d.FocusItem(c.focus);
      Key(kKeyReturn);
      checked = d.IsChecked(1066);
    });
    const int answer = DialogBox(windows_, 901, 0, [](Dialog& d, Message& m) -> intptr_t {
      if (m.code == kMsgCommand && CommandId(m) == 1194) d.End(51);
      return 0;
    });
    EXPECT_EQ(answer, c.answer);
    EXPECT_FALSE(checked);
  }
  // A question: the person tabs from Yes to No and presses Enter.
  for (unsigned flags : {3u, 4u}) {
    guitest::DialogScript script;
    script.Act(kMessageBoxId, [&](Dialog&) {
      Key(kKeyTab);
      Key(kKeyReturn);
    });
    EXPECT_EQ(MessageBox(windows_, 0, "Delete every waypoint?", "Title", flags), kIdNo) << flags;
  }
}

TEST_F(DialogTest, TabMovesTheFocusThroughTheControlsThatTakeIt) {
  guitest::DialogScript script;
  std::vector<int> order;
  script.Act(901, [&](Dialog& d) {
    order.push_back(d.FocusedId());  // the first that takes the focus
    for (int i = 0; i < 7; ++i) {
      Key(kKeyTab);
      order.push_back(d.FocusedId());
    }
    d.End(kIdCancel);
  });
  DialogBox(windows_, 901, 0, nullptr);
  // Labels, the disabled edit and the hidden button are passed over; it wraps round.
  EXPECT_EQ(order, (std::vector<int>{1038, 1066, 1116, 1117, 1142, kIdOk, kIdCancel, 1038}));
}

// Shift+Tab goes the other way, wrapping round from the first; Tab after
// Shift is let go goes forward again.
TEST_F(DialogTest, ShiftTabMovesTheFocusBackwards) {
  guitest::DialogScript script;
  std::vector<int> order;
  script.Act(901, [&](Dialog& d) {
    order.push_back(d.FocusedId());
    windows_.InjectKey(kKeyShift, true);
    for (int i = 0; i < 3; ++i) {
      Key(kKeyTab);
      order.push_back(d.FocusedId());
    }
    windows_.InjectKey(kKeyShift, false);
    Key(kKeyTab);
    order.push_back(d.FocusedId());
    d.End(kIdCancel);
  });
  DialogBox(windows_, 901, 0, nullptr);
  EXPECT_EQ(order, (std::vector<int>{1038, kIdCancel, kIdOk, 1142, kIdOk}));
}

TEST_F(DialogTest, CheckBoxesToggleAndRadioButtonsKeepOnePerGroup) {
  guitest::DialogScript script;
  script.Act(901, [&](Dialog& d) {
    Tap(Centre(d, 1066));
    EXPECT_TRUE(d.IsChecked(1066));
    Key(kKeySpace);  // the focus is on the check box now
    EXPECT_FALSE(d.IsChecked(1066));
    d.Press(1142);
    Tap(Centre(d, 1116));
    EXPECT_TRUE(d.IsChecked(1116));
    EXPECT_TRUE(d.IsChecked(1142));  // another group
    Tap(Centre(d, 1117));
    EXPECT_FALSE(d.IsChecked(1116));
    EXPECT_TRUE(d.IsChecked(1117));
    EXPECT_TRUE(d.IsChecked(1142));
    // A tap that leaves the button before the lift is no click.
    const Point p = Centre(d, 1066);
    windows_.InjectStylus(InputKind::kStylusDown, p.x, p.y);
    windows_.InjectStylus(InputKind::kStylusMove, p.x + 150, p.y);
    windows_.InjectStylus(InputKind::kStylusUp, p.x + 150, p.y);
    windows_.RunUntilIdle();
    EXPECT_FALSE(d.IsChecked(1066));
    d.Press(kIdOk);
  });
  EXPECT_EQ(DialogBox(windows_, 901, 0, nullptr), kIdOk);
}

TEST_F(DialogTest, AProcedureThatHandlesOkKeepsTheDialogOpen) {
  guitest::DialogScript script;
  int refused = 0;
  script.Act(901, [&](Dialog& d) {
    d.Press(kIdOk);
    EXPECT_FALSE(d.Ended());
    d.SetItemText(1038, "5");
    d.Press(kIdOk);
  });
  const int answer = DialogBox(windows_, 901, 0, [&](Dialog& d, Message& m) -> intptr_t {
    if (m.code != kMsgCommand || CommandId(m) != kIdOk) return 0;
    if (d.ItemText(1038).empty()) return ++refused;
    d.End(42);
    return 1;
  });
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(refused, 1);
}

TEST_F(DialogTest, OwnerDrawnButtonsAreDrawnByTheDialog) {
  const DialogTemplate t{902, "Arrows", {0, 0, 100, 60}, 0, {{ControlKind::kOwnerDraw, 1012, {10, 10, 40, 40}, ""}}};
  guitest::DialogScript script;
  std::vector<bool> states;
  script.Act(902, [&](Dialog& d) {
    const Point p = Centre(d, 1012);
    windows_.InjectStylus(InputKind::kStylusDown, p.x, p.y);
    windows_.RunUntilIdle();
    EXPECT_EQ(windows_.ScreenSurface().At(p.x, p.y), MakeRgb565(255, 0, 0));
    windows_.InjectStylus(InputKind::kStylusUp, p.x, p.y);
    windows_.RunUntilIdle();
    EXPECT_EQ(windows_.ScreenSurface().At(p.x, p.y), MakeRgb565(0, 0, 255));
  });
  const int answer = DialogBox(windows_, t, 0, [&](Dialog& d, Message& m) -> intptr_t {
    if (m.code == kMsgDrawItem) {
      const auto* item = reinterpret_cast<const DrawItem*>(m.lparam);
      states.push_back(item->selected);
      item->pc->Fill(item->rect, item->selected ? MakeRgb565(255, 0, 0) : MakeRgb565(0, 0, 255));
      return 1;
    }
    if (m.code == kMsgCommand && CommandId(m) == 1012) d.End(7);
    return 0;
  });
  EXPECT_EQ(answer, 7);
  EXPECT_EQ(states, (std::vector<bool>{false, true, false}));
}

TEST_F(DialogTest, AProgressBarFillsItsShareOfTheRange) {
  const DialogTemplate t{903, "Busy", {0, 0, 120, 40}, 0, {{ControlKind::kProgress, 1001, {10, 10, 110, 30}, ""}}};
  const WinHandle h = CreateDialog(windows_, t, 0, nullptr);
  ASSERT_NE(h, 0u);
  Dialog* d = DialogOf(windows_, h);
  ProgressBar* bar = d->Control<ProgressBar>(1001);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(d->Control<EditControl>(1001), nullptr);
  EXPECT_EQ(bar->High(), 10000);
  bar->SetPos(2500);
  bar->SetPos(20000);  // held in the range
  EXPECT_EQ(bar->Pos(), 10000);
  bar->SetPos(2500);
  windows_.RunUntilIdle();
  const Rect r = windows_.ScreenRect(d->Item(1001));
  const int inner = r.Width() - 4;  // two pixels of margin each side
  const int filledEnd = r.left + 2 + inner / 4;
  EXPECT_EQ(windows_.ScreenSurface().At(filledEnd - 1, r.top + 10), kLookHighlight);
  EXPECT_EQ(windows_.ScreenSurface().At(filledEnd, r.top + 10), kLookLight);
  // A modeless dialog goes once it ended and the loop ran.
  d->End(0);
  EXPECT_TRUE(windows_.IsWindow(h));
  windows_.RunUntilIdle();
  EXPECT_FALSE(windows_.IsWindow(h));
}

TEST_F(DialogTest, MessageBoxesShowTheButtonsOfTheirFlags) {
  struct Case {
    unsigned flags;
    std::vector<int> buttons;
    uint32_t key;
    int keyAnswer;
  } const cases[] = {
      {0, {kIdOk}, kKeyEscape, kIdOk},
      {0x30 | 1, {kIdOk, kIdCancel}, kKeyEscape, kIdCancel},
      {3, {kIdYes, kIdNo, kIdCancel}, kKeyReturn, kIdYes},
      {4, {kIdYes, kIdNo}, kKeyEscape, kIdNo},
      {5, {kIdRetry, kIdCancel}, kKeyEscape, kIdCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    for (int pressed : c.buttons) {
      guitest::DialogScript script;
      script.Act(kMessageBoxId, [&](Dialog& d) {
        std::vector<int> shown;
        for (int id = 1; id <= 7; ++id)
          if (d.Item(id) != 0) shown.push_back(id);
        std::vector<int> wanted = c.buttons;
        std::sort(wanted.begin(), wanted.end());
        EXPECT_EQ(shown, wanted);
        EXPECT_EQ(d.Describe().substr(0, 17), "Title\nSome text t");
        d.Press(pressed);
      });
      EXPECT_EQ(MessageBox(windows_, 0, "Some text to show", "Title", c.flags), pressed);
    }
    guitest::DialogScript script;
    script.Act(kMessageBoxId, [&](Dialog&) { Key(c.key); });
    EXPECT_EQ(MessageBox(windows_, 0, "Some text", "Title", c.flags), c.keyAnswer);
  }
}

// A text taller than the screen: the box stays on the screen and its text
// scrolls under the stylus to its last line and back, never past either end;
// the mouse wheel turns it too, three lines a step.
TEST_F(DialogTest, AMessageTallerThanTheScreenScrollsItsText) {
  std::string text;
  for (int i = 0; i < 120; ++i) text += "line" + std::to_string(i) + " of a long report ";
  guitest::DialogScript script;
  script.Act(kMessageBoxId, [&](Dialog& d) {
    const Rect frame = windows_.ScreenRect(d.Frame());
    EXPECT_GE(frame.top, 0);
    EXPECT_LE(frame.bottom, windows_.Screen().height);
    auto* body = d.Control<StaticControl>(kMessageBoxTextId);
    ASSERT_NE(body, nullptr);
    const int most = body->MaxScroll();
    ASSERT_GT(most, windows_.Screen().height);
    const Rect r = windows_.ScreenRect(d.Item(kMessageBoxTextId));
    const int x = (r.left + r.right) / 2;
    auto drag = [&](int from, int to) {
      windows_.InjectStylus(InputKind::kStylusDown, x, from);
      for (int y = from; to > from ? y < to : y > to; y += to > from ? 5 : -5) windows_.InjectStylus(InputKind::kStylusMove, x, y);
      windows_.InjectStylus(InputKind::kStylusMove, x, to);
      windows_.InjectStylus(InputKind::kStylusUp, x, to);
      windows_.RunUntilIdle();
    };
    drag(r.bottom - 2, r.top + 2);
    EXPECT_EQ(body->scroll, r.Height() - 4);
    for (int i = 0; i < 40; ++i) drag(r.bottom - 2, r.top + 2);
    EXPECT_EQ(body->scroll, most);
    drag(r.top + 2, r.top + 12);
    EXPECT_EQ(body->scroll, most - 10);
    for (int i = 0; i < 40; ++i) drag(r.top + 2, r.bottom - 2);
    EXPECT_EQ(body->scroll, 0);
    const int y = (r.top + r.bottom) / 2;
    windows_.InjectWheel(x, y, -1);
    windows_.RunUntilIdle();
    const int paso = body->scroll;
    EXPECT_GT(paso, 0) << "the wheel turned toward the user scrolls down";
    windows_.InjectWheel(x, y, -2);
    windows_.RunUntilIdle();
    EXPECT_EQ(body->scroll, 3 * paso);
    windows_.InjectWheel(x, y, 1);
    windows_.RunUntilIdle();
    EXPECT_EQ(body->scroll, 2 * paso);
    windows_.InjectWheel(x, y, -1000);
    windows_.RunUntilIdle();
    EXPECT_EQ(body->scroll, most);
    windows_.InjectWheel(x, y, 1000);
    windows_.RunUntilIdle();
    EXPECT_EQ(body->scroll, 0);
    d.Press(kIdOk);
  });
  EXPECT_EQ(MessageBox(windows_, 0, text, "Report", 0), kIdOk);
  // A short text does not scroll.
  script.Act(kMessageBoxId, [&](Dialog& d) {
    EXPECT_EQ(d.Control<StaticControl>(kMessageBoxTextId)->MaxScroll(), 0);
    d.Press(kIdOk);
  });
  MessageBox(windows_, 0, "Short", "Report", 0);
}

TEST_F(DialogTest, ADialogOpenedFromADialogIsOwnedByIt) {
  guitest::DialogScript script;
  WinHandle outer = 0;
  bool outerDisabled = false;
  script.Act(901, [&](Dialog& d) {
    outer = d.Handle();
    d.Press(1194);  // hidden, but a press still reaches the procedure
  });
  script.Act(kMessageBoxId, [&](Dialog& d) {
    outerDisabled = !windows_.IsEnabled(outer);
    d.Press(kIdOk);
  });
  const int answer = DialogBox(windows_, 901, 0, [&](Dialog& d, Message& m) -> intptr_t {
    if (m.code == kMsgCommand && CommandId(m) == 1194) {
      MessageBox(windows_, 0, "Nested", "", 0);
      d.End(3);
    }
    return 0;
  });
  EXPECT_EQ(answer, 3);
  EXPECT_TRUE(outerDisabled);
}

TEST_F(DialogTest, TheScriptFailsOnDialogsItDidNotExpectAndOnThoseNeverShown) {
  EXPECT_NONFATAL_FAILURE(
      {
        guitest::DialogScript script;
        EXPECT_EQ(MessageBox(windows_, 0, "Surprise", "Caption", 4), kIdCancel);
      },
      "unexpected dialog 0 (wanted nothing): \"Caption\nSurprise");
  EXPECT_NONFATAL_FAILURE(
      {
        guitest::DialogScript script;
        script.Press(901, "", kIdOk);
      },
      "dialog 901 was expected but never shown");
  {
    // A dialog of the right id without the text wanted is unexpected, and the
    // expectation stays unmet.
    ::testing::TestPartResultArray failures;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      guitest::DialogScript script;
      script.Press(kMessageBoxId, "other text", kIdOk);
      MessageBox(windows_, 0, "Surprise", "Caption", 0);
    }
    ASSERT_EQ(failures.size(), 2);
    EXPECT_THAT(failures.GetTestPartResult(0).message(),
                ::testing::HasSubstr("unexpected dialog 0 (wanted dialog 0 holding \"other text\")"));
    EXPECT_THAT(failures.GetTestPartResult(1).message(), ::testing::HasSubstr("was expected but never shown"));
  }
  EXPECT_NONFATAL_FAILURE(
      {
        guitest::DialogScript script;
        script.Act(901, [](Dialog&) {});
        EXPECT_EQ(DialogBox(windows_, 901, 0, nullptr), kIdCancel);
      },
      "dialog 901 still open after its scripted action");
  // OK stands for the done button only where it shows (a yes/no question has neither).
  EXPECT_NONFATAL_FAILURE(
      {
        guitest::DialogScript script;
        script.Press(kMessageBoxId, "", kIdOk);
        MessageBox(windows_, 0, "Question", "", 4);
      },
      "dialog 0 has neither an OK button nor the done button");
  {
    // An action whose dialog is gone without an answer (its code destroyed
    // it) leaves nothing open: no failure, and the run gives Cancel.
    guitest::DialogScript gone;
    gone.Act(901, [this](Dialog& d) { windows_.DestroyWindow(d.Frame()); });
    EXPECT_EQ(DialogBox(windows_, 901, 0, nullptr), kIdCancel);
  }
  // The typing form.
  guitest::DialogScript script;
  script.Type(901, 1038, "10");
  std::string typed;
  EXPECT_EQ(DialogBox(windows_, 901, 0, [&](Dialog& d, Message& m) -> intptr_t {
              if (m.code == kMsgCommand && CommandId(m) == kIdOk) typed = d.ItemText(1038);
              return 0;
            }),
            kIdOk);
  EXPECT_EQ(typed, "10");
  EXPECT_EQ(DialogBox(windows_, 999, 0, nullptr), -1);  // no such template
}

TEST_F(DialogTest, AModelessDialogLivesBesideTheLoopAndItsOwner) {
  const WinHandle main = Make({0, 0, 240, 320});
  Settle();
  // A splash: no caption bar, closed by a tap on it or by its owner's code.
  const DialogTemplate splash{103, "", {0, 0, 160, 100}, kDialogNoCaption,
                              {{ControlKind::kStatic, 1015, {10, 10, 150, 30}, "Version 1"}}};
  const WinHandle h = CreateDialog(windows_, splash, main, [](Dialog& d, Message& m) -> intptr_t {
    if (m.code == kMsgButtonDown) d.End(0);
    return 0;
  });
  ASSERT_NE(h, 0u);
  Dialog* d = DialogOf(windows_, h);
  EXPECT_TRUE(windows_.IsEnabled(main)) << "a modeless dialog leaves its owner working";
  EXPECT_EQ(windows_.ScreenRect(d->Frame()), (Rect{40, 110, 200, 210}));
  EXPECT_EQ(d->ClientRect(), (Rect{0, 0, 160, 100}));
  // Messages for the main window keep flowing.
  windows_.Post(main, kMsgUser + 5);
  windows_.RunUntilIdle();
  EXPECT_EQ(Codes().back(), kMsgUser + 5);
  // A tap on its text reaches the dialog beneath and closes it.
  const Rect text = windows_.ScreenRect(d->Item(1015));
  windows_.InjectStylus(InputKind::kStylusDown, text.left + 5, text.top + 5);
  windows_.InjectStylus(InputKind::kStylusUp, text.left + 5, text.top + 5);
  windows_.RunUntilIdle();
  EXPECT_FALSE(windows_.IsWindow(h));
  EXPECT_EQ(windows_.TopLevelWindows(), std::vector<WinHandle>{main});
}

TEST_F(DialogTest, AModelessDialogGoesWholeHoweverItIsClosedAndOnlyOnce) {
  const WinHandle main = Make({0, 0, 240, 320});
  Settle();
  const DialogTemplate t{104, "Tool", {0, 0, 120, 80}, kDialogDoneButton,
                         {{ControlKind::kButton, kIdOk, {10, 10, 110, 40}, "OK"}}};
  // The ways its code or another's may close it; several may follow each other.
  const std::vector<std::function<void(Dialog&, WinHandle)>> closes[] = {
      {[](Dialog& d, WinHandle) { d.End(kIdOk); }},
      {[](Dialog& d, WinHandle) { d.End(kIdOk); }, [](Dialog& d, WinHandle) { d.End(kIdCancel); }},
      // The handle CreateDialog gave, destroyed as a window.
      {[this](Dialog&, WinHandle h) { windows_.DestroyWindow(h); }},
      {[this](Dialog& d, WinHandle) { windows_.DestroyWindow(d.Frame()); }, [](Dialog& d, WinHandle) { d.End(0); }},
      {[](Dialog& d, WinHandle) { d.End(0); }, [this](Dialog&, WinHandle h) { windows_.DestroyWindow(h); }},
  };
  for (size_t i = 0; i < std::size(closes); ++i) {
    SCOPED_TRACE(i);
    int destroyed = 0;
    const WinHandle h = CreateDialog(windows_, t, main, [&](Dialog&, Message& m) -> intptr_t {
      destroyed += m.code == kMsgDestroy;
      return 0;
    });
    ASSERT_NE(h, 0u);
    const std::shared_ptr<void> keep = windows_.ObjectShare(h);  // the dialog, for the calls after it went
    Dialog& d = *DialogOf(windows_, h);
    for (const auto& close : closes[i]) {
      close(d, h);
      windows_.RunUntilIdle();
    }
    EXPECT_FALSE(windows_.IsWindow(h));
    EXPECT_FALSE(windows_.IsWindow(d.Frame())) << "no caption bar left behind on the screen";
    EXPECT_EQ(windows_.TopLevelWindows(), std::vector<WinHandle>{main});
    EXPECT_EQ(destroyed, 1);
  }
}

TEST_F(DialogTest, TheTextAScriptReadsKeepsEveryCharacterShownAsItStands) {
  // An ampersand marks an accelerator only on buttons and group frames; in a
  // caption, a text, an edit or an owner-painted message it is shown as it stands.
  const DialogTemplate t{905, "R&D notes", {0, 0, 200, 120}, kDialogDoneButton,
                         {{ControlKind::kStatic, 1039, {8, 8, 192, 24}, "Tom & Jerry"},
                          {ControlKind::kEdit, 1038, {8, 28, 192, 48}, "a&b.trk"},
                          {ControlKind::kGroup, 1040, {8, 50, 192, 70}, "&Where"},
                          {ControlKind::kButton, 1012, {8, 80, 90, 100}, "&Save && go"}}};
  guitest::DialogScript script;
  std::string seen;
  script.Act(905, [&](Dialog& d) {
    seen = d.Describe();
    d.End(kIdCancel);
  }, "a&b.trk");
  DialogBox(windows_, t, 0, [](Dialog& d, Message& m) -> intptr_t {
    if (m.code == kMsgInitDialog) d.Windows().SetText(d.Handle(), "Save changes to Q&A.wpt?");
    return 0;
  });
  EXPECT_EQ(seen, "R&D notes\nSave changes to Q&A.wpt?\nTom & Jerry\na&b.trk\nWhere\nSave & go");
}

TEST_F(DialogTest, AControlDisabledOrHiddenWithTheFocusLeavesTheKeysToTheDialog) {
  struct Case {
    const char* name;
    std::function<void(Dialog&)> take;  // takes the focused edit away
  } const cases[] = {
      {"disabled", [](Dialog& d) { d.EnableItem(1038, false); }},
      {"hidden", [](Dialog& d) { d.ShowItem(1038, false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    guitest::DialogScript script;
    std::string typed = "?";
    int afterTab = -1;
    script.Act(901, [&](Dialog& d) {
      d.FocusItem(1038);
      c.take(d);
      Type("x");  // nothing types into a control that cannot be seen or used
      typed = d.ItemText(1038);
      Key(kKeyTab);
      afterTab = d.FocusedId();
      Key(kKeyEscape);
    });
    EXPECT_EQ(DialogBox(windows_, 901, 0, nullptr), kIdCancel);
    EXPECT_EQ(typed, "");
    EXPECT_EQ(afterTab, 1066) << "Tab goes on from the dialog to its first control that takes the focus";
  }
  // The focus given to a control that is hidden or disabled already goes to
  // the dialog: Enter is OK there (no click of a button nobody can see).
  for (int id : {1194, 1070}) {
    SCOPED_TRACE(id);
    guitest::DialogScript script;
    int focused = -1;
    script.Act(901, [&](Dialog& d) {
      d.FocusItem(id);
      focused = d.FocusedId();
      Type("x");
      Key(kKeyReturn);
    });
    int clicked = 0;
    EXPECT_EQ(DialogBox(windows_, 901, 0, [&](Dialog&, Message& m) -> intptr_t {
                if (m.code == kMsgCommand && CommandId(m) == 1194) ++clicked;
                return 0;
              }),
              kIdOk);
    EXPECT_EQ(focused, 0);
    EXPECT_EQ(clicked, 0);
  }
}

TEST_F(DialogTest, AnEditWhoseTextIsAllSelectedIsReplacedByWhatIsTyped) {
  // What the person does after the dialog selected "start" in the edit.
  struct Case {
    const char* name;
    std::function<void()> act;
    std::string text;
  } const cases[] = {
      {"typing", [this] { Type("10"); }, "10"},
      {"Back", [this] { Key(kKeyBack); }, ""},
      {"Delete", [this] { Key(kKeyDelete); }, ""},
      {"Left, then typing", [this] { Key(kKeyLeft); Type("x"); }, "xstart"},
      {"Right, then Back", [this] { Key(kKeyRight); Key(kKeyBack); }, "star"},
      {"a character the limit refuses", [this] { Type(std::string(12, 'y')); }, "yyyyyyyyyy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    guitest::DialogScript script;
    std::string text;
    bool highlighted = false;
    script.Act(901, [&](Dialog& d) {
      d.SetItemText(1038, "start");
      d.FocusItem(1038);
      d.SelectAllText(1038);
      windows_.RunUntilIdle();
      // The selection shows: the start of the text is drawn on the highlight.
      const Rect r = windows_.ScreenRect(d.Item(1038));
      for (int x = r.left + 4; x < r.left + 12 && !highlighted; ++x)
        highlighted = windows_.ScreenSurface().At(x, r.top + 4) == kLookHighlight;
      c.act();
      text = d.ItemText(1038);
      d.End(kIdCancel);
    });
    DialogBox(windows_, 901, 0, nullptr);
    EXPECT_TRUE(highlighted);
    EXPECT_EQ(text, c.text);
  }
  // A tap places the caret and forgets the selection; a text set from outside forgets it too.
  guitest::DialogScript script;
  std::string tapped, set;
  script.Act(901, [&](Dialog& d) {
    d.SetItemText(1038, "start");
    d.SelectAllText(1038);
    const Rect r = windows_.ScreenRect(d.Item(1038));
    Tap({r.right - 3, (r.top + r.bottom) / 2});
    Type("s");
    tapped = d.ItemText(1038);
    d.SelectAllText(1038);
    d.SetItemText(1038, "new");
    Type("s");
    set = d.ItemText(1038);
    d.End(kIdCancel);
  });
  DialogBox(windows_, 901, 0, nullptr);
  EXPECT_EQ(tapped, "starts");
  EXPECT_EQ(set, "news");
}

// The keys a desktop text box takes, pressed as a user presses them into the
// edit holding "start" with the caret at its end.
TEST_F(DialogTest, CtrlASelectsAnEditsTextAndHomeAndEndGoToItsEnds) {
  const auto CtrlA = [this] {
    windows_.InjectKey(kKeyControl, true);
    Key('A');
    windows_.InjectKey(kKeyControl, false);
    windows_.RunUntilIdle();
  };
  struct Case {
    const char* name;
    std::function<void()> act;
    std::string text;
  } const cases[] = {
      {"Ctrl+A, then typing replaces the text", [&] { CtrlA(); Type("/tmp/a.gpx"); }, "/tmp/a.gpx"},
      {"Ctrl+A, then Back empties it", [&] { CtrlA(); Key(kKeyBack); }, ""},
      {"A without Ctrl selects nothing", [&] { Key('A'); Type("s"); }, "starts"},
      {"Ctrl let go before A", [&] { windows_.InjectKey(kKeyControl, true); windows_.InjectKey(kKeyControl, false);
                                     Key('A'); Type("s"); }, "starts"},
      {"Home, then typing goes first", [&] { Key(kKeyHome); Type("re"); }, "restart"},
      {"Home, then Delete takes the first character", [&] { Key(kKeyHome); Key(kKeyDelete); }, "tart"},
      {"End after Home goes back to the end", [&] { Key(kKeyHome); Key(kKeyEnd); Type("s"); }, "starts"},
      {"Home ends a selection at the start", [&] { CtrlA(); Key(kKeyHome); Type("re"); }, "restart"},
      {"End ends a selection at the end", [&] { CtrlA(); Key(kKeyEnd); Key(kKeyBack); }, "star"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    guitest::DialogScript script;
    std::string text;
    script.Act(901, [&](Dialog& d) {
      d.SetItemText(1038, "start");
      d.FocusItem(1038);
      c.act();
      text = d.ItemText(1038);
      d.End(kIdCancel);
    });
    DialogBox(windows_, 901, 0, nullptr);
    EXPECT_EQ(text, c.text);
  }
  // What Ctrl+A selected shows as selected: the text on the highlight.
  guitest::DialogScript script;
  bool highlighted = false;
  script.Act(901, [&](Dialog& d) {
    d.SetItemText(1038, "start");
    d.FocusItem(1038);
    CtrlA();
    const Rect r = windows_.ScreenRect(d.Item(1038));
    for (int x = r.left + 4; x < r.left + 12 && !highlighted; ++x)
      highlighted = windows_.ScreenSurface().At(x, r.top + 4) == kLookHighlight;
    d.End(kIdCancel);
  });
  DialogBox(windows_, 901, 0, nullptr);
  EXPECT_TRUE(highlighted);
}

TEST_F(DialogTest, AnEditTypesStepsAndErasesWholeCharacters) {
  // The edit holds 10 characters; its text starts as given, the caret at its end.
  static const std::string zhe = "\xD0\x96", yo = "\xD1\x91", smile = "\xF0\x9F\x98\x80";
  // "Yellow" in Russian, and the Greek alphabet from alpha to mu (12 letters).
  static const std::string yellow = "\xD0\x96\xD1\x91\xD0\xBB\xD1\x82\xD1\x8B\xD0\xB9";
  static const std::string greek =
      "\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4\xCE\xB5\xCE\xB6\xCE\xB7\xCE\xB8\xCE\xB9\xCE\xBA\xCE\xBB\xCE\xBC";
  struct Case {
    const char* name;
    std::string start;
    std::function<void(Dialog&)> act;
    std::string text;
  } const cases[] = {
      {"Back takes the last character", "", [this](Dialog&) { Type(yellow); Key(kKeyBack); }, yellow.substr(0, 10)},
      {"Left steps over a character, Back takes it", "a" + zhe + "b",
       [this](Dialog&) { Key(kKeyLeft); Key(kKeyBack); }, "ab"},
      {"Delete takes the character after the caret", "a" + zhe + "b",
       [this](Dialog&) { Key(kKeyLeft); Key(kKeyLeft); Key(kKeyDelete); Type("c"); }, "acb"},
      {"Right steps over a four-byte character", "x" + smile + "y",
       [this](Dialog&) { Key(kKeyLeft); Key(kKeyLeft); Key(kKeyLeft); Key(kKeyRight); Key(kKeyRight); Type(zhe); },
       "x" + smile + zhe + "y"},
      {"a byte that is no character is one", "caf\xE9", [this](Dialog&) { Key(kKeyLeft); Type(yo); Key(kKeyDelete); },
       "caf" + yo},
      {"the limit counts characters", "", [this](Dialog&) { Type(greek); }, greek.substr(0, 20)},
      {"a text set past the limit keeps whole characters", "123456789" + zhe + yo, [](Dialog&) {}, "123456789" + zhe},
      {"controls and codes that are no character stay out", "ok",
       [this](Dialog&) {
         for (char32_t c : {char32_t(9), char32_t(0x7F), char32_t(0x85), char32_t(0xD800), char32_t(0x110000)})
           windows_.InjectChar(c);
         windows_.RunUntilIdle();
       },
       "ok"},
      {"a text set from outside leaves the caret before the character it falls in", "abc",
       [this](Dialog& d) {
         Key(kKeyLeft);  // one byte from the end
         d.SetItemText(1038, zhe + yo);
         Key(kKeyBack);
         Type("x");
       },
       "x" + yo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    guitest::DialogScript script;
    std::string text;
    script.Act(901, [&](Dialog& d) {
      d.SetItemText(1038, c.start);
      d.FocusItem(1038);
      c.act(d);
      text = d.ItemText(1038);
      d.End(kIdCancel);
    });
    DialogBox(windows_, 901, 0, nullptr);
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(DialogTest, APasswordShowsAStarPerCharacterAndATapFindsItsCharacter) {
  const DialogTemplate t{906, "Login", {0, 0, 200, 80}, kDialogDoneButton,
                         {{ControlKind::kEdit, 1038, {8, 8, 192, 28}, "", kEditPassword}}};
  guitest::DialogScript script;
  std::string text;
  script.Act(906, [&](Dialog& d) {
    d.SetItemText(1038, "\xD0\x96\xD1\x91");
    // The stars start 3 pixels in and are half the font height wide each: the
    // tap falls between the first and the second.
    const Rect r = windows_.ScreenRect(d.Item(1038));
    Tap({r.left + 3 + kDialogFontHeight / 2, (r.top + r.bottom) / 2});
    Type("x");
    text = d.ItemText(1038);
    d.End(kIdCancel);
  });
  DialogBox(windows_, t, 0, nullptr);
  EXPECT_EQ(text, "\xD0\x96x\xD1\x91");
}

}  // namespace
