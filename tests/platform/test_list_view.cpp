// The list view in a dialog: rows, columns and sub-items, selection by tap
// and keys with its notices, double tap, tap-and-hold, header taps and sorting,
// custom and owner drawing, images, and the paint of only the rows that show.
#include "platform/list_view.h"

#include <gtest/gtest.h>

#include "tests/common/dialog_script.h"
#include "tests/platform/gui_fixture.h"

namespace {

using namespace platform;

const DialogTemplate kList{
    910, "List", {0, 0, 240, 294}, kDialogFullScreen | kDialogDoneButton,
    {{ControlKind::kListView, 1045, {4, 4, 236, 244}, "", kListFullRowSelect},
     {ControlKind::kButton, kIdOk, {80, 256, 160, 280}, "OK"}}};

struct Notice {
  int code;
  int row;
  int column;
  unsigned oldState;
  unsigned newState;
};

class ListViewTest : public guitest::GuiTest {
 protected:
  // Opens the list dialog modelessly with `rows` rows of three columns.
  ListView& Open(int rows, uint32_t style = kListFullRowSelect) {
    DialogTemplate t = kList;
    t.controls[0].style = style;
    const WinHandle h = CreateDialog(windows_, t, 0, [this](Dialog&, Message& m) -> intptr_t {
      if (m.code == kMsgNotify) {
        const auto* n = reinterpret_cast<const NotifyHeader*>(m.lparam);
        if (n->code == kNotifyCustomDraw) {
          const auto* cd = reinterpret_cast<const ListViewCustomDraw*>(m.lparam);
          stages_.push_back({cd->stage, cd->row});
          if (cd->stage == kDrawItemPrePaint && cd->row == 3) {
            cd->pc->Fill(cd->rect, MakeRgb565(0, 200, 0));
            return kDrawSkipDefault;
          }
          return customAnswer_;
        }
        const auto* l = reinterpret_cast<const ListViewNotify*>(m.lparam);
        notices_.push_back({l->header.code, l->row, l->column, l->oldState, l->newState});
      }
      if (m.code == kMsgDrawItem) {
        const auto* item = reinterpret_cast<const DrawItem*>(m.lparam);
        drawn_.push_back(item->row);
        item->pc->Fill(item->rect, item->selected ? MakeRgb565(200, 0, 0) : MakeRgb565(0, 0, 200));
      }
      return 0;
    });
    dialog_ = DialogOf(windows_, h);
    ListView& list = *dialog_->Control<ListView>(1045);
    list.InsertColumn(0, "Name", 100);
    list.InsertColumn(1, "Size", 60, kTextRight);
    list.InsertColumn(2, "Date", 60);
    for (int i = 0; i < rows; ++i) {
      const int row = list.InsertItem(i, "row " + std::to_string(i), i % 3, 1000 + i);
      list.SetItemText(row, 1, std::to_string(i * 7 % 100));
      list.SetItemText(row, 2, "d" + std::to_string(i));
    }
    Settle();
    stages_.clear();
    return list;
  }
  Point RowPoint(const ListView& list, int row) {
    const Rect r = list.SubItemRect(row, 0);
    return windows_.ClientToScreen(list.handle, {r.left + 20, (r.top + r.bottom) / 2});
  }
  void Tap(Point p) {
    windows_.InjectStylus(InputKind::kStylusDown, p.x, p.y);
    windows_.InjectStylus(InputKind::kStylusUp, p.x, p.y);
    windows_.RunUntilIdle();
  }
  void Close() { windows_.DestroyWindow(dialog_->Frame()); }
  int RowsPainted() const {
    int n = 0;
    for (const auto& s : stages_) n += s.first == kDrawItemPrePaint;
    return n;
  }

  Dialog* dialog_ = nullptr;
  intptr_t customAnswer_ = kDrawNotifyItemDraw | kDrawNotifyPostPaint;  // 48, as the field editor answers
  std::vector<std::pair<int, int>> stages_;
  std::vector<Notice> notices_;
  std::vector<int> drawn_;
};

TEST_F(ListViewTest, RowsColumnsAndSubItemsOfAThousandRows) {
  ListView& list = Open(1000);
  EXPECT_EQ(list.ItemCount(), 1000);
  EXPECT_EQ(list.ColumnCount(), 3);
  EXPECT_EQ(list.ItemText(999, 0), "row 999");
  EXPECT_EQ(list.ItemText(999, 2), "d999");
  EXPECT_EQ(list.ItemText(999, 5), "");
  EXPECT_EQ(list.ItemParam(500), 1500);
  EXPECT_EQ(list.FindParam(1500), 500);
  EXPECT_EQ(list.ItemImage(500), 2);
  // A row inserted in the middle moves the rest down; the selection follows its row.
  list.Select(10);
  list.InsertItem(5, "new", -1, 1);
  EXPECT_EQ(list.SelectedRow(), 11);
  EXPECT_EQ(list.ItemText(6, 0), "row 5");
  EXPECT_TRUE(list.DeleteItem(5));
  EXPECT_EQ(list.SelectedRow(), 10);
  EXPECT_FALSE(list.DeleteItem(1000));
  EXPECT_EQ(list.SubItemRect(0, 1).left - list.SubItemRect(0, 0).left, 100);
}

TEST_F(ListViewTest, TapsSelectAndTellTheDialog) {
  ListView& list = Open(50);
  dialog_->FocusItem(kIdOk);  // the list had it first
  notices_.clear();
  Tap(RowPoint(list, 2));
  EXPECT_EQ(list.SelectedRow(), 2);
  EXPECT_EQ(list.FocusedRow(), 2);
  EXPECT_EQ(windows_.Focus(), list.handle);
  ASSERT_GE(notices_.size(), 3u);
  EXPECT_EQ(notices_[0].code, kNotifySetFocus);
  EXPECT_EQ(notices_[1].code, kListItemChanged);
  EXPECT_EQ(notices_[1].row, 2);
  EXPECT_EQ(notices_[1].newState, kRowSelected | kRowFocused);
  EXPECT_EQ(notices_.back().code, kNotifyClick);
  notices_.clear();
  // Another row: the old one loses the selection, the new one gets it.
  Tap(RowPoint(list, 4));
  ASSERT_EQ(notices_.size(), 3u);
  EXPECT_EQ(notices_[0].code, kListItemChanged);
  EXPECT_EQ(notices_[0].row, 2);
  EXPECT_EQ(notices_[0].oldState & kRowSelected, kRowSelected);
  EXPECT_EQ(notices_[0].newState, 0u);
  EXPECT_EQ(notices_[1].row, 4);
  // A second tap in place is a double tap.
  notices_.clear();
  Tap(RowPoint(list, 4));
  ASSERT_FALSE(notices_.empty());
  EXPECT_EQ(notices_.back().code, kNotifyDoubleClick);
  EXPECT_EQ(notices_.back().row, 4);
  // The header tells which column was tapped.
  notices_.clear();
  const Rect header = windows_.ScreenRect(list.handle);
  Tap({header.left + 130, header.top + 5});
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].code, kListColumnClick);
  EXPECT_EQ(notices_[0].column, 1);
}

TEST_F(ListViewTest, ATapHeldInPlaceIsTheHoldGesture) {
  ListView& list = Open(20);
  display_.SetIdleHook([this] { clock_.Advance(100); });
  notices_.clear();
  const Point p = RowPoint(list, 1);
  windows_.InjectStylus(InputKind::kStylusDown, p.x, p.y);
  windows_.RunUntilIdle();
  ASSERT_FALSE(notices_.empty());
  EXPECT_EQ(notices_.back().code, kGestureHold);
  EXPECT_EQ(notices_.back().row, 1);
  windows_.InjectStylus(InputKind::kStylusUp, p.x, p.y);
  windows_.RunUntilIdle();
  EXPECT_EQ(notices_.back().code, kGestureHold);  // the lift after a hold is no click
}

TEST_F(ListViewTest, KeysMoveTheSelectionAndScrollItIntoView) {
  ListView& list = Open(100);
  list.Select(0);
  windows_.SetFocus(list.handle);
  const int fit = list.VisibleRows();
  for (int i = 0; i < fit + 2; ++i) {
    windows_.InjectKey(kKeyDown, true);
    windows_.InjectKey(kKeyDown, false);
  }
  windows_.RunUntilIdle();
  EXPECT_EQ(list.SelectedRow(), fit + 2);
  EXPECT_EQ(list.TopRow(), 3);
  windows_.InjectKey(kKeyUp, true);
  windows_.RunUntilIdle();
  EXPECT_EQ(list.SelectedRow(), fit + 1);
  // Enter still goes to the dialog: OK ends it.
  const WinHandle h = list.handle;
  windows_.InjectKey(kKeyReturn, true);
  windows_.RunUntilIdle();
  EXPECT_FALSE(windows_.IsWindow(h));
}

TEST_F(ListViewTest, SortingByACallbackKeepsEqualRowsInOrderAndTheSelectionOnItsRow) {
  ListView& list = Open(30);
  list.Select(7);  // parameter 1007
  // A fourth column's cells come from a source asked by the row's parameter,
  // so they follow their rows; the texts set win over it.
  list.SetTextSource([](intptr_t param, int column) { return "s" + std::to_string(param + column); });
  // By the size column's value, descending; equal values keep their order.
  list.SortItems([&](intptr_t a, intptr_t b) {
    const int va = static_cast<int>((a - 1000) * 7 % 100), vb = static_cast<int>((b - 1000) * 7 % 100);
    return vb - va;
  });
  EXPECT_EQ(list.ItemParam(list.SelectedRow()), 1007);
  for (int i = 0; i < list.ItemCount(); ++i) {
    ASSERT_EQ(list.ItemText(i, 3), "s" + std::to_string(list.ItemParam(i) + 3));
    ASSERT_EQ(list.ItemText(i, 0), "row " + std::to_string(list.ItemParam(i) - 1000));
  }
  for (int i = 1; i < list.ItemCount(); ++i) {
    const int prev = std::stoi(list.ItemText(i - 1, 1)), cur = std::stoi(list.ItemText(i, 1));
    ASSERT_GE(prev, cur);
    if (prev == cur) {
      ASSERT_LT(list.ItemParam(i - 1), list.ItemParam(i));
    }
  }
}

TEST_F(ListViewTest, OnlyTheRowsThatShowArePaintedWhateverTheLength) {
  for (int rows : {1000, 100000}) {
    SCOPED_TRACE(rows);
    ListView& list = Open(rows);
    const int fit = list.VisibleRows();
    windows_.Invalidate(list.handle);
    windows_.RunUntilIdle();
    EXPECT_EQ(RowsPainted(), fit + 1) << "the whole rows and the part row beneath";
    stages_.clear();
    list.SetTopRow(rows / 2);
    windows_.RunUntilIdle();
    EXPECT_EQ(RowsPainted(), fit + 1);
    EXPECT_EQ(stages_.front(), (std::pair<int, int>{kDrawPrePaint, -1}));
    EXPECT_EQ(stages_[1], (std::pair<int, int>{kDrawItemPrePaint, rows / 2}));
    EXPECT_EQ(stages_[2], (std::pair<int, int>{kDrawItemPostPaint, rows / 2}));
    // One changed row repaints only itself.
    stages_.clear();
    list.SetItemText(rows / 2 + 2, 1, "x");
    windows_.RunUntilIdle();
    EXPECT_EQ(RowsPainted(), 1);
    // Past the end the top row stays where the last row fills the list.
    list.SetTopRow(rows + 10);
    EXPECT_EQ(list.TopRow(), rows - fit);
    Close();
  }
}

TEST_F(ListViewTest, CustomDrawAnswersAndOwnerDrawnRows) {
  ListView& list = Open(10);
  // Row 3 was drawn by the dialog in green instead of the default.
  const Rect r3 = list.SubItemRect(3, -1);
  const Point p = windows_.ClientToScreen(list.handle, {r3.left + 5, r3.top + 5});
  EXPECT_EQ(windows_.ScreenSurface().At(p.x, p.y), MakeRgb565(0, 200, 0));
  // Answering "default" to the pre-paint asks no row stages.
  customAnswer_ = kDrawDefault;
  windows_.Invalidate(list.handle);
  windows_.RunUntilIdle();
  ASSERT_EQ(stages_.size(), 1u);
  EXPECT_NE(windows_.ScreenSurface().At(p.x, p.y), MakeRgb565(0, 200, 0));
  Close();

  ListView& owner = Open(5, kListOwnerDrawRows);
  drawn_.clear();
  owner.Select(1);
  windows_.RunUntilIdle();
  EXPECT_EQ(drawn_, std::vector<int>{1});
  const Rect r1 = owner.SubItemRect(1, -1);
  const Point q = windows_.ClientToScreen(owner.handle, {r1.left + 5, r1.top + 5});
  EXPECT_EQ(windows_.ScreenSurface().At(q.x, q.y), MakeRgb565(200, 0, 0));
}

TEST_F(ListViewTest, ImagesOfTheImageListShowBesideTheFirstColumn) {
  ListView& list = Open(3);
  OwnedPixels565 strip(48, 16, 0xF81F);
  FillRect(strip.View(), {16 + 4, 4, 16 + 12, 12}, MakeRgb565(0, 128, 0));
  list.SetImageList(strip.View(), 0xF81F);
  windows_.RunUntilIdle();
  const Rect r1 = list.SubItemRect(1, 0);  // row 1 has image 1
  const Point centre = windows_.ClientToScreen(list.handle, {r1.left + 1 + 8, (r1.top + r1.bottom) / 2});
  EXPECT_EQ(windows_.ScreenSurface().At(centre.x, centre.y), MakeRgb565(0, 128, 0));
  const Rect r0 = list.SubItemRect(0, 0);  // image 0 is empty: the key colour is not drawn
  const Point other = windows_.ClientToScreen(list.handle, {r0.left + 1 + 8, (r0.top + r0.bottom) / 2});
  EXPECT_NE(windows_.ScreenSurface().At(other.x, other.y), uint16_t(0xF81F));
}

TEST_F(ListViewTest, RowsTheDialogDeletesWhileTheListPaintsAreNotReadPastTheEnd) {
  // The dialog empties the list from a custom-draw notice in the middle of a
  // paint (a refill started from drawing code), with images to draw.
  bool emptied = false;
  const WinHandle h = CreateDialog(windows_, kList, 0, [&](Dialog& d, Message& m) -> intptr_t {
    if (m.code != kMsgNotify) return 0;
    const auto* cd = reinterpret_cast<const ListViewCustomDraw*>(m.lparam);
    if (cd->header.code != kNotifyCustomDraw) return 0;
    if (cd->stage == kDrawPrePaint) return kDrawNotifyItemDraw | kDrawNotifyPostPaint;
    if (cd->stage == kDrawItemPrePaint && cd->row == 2 && !emptied) {
      emptied = true;
      d.Control<ListView>(1045)->DeleteAllItems();
    }
    return kDrawDefault;
  });
  ListView& list = *DialogOf(windows_, h)->Control<ListView>(1045);
  list.InsertColumn(0, "Name", 100);
  list.SetImageList(OwnedPixels565(32, 16, 0).View(), 0xF81F);
  for (int i = 0; i < 6; ++i) list.InsertItem(i, "row " + std::to_string(i), 1);
  windows_.RunUntilIdle();
  EXPECT_TRUE(emptied);
  EXPECT_EQ(list.ItemCount(), 0);
  // What was left of the paint was repainted empty.
  const Rect r4 = list.SubItemRect(4, 0);
  const Point p = windows_.ClientToScreen(list.handle, {r4.left + 9, r4.top + 9});
  EXPECT_EQ(windows_.ScreenSurface().At(p.x, p.y), kLookLight);
}

TEST_F(ListViewTest, RowsAddedOutOfSightStillResizeTheScrollBar) {
  ListView& list = Open(40);
  const int fit = list.VisibleRows();
  ASSERT_GT(40, fit);
  // The thumb's lower end on the screen: down the bar from its top to the
  // end of the thumb's colour.
  auto thumbEnd = [&] {
    const Rect area = windows_.ScreenRect(list.handle);
    const int x = area.right - 1 - 6;
    int y = area.top + 1 + list.HeaderHeight();
    while (y < area.bottom && windows_.ScreenSurface().At(x, y) != kLookFace) ++y;
    while (y < area.bottom && windows_.ScreenSurface().At(x, y) == kLookFace) ++y;
    return y;
  };
  const int before = thumbEnd();
  stages_.clear();
  for (int i = 0; i < 40; ++i) list.InsertItem(list.ItemCount(), "more");  // appended below the view
  windows_.RunUntilIdle();
  EXPECT_EQ(RowsPainted(), 0) << "the bar repaints, the rows that show do not";
  const int after = thumbEnd();
  ASSERT_GT(before, windows_.ScreenRect(list.handle).top + list.HeaderHeight());
  EXPECT_LT(after, before) << "twice the rows: a thumb about half as long";
  Close();
}

TEST_F(ListViewTest, ColumnsWiderThanTheListScrollSidewaysUnderABar) {
  // Name, size and date columns of 170, 50 and 120 pixels in a list 232 wide.
  ListView& list = Open(30);
  list.SetColumnWidth(0, 170);
  list.SetColumnWidth(1, 50);
  list.SetColumnWidth(2, 120);
  windows_.RunUntilIdle();
  const Rect box = windows_.ScreenRect(list.handle);
  const int total = 340;
  EXPECT_EQ(list.TotalColumnWidth(), total);
  const int shown = list.SubItemRect(0, -1).Width() - 13;  // less the vertical bar
  EXPECT_GT(list.SubItemRect(0, 2).right, shown) << "the date column is out of sight at first";
  // The bar along the bottom, under the rows: a tap on its right part pages right.
  const int barY = box.bottom - 1 - 6;
  EXPECT_EQ(windows_.ScreenSurface().At(box.left + shown - 4, barY), kLookChecked);
  const int rowsBefore = list.VisibleRows();
  Tap({box.left + shown - 4, barY});
  EXPECT_GT(list.ScrollX(), 0);
  Tap({box.left + shown - 4, barY});
  EXPECT_EQ(list.ScrollX(), total - shown) << "held where the last column ends at the edge";
  EXPECT_EQ(list.VisibleRows(), rowsBefore);
  const Rect date = list.SubItemRect(0, 2);
  EXPECT_EQ(date.right - 1, shown) << "the date column's right edge shows";
  // The frame stays whole at the left; taps find the columns where they now are.
  EXPECT_EQ(windows_.ScreenSurface().At(box.left, box.top + 40), kLookShadow);
  notices_.clear();
  Tap({box.left + date.left + 10, box.top + 5});
  ASSERT_FALSE(notices_.empty());
  EXPECT_EQ(notices_.back().code, kListColumnClick);
  EXPECT_EQ(notices_.back().column, 2);
  int column = -1;
  EXPECT_EQ(list.HitTest({date.left + 10, list.SubItemRect(3, 2).top + 5}, &column), 3);
  EXPECT_EQ(column, 2);
  // Left goes back a step at a time and stops at the first column.
  windows_.SetFocus(list.handle);
  const int before = list.ScrollX();
  windows_.InjectKey(kKeyLeft, true);
  windows_.RunUntilIdle();
  EXPECT_LT(list.ScrollX(), before);
  for (int i = 0; i < 20; ++i) windows_.InjectKey(kKeyLeft, true);
  windows_.RunUntilIdle();
  EXPECT_EQ(list.ScrollX(), 0);
  // Narrow columns need no bar: the rows reach the bottom again.
  list.SetColumnWidth(0, 60);
  list.SetColumnWidth(2, 60);
  EXPECT_GT(list.VisibleRows(), rowsBefore);
  Close();
}

TEST_F(ListViewTest, TheListTellsItsDialogEachTimeItGetsTheFocusHoweverItCame) {
  ListView& list = Open(5);
  auto focusNotices = [&] {
    return std::count_if(notices_.begin(), notices_.end(), [](const Notice& n) { return n.code == kNotifySetFocus; });
  };
  struct Case {
    const char* name;
    std::function<void()> move;  // from the OK button to the list
  } const cases[] = {
      {"Tab", [&] {
         windows_.InjectKey(kKeyTab, true);
         windows_.RunUntilIdle();
       }},
      {"the dialog's code", [&] { dialog_->FocusItem(1045); }},
      {"a tap", [&] { Tap(RowPoint(list, 1)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialog_->FocusItem(kIdOk);
    notices_.clear();
    c.move();
    EXPECT_EQ(windows_.Focus(), list.handle);
    EXPECT_EQ(focusNotices(), 1);
    // Already there: nothing more.
    dialog_->FocusItem(1045);
    Tap(RowPoint(list, 2));
    EXPECT_EQ(focusNotices(), 1);
  }
}

}  // namespace
