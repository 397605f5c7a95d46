// Combo boxes in a dialog: rows, sorted rows and data, the drop-down list
// picked by tap and by keys, a tap outside that closes it, and the typing of
// an editable combo.
#include "platform/combo_box.h"

#include <gtest/gtest.h>

#include "tests/platform/gui_fixture.h"

namespace {

using namespace platform;

// The third combo keeps its rows sorted and the editable one takes at most 4 characters. All three
// end at x 150 in a dialog 200 wide, which leaves a free strip on the right for taps that must
// miss them.
const DialogTemplate kCombos{920, "Combos", {0, 0, 200, 200}, kDialogDoneButton,
                             {{ControlKind::kComboList, 1017, {8, 8, 150, 30}, ""},
                              {ControlKind::kComboEdit, 1018, {8, 40, 150, 62}, "", 0, 4},
                              {ControlKind::kComboList, 1026, {8, 150, 150, 172}, "", kListSort}}};

// Opens the dialog modeless, so the tests drive the window system themselves and look at the
// combos between one input and the next.
class ComboTest : public guitest::GuiTest {
 protected:
  ComboTest() {
    // The text is read while the command is being handled, so each record shows what the combo
    // held when it told of the change. Returning 0 leaves the message to the dialog's own
    // handling.
    const WinHandle h = CreateDialog(windows_, kCombos, 0, [this](Dialog& d, Message& m) -> intptr_t {
      if (m.code == kMsgCommand) commands_.push_back({CommandId(m), CommandCode(m), d.ItemText(CommandId(m))});
      return 0;
    });
    dialog_ = DialogOf(windows_, h);
    list_ = dialog_->Control<ComboBox>(1017);
    // Twelve rows are more than the eight the open list shows, so the list has to scroll.
    for (int i = 0; i < 12; ++i) list_->AddString("item " + std::to_string(i));
    Settle();
    // Whatever the set-up caused is dropped, so a test counts its commands from zero.
    commands_.clear();
  }
  // Injected input waits in the queue; running until idle means the effects of the tap can be
  // checked as soon as this returns.
  void Tap(Point p) {
    windows_.InjectStylus(InputKind::kStylusDown, p.x, p.y);
    windows_.InjectStylus(InputKind::kStylusUp, p.x, p.y);
    windows_.RunUntilIdle();
  }
  Point CentreOf(WinHandle h) {
    const Rect r = windows_.ScreenRect(h);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  struct Command {
    int id;
    int code;
    std::string text;
    bool operator==(const Command&) const = default;
  };
  Dialog* dialog_ = nullptr;
  ComboBox* list_ = nullptr;
  std::vector<Command> commands_;
};

TEST_F(ComboTest, RowsDataAndSortedInsertion) {
  ComboBox* sorted = dialog_->Control<ComboBox>(1026);
  for (const char* t : {"pear", "apple", "fig", "apple"}) sorted->AddString(t);
  EXPECT_EQ(sorted->ItemText(0), "apple");
  EXPECT_EQ(sorted->ItemText(1), "apple");
  EXPECT_EQ(sorted->ItemText(3), "pear");
  // The rows are now apple, apple, fig, pear. The search ignores case but wants the whole text, so
  // "FIG" is row 2 and "fi" is none.
  EXPECT_EQ(sorted->FindStringExact("FIG"), 2);
  EXPECT_EQ(sorted->FindStringExact("fi"), -1);
  EXPECT_TRUE(sorted->SetItemData(2, 77));
  EXPECT_EQ(sorted->ItemData(2), 77);
  sorted->SetCurSel(3);
  EXPECT_EQ(dialog_->ItemText(1026), "pear");
  EXPECT_TRUE(commands_.empty()) << "setting the selection tells nothing";
  sorted->DeleteString(0);
  // The selection follows its row: pear was row 3 and moves up to 2 when a row before it goes.
  EXPECT_EQ(sorted->CurSel(), 2);
  sorted->ResetContent();
  EXPECT_EQ(sorted->Count(), 0);
  EXPECT_EQ(sorted->CurSel(), -1);
  EXPECT_EQ(dialog_->ItemText(1026), "");
}

TEST_F(ComboTest, TheDropDownListIsPickedByTapAndClosedByATapOutside) {
  Tap(CentreOf(list_->handle));
  ASSERT_TRUE(list_->IsDroppedDown());
  const Rect drop = windows_.ScreenRect(list_->DropDownWindow());
  EXPECT_EQ(drop.top, windows_.ScreenRect(list_->handle).bottom);
  // Rows are 18 pixels high inside a border of one pixel, so the middle of row i is at top + 1 + i
  // * 18 + 9. Row 2 is tapped at top + 46.
  EXPECT_EQ(drop.Height(), ComboBox::kDropRows * 18 + 2);
  // The third row of the list.
  Tap({drop.left + 10, drop.top + 1 + 2 * 18 + 9});
  EXPECT_FALSE(list_->IsDroppedDown());
  EXPECT_EQ(list_->CurSel(), 2);
  ASSERT_EQ(commands_.size(), 2u);
  EXPECT_EQ(commands_[0].code, kCommandComboDropDown);
  EXPECT_EQ(commands_[1], (Command{1017, kCommandSelChange, "item 2"}));
  // A tap outside closes the list and reaches nothing else.
  commands_.clear();
  Tap(CentreOf(list_->handle));
  ASSERT_TRUE(list_->IsDroppedDown());
  // x 180 is past the combos' right edge, and the edit's height lies within the span the open list
  // covers, so the tap lands beside the list on the bare dialog.
  const Point beside{windows_.ScreenRect(dialog_->Handle()).left + 180, CentreOf(dialog_->Item(1018)).y};
  Tap(beside);
  EXPECT_FALSE(list_->IsDroppedDown());
  EXPECT_EQ(list_->CurSel(), 2);
  EXPECT_EQ(windows_.Focus(), list_->handle);
  ASSERT_EQ(commands_.size(), 1u);  // the drop-down notice only
}

TEST_F(ComboTest, KeysPickRowsWithAndWithoutTheList) {
  dialog_->FocusItem(1017);
  // Nothing is selected at first: the first Down goes from -1 to row 0 and the second to row 1,
  // each telling the dialog.
  windows_.InjectKey(kKeyDown, true);
  windows_.InjectKey(kKeyDown, true);
  windows_.RunUntilIdle();
  EXPECT_EQ(list_->CurSel(), 1);
  EXPECT_EQ(commands_.size(), 2u);
  list_->ShowDropDown(true);
  // The open list starts from the selected row 1, so nine steps down reach row 10, beyond the
  // eight rows first shown.
  for (int i = 0; i < 9; ++i) windows_.InjectKey(kKeyDown, true);
  windows_.InjectKey(kKeyReturn, true);
  windows_.RunUntilIdle();
  EXPECT_FALSE(list_->IsDroppedDown());
  EXPECT_EQ(list_->CurSel(), 10);
  EXPECT_TRUE(windows_.IsWindow(dialog_->Handle())) << "Enter picked the row, it did not end the dialog";
  list_->ShowDropDown(true);
  windows_.InjectKey(kKeyEscape, true);
  windows_.RunUntilIdle();
  EXPECT_FALSE(list_->IsDroppedDown());
  EXPECT_EQ(list_->CurSel(), 10);
}

TEST_F(ComboTest, AnEditableComboTakesTypingUpToItsLimit) {
  ComboBox* edit = dialog_->Control<ComboBox>(1018);
  edit->AddString("10");
  edit->AddString("12");
  dialog_->FocusItem(1018);
  // Only "1234" fits. The three characters refused change nothing and so send no command.
  for (char c : std::string("1234567")) windows_.InjectChar(static_cast<unsigned char>(c));
  windows_.InjectKey(kKeyBack, true);
  windows_.RunUntilIdle();
  EXPECT_EQ(edit->Text(), "123");
  EXPECT_EQ(commands_.size(), 5u);  // four characters and Back
  EXPECT_EQ(commands_.back(), (Command{1018, kCommandComboEditChange, "123"}));
  // A tap on the text does not drop the list; one on the arrow does.
  const Rect r = windows_.ScreenRect(edit->handle);
  Tap({r.left + 10, r.top + 10});
  EXPECT_FALSE(edit->IsDroppedDown());
  Tap({r.right - 5, r.top + 10});
  ASSERT_TRUE(edit->IsDroppedDown());
  const Rect drop = windows_.ScreenRect(edit->DropDownWindow());
  // 1 + 18 + 9 is the middle of the second row, "12".
  Tap({drop.left + 10, drop.top + 1 + 18 + 9});
  EXPECT_EQ(edit->Text(), "12");
  EXPECT_EQ(commands_.back(), (Command{1018, kCommandSelChange, "12"}));
  // Emptied, it keeps no text of the rows it had.
  edit->ResetContent();
  EXPECT_EQ(edit->Text(), "");
  EXPECT_EQ(edit->CurSel(), -1);
  // Its limit counts characters, and Back takes a whole one.
  for (char32_t c : {0x416, 0x451, 0x43B, 0x442, 0x44B}) windows_.InjectChar(c);
  // Four of the five Cyrillic letters fit. Back removes the fourth with both its bytes, leaving
  // three letters in six bytes.
  windows_.InjectKey(kKeyBack, true);
  windows_.RunUntilIdle();
  EXPECT_EQ(edit->Text(), "\xD0\x96\xD1\x91\xD0\xBB");
}

TEST_F(ComboTest, ALongListScrollsAndClosesWithItsDialog) {
  list_->ShowDropDown(true);
  const WinHandle drop = list_->DropDownWindow();
  const Rect r = windows_.ScreenRect(drop);
  // A tap on the bar's lower part pages down.
  Tap({r.right - 4, r.bottom - 4});
  // With twelve rows and eight shown, the list can start no further down than row 4, so paging
  // stops there with the list still full.
  Tap({r.left + 10, r.top + 1 + 9});
  EXPECT_EQ(list_->CurSel(), 4) << "the first row shown after the page is 12 - 8";
  list_->ShowDropDown(true);
  windows_.DestroyWindow(dialog_->Frame());
  EXPECT_FALSE(windows_.IsWindow(drop));
}

TEST_F(ComboTest, RowsDeletedWhileTheListIsOpenLeaveNoRowBeyondTheEndToPick) {
  dialog_->FocusItem(1017);
  // The selection is on the last row so that the deletions below, made from the end to keep the
  // indices valid, take the highlighted row too and leave rows 0 to 5.
  list_->SetCurSel(11);
  list_->ShowDropDown(true);
  // The last rows go while the list shows them, the highlighted one among them.
  for (int i = 11; i >= 6; --i) ASSERT_TRUE(list_->DeleteString(i));
  EXPECT_EQ(list_->CurSel(), -1);
  windows_.InjectKey(kKeyReturn, true);
  windows_.RunUntilIdle();
  EXPECT_FALSE(list_->IsDroppedDown());
  EXPECT_EQ(list_->CurSel(), -1) << "Enter picked no row that is gone";
  // Every row goes while the list is open: it closes, and keys find nothing to pick.
  list_->ShowDropDown(true);
  ASSERT_TRUE(list_->IsDroppedDown());
  while (list_->Count() > 0) list_->DeleteString(0);
  EXPECT_FALSE(list_->IsDroppedDown());
  // The combo still has the focus, with no rows and its list closed, so both keys must leave the
  // selection at -1.
  for (uint32_t key : {kKeyDown, kKeyUp}) windows_.InjectKey(key, true);
  windows_.RunUntilIdle();
  EXPECT_EQ(list_->CurSel(), -1);
  EXPECT_EQ(list_->Text(), "");
}

TEST_F(ComboTest, AComboHiddenOrDisabledWhileItsListIsOpenClosesTheList) {
  for (bool hide : {true, false}) {
    SCOPED_TRACE(hide ? "hidden" : "disabled");
    list_->ShowDropDown(true);
    ASSERT_TRUE(list_->IsDroppedDown());
    // The handle is taken while the list is open, to check afterwards that the window itself is
    // gone.
    const WinHandle drop = list_->DropDownWindow();
    if (hide) dialog_->ShowItem(1017, false);
    else dialog_->EnableItem(1017, false);
    EXPECT_FALSE(list_->IsDroppedDown());
    EXPECT_FALSE(windows_.IsWindow(drop));
    EXPECT_EQ(windows_.Capture(), 0u) << "no list left holding the stylus";
    // Both states are restored whichever was changed, so the second pass starts with a combo that
    // can open its list.
    dialog_->ShowItem(1017, true);
    dialog_->EnableItem(1017, true);
  }
}

}  // namespace
