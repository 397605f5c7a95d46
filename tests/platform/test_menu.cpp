// Menus, popup menus and the toolbar on the headless screen: item states, hit
// testing, the nested loop of a popup, notifications and commands.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "platform/popup_menu.h"
#include "platform/toolbar.h"
#include "tests/platform/gui_fixture.h"

namespace {

using namespace platform;

// The items of the menus below.
enum : int { kOpen = 101, kSave = 102, kGrid = 103, kClose = 104, kNorth = 201, kTrack = 202 };

MenuRef SampleMenu() {
  auto view = Menu::Create();
  view->Append(0, kNorth, "North up");
  view->Append(kMenuChecked, kTrack, "Track up");
  auto menu = Menu::Create();
  menu->Append(0, kOpen, "Open...");
  menu->Append(kMenuGrayed, kSave, "Save");
  menu->Append(kMenuChecked, kGrid, "Grid");
  menu->AppendSeparator();
  menu->AppendSubmenu(0, view, "View");
  menu->Append(0, kClose, "Close");
  return menu;
}

TEST(Menus, StatesByCommandIdReachIntoSubmenusAndSurviveTheBuilder) {
  MenuRef menu = SampleMenu();
  EXPECT_EQ(menu->Enable(kSave, true), 0);
  EXPECT_EQ(menu->Enable(kSave, false), 1);
  EXPECT_TRUE(menu->FindById(kSave)->Grayed());
  EXPECT_EQ(menu->Check(kTrack, false), 1);
  EXPECT_FALSE(menu->FindById(kTrack)->Checked());
  EXPECT_EQ(menu->Check(999, true), -1);
  EXPECT_EQ(menu->Enable(0, true), -1);  // a separator has no command
  // A list that still names the submenu keeps it valid after the menu is gone.
  MenuRef view = menu->Item(4).submenu;
  menu.reset();
  EXPECT_EQ(view->Count(), 2u);
  EXPECT_EQ(view->Item(0).text, "North up");
}

TEST(Menus, RemoveTakesTheItemOfAnIdHereOrInASubmenu) {
  MenuRef menu = SampleMenu();
  EXPECT_TRUE(menu->Remove(kTrack));
  EXPECT_EQ(menu->Item(4).submenu->Count(), 1u);
  EXPECT_TRUE(menu->Remove(kSave));
  EXPECT_EQ(menu->Count(), 5u);
  EXPECT_EQ(menu->Item(1).id, kGrid);
  EXPECT_FALSE(menu->Remove(kSave));
  EXPECT_FALSE(menu->Remove(0));  // a separator has no command
}

// A caption is drawn without its accelerator marks, the marked character
// underlined; "&&" is one '&'.
TEST(Menus, ACaptionIsDrawnWithoutItsMarksAndItsMnemonicUnderlined) {
  struct Case {
    const char* caption;
    const char* drawn;
    int underline;
  };
  const Case cases[] = {
      {"&Recent files", "Recent files", 0}, {"Rotate &left", "Rotate left", 7}, {"Save", "Save", -1},
      {"Fish && chips", "Fish & chips", -1}, {"&Fish && &chips", "Fish & chips", 0}, {"End&", "End", -1},
      {"", "", -1},                         {"\xC3\x81&rbol", "\xC3\x81rbol", 2},
  };
  for (const Case& c : cases) {
    const DrawnCaption d = DrawnMenuCaption(c.caption);
    EXPECT_EQ(d.text, c.drawn) << c.caption;
    EXPECT_EQ(d.underline, c.underline) << c.caption;
  }
}

class Popups : public guitest::GuiTest {
 protected:
  Popups() : GuiTest({240, 320, 96}) {}
  void SetUp() override {
    owner_ = Make({0, 0, 240, 320});
    Settle();
    display_.SetIdleHook([this] {
      if (script_.empty()) {
        // Unwind every loop rather than hang.
        ADD_FAILURE() << "the loop waits with nothing scripted";
        windows_.PostQuit(-1);
        return;
      }
      auto step = std::move(script_.front());
      script_.pop_front();
      step();
    });
  }
  // The screen rectangle of item i of the open menu at level `level`.
  Rect ItemOnScreen(size_t level, int i) {
    std::vector<WinHandle> popups;
    for (WinHandle h : windows_.TopLevelWindows())
      if (windows_.ClassName(h) == kPopupMenuClass) popups.push_back(h);
    EXPECT_LT(level, popups.size());
    if (level >= popups.size()) return {};
    const Rect frame = windows_.ScreenRect(popups[level]);
    // Level 0 is SampleMenu, level 1 its submenu.
    MenuRef m = level == 0 ? menu_ : menu_->Item(4).submenu;
    return LayoutMenu(*m, windows_.Screen()).items[i].Offset(frame.left, frame.top);
  }
  void TapItem(size_t level, int i) {
    script_.push_back([=, this] {
      const Rect r = ItemOnScreen(level, i);
      windows_.InjectStylus(InputKind::kStylusDown, r.left + 5, r.top + 3);
      windows_.InjectStylus(InputKind::kStylusUp, r.left + 5, r.top + 3);
    });
  }
  void Key(uint32_t key) {
    script_.push_back([=, this] { windows_.InjectKey(key, true); windows_.InjectKey(key, false); });
  }

  MenuRef menu_ = SampleMenu();
  WinHandle owner_ = 0;
  std::deque<std::function<void()>> script_;
};

TEST_F(Popups, ATapOnAnItemPostsItsCommandToTheOwner) {
  TapItem(0, 2);
  EXPECT_EQ(TrackPopupMenu(windows_, menu_, 0, {20, 30}, owner_), kGrid);
  // The popup is gone, its area repainted, and the command waits in the queue.
  for (WinHandle h : windows_.TopLevelWindows()) EXPECT_NE(windows_.ClassName(h), kPopupMenuClass);
  windows_.RunUntilIdle();
  ASSERT_EQ(Codes(), (std::vector<uint32_t>{kMsgCommand}));
  EXPECT_EQ(seen_[0].wparam, PackCommand(kGrid, kCommandClicked));
  EXPECT_TRUE(script_.empty());
}

TEST_F(Popups, GrayedItemsAndSeparatorsCannotBeChosenATapOutsideDismisses) {
  TapItem(0, 1);  // grayed
  TapItem(0, 3);  // separator
  script_.push_back([this] {
    windows_.InjectStylus(InputKind::kStylusDown, 230, 310);
    windows_.InjectStylus(InputKind::kStylusUp, 230, 310);
  });
  EXPECT_EQ(TrackPopupMenu(windows_, menu_, 0, {20, 30}, owner_), 0);
  windows_.RunUntilIdle();
  EXPECT_TRUE(Codes().empty());  // the outside tap did not reach the window under it
}

TEST_F(Popups, SubmenusOpenBesideTheirItemAndKeysNavigate) {
  TapItem(0, 4);
  TapItem(1, 0);
  EXPECT_EQ(TrackPopupMenu(windows_, menu_, kPopupReturnCommand, {20, 30}, owner_), kNorth);
  windows_.RunUntilIdle();
  EXPECT_TRUE(Codes().empty());  // the id was only returned

  // Down skips the grayed item and the separator; Right opens the submenu.
  for (uint32_t k : {kKeyDown, kKeyDown, kKeyDown, kKeyRight, kKeyDown, kKeyDown, kKeyReturn}) Key(k);
  EXPECT_EQ(TrackPopupMenu(windows_, menu_, kPopupReturnCommand, {20, 30}, 0), kTrack);
  Key(kKeyEscape);
  EXPECT_EQ(TrackPopupMenu(windows_, menu_, 0, {20, 30}, owner_), 0);
}

TEST_F(Popups, AQuitRequestEndsTheMenuAndReachesTheOuterLoop) {
  script_.push_back([this] { windows_.PostQuit(5); });
  EXPECT_EQ(TrackPopupMenu(windows_, menu_, 0, {20, 30}, owner_), 0);
  for (WinHandle h : windows_.TopLevelWindows()) EXPECT_NE(windows_.ClassName(h), kPopupMenuClass);
  Message m;
  while (windows_.GetMessage(m)) windows_.Dispatch(m);  // the popup's area repaints first
  EXPECT_EQ(m.wparam, 5u);
}

TEST_F(Popups, TheMenuStaysOnTheScreenAndABottomAlignedOneOpensAbove) {
  script_.push_back([this] {
    const Rect frame = windows_.ScreenRect(windows_.TopLevelWindows().back());
    EXPECT_LE(frame.right, 240);
    EXPECT_EQ(frame.bottom, 300);
    windows_.InjectKey(kKeyEscape, true);
  });
  TrackPopupMenu(windows_, menu_, kPopupBottomAlign, {230, 300}, owner_);
}

// The user resizes the window while a menu, and its submenu, are open: their
// place beside the button or tap is gone, so they close, choosing nothing (the
// loop does not wait for a tap that would land where the items no longer are).
TEST_F(Popups, AResizedScreenClosesTheOpenMenus) {
  TapItem(0, 4);
  script_.push_back([this] { EXPECT_TRUE(windows_.ResizeScreen(480, 640)); });
  EXPECT_EQ(TrackPopupMenu(windows_, menu_, 0, {20, 30}, owner_), 0);
  for (WinHandle h : windows_.TopLevelWindows()) EXPECT_NE(windows_.ClassName(h), kPopupMenuClass);
  windows_.RunUntilIdle();
  for (uint32_t c : Codes()) EXPECT_NE(c, kMsgCommand);
  EXPECT_TRUE(script_.empty());
}

class Toolbars : public Popups {
 protected:
  void SetUp() override {
    Popups::SetUp();
    bar_ = Toolbar::Create(windows_, owner_, 50, {0, 294, 240, 320});
    tb_ = Toolbar::Of(windows_, bar_);
    ASSERT_NE(tb_, nullptr);
    tb_->InsertButton(-1, ToolbarButton::Make(kOpen, 0));
    tb_->InsertButton(-1, ToolbarButton::Make(kSave, 1, 0));  // disabled
    tb_->InsertButton(-1, ToolbarButton::MakeSeparator());
    tb_->InsertButton(-1, ToolbarButton::Make(kGrid, 2, kButtonEnabled | kButtonChecked));
    ToolbarButton drop =
        ToolbarButton::Make(kClose, 3, kButtonEnabled, kButtonStyleDropDown | kButtonStyleAutoSize, "Menu");
    drop.menu = menu_;
    tb_->InsertButton(-1, drop);
    EXPECT_TRUE(tb_->AddCombo(43690, 50, {"elem1", "elem2"}));
    EXPECT_FALSE(tb_->AddCombo(43691, 50, {}));  // one combo per bar
    Settle();
  }
  void Tap(int index) {
    const Rect r = tb_->ItemRect(index);
    const Point p = windows_.ClientToScreen(bar_, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    windows_.InjectStylus(InputKind::kStylusDown, p.x, p.y);
    windows_.InjectStylus(InputKind::kStylusUp, p.x, p.y);
  }
  // (code, notification or command id) of what the owner received.
  std::vector<std::pair<uint32_t, int>> Received() const {
    std::vector<std::pair<uint32_t, int>> out;
    for (const auto& s : seen_) {
      if (s.code == kMsgNotify) {
        out.push_back({s.code, static_cast<int>(s.lparam)});
      } else if (s.code == kMsgCommand) {
        out.push_back({s.code, static_cast<int>(s.wparam)});
      }
    }
    return out;
  }
  WinHandle bar_ = 0;
  Toolbar* tb_ = nullptr;
};

TEST_F(Toolbars, ATapSendsPressReleaseAndTheCommand) {
  Tap(0);
  Tap(1);  // disabled: nothing
  Tap(2);  // separator: nothing
  Tap(3);
  windows_.RunUntilIdle();
  EXPECT_EQ(Received(), (std::vector<std::pair<uint32_t, int>>{{kMsgNotify, kNotifyButtonPress},
                                                              {kMsgNotify, kNotifyButtonRelease},
                                                              {kMsgCommand, kOpen},
                                                              {kMsgNotify, kNotifyButtonPress},
                                                              {kMsgNotify, kNotifyButtonRelease},
                                                              {kMsgCommand, kGrid}}));
  // A press that slides off the button before the lift releases without a command.
  seen_.clear();
  const Point p = windows_.ClientToScreen(bar_, {tb_->ItemRect(0).left + 3, 10});
  windows_.InjectStylus(InputKind::kStylusDown, p.x, p.y);
  windows_.InjectStylus(InputKind::kStylusUp, p.x, 100);
  windows_.RunUntilIdle();
  EXPECT_EQ(Received(), (std::vector<std::pair<uint32_t, int>>{{kMsgNotify, kNotifyButtonPress},
                                                              {kMsgNotify, kNotifyButtonRelease}}));
  EXPECT_EQ(windows_.Capture(), 0u);
}

// Holding the stylus on a button shows its tooltip above the bar (which sits
// low on the screen) until the lift, and the lift still taps the button; a
// quick tap, or a press that slides off the button, shows none.
TEST_F(Toolbars, HoldingAButtonShowsItsTooltipUntilTheLift) {
  tb_->SetTooltips({"Open a file", "Save", "Grid"});  // the separator takes none
  EXPECT_EQ(tb_->Button(0).tooltip, "Open a file");
  EXPECT_EQ(tb_->Button(2).tooltip, "");
  EXPECT_EQ(tb_->Button(3).tooltip, "Grid");
  EXPECT_EQ(tb_->Button(4).tooltip, "");  // past the list
  const Rect r = tb_->ItemRect(0);
  const Point p = windows_.ClientToScreen(bar_, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  windows_.InjectStylus(InputKind::kStylusDown, p.x, p.y);
  windows_.RunUntilIdle();
  clock_.Advance(ScreenModel::kHoldMillis - 1);
  windows_.RunUntilIdle();
  EXPECT_EQ(tb_->TooltipWindow(), 0u);
  clock_.Advance(1);
  windows_.RunUntilIdle();
  const WinHandle tip = tb_->TooltipWindow();
  ASSERT_NE(tip, 0u);
  EXPECT_EQ(windows_.Text(tip), "Open a file");
  const Rect at = windows_.ScreenRect(tip);
  EXPECT_LE(at.bottom, 294);
  EXPECT_GE(at.left, 0);
  EXPECT_FALSE(at.IsEmpty());
  seen_.clear();
  windows_.InjectStylus(InputKind::kStylusUp, p.x, p.y);
  windows_.RunUntilIdle();
  EXPECT_EQ(tb_->TooltipWindow(), 0u);
  EXPECT_FALSE(windows_.IsWindow(tip));
  EXPECT_EQ(Received(), (std::vector<std::pair<uint32_t, int>>{{kMsgNotify, kNotifyButtonRelease},
                                                              {kMsgCommand, kOpen}}));

  Tap(0);
  windows_.RunUntilIdle();
  clock_.Advance(2 * ScreenModel::kHoldMillis);
  windows_.RunUntilIdle();
  EXPECT_EQ(tb_->TooltipWindow(), 0u);

  windows_.InjectStylus(InputKind::kStylusDown, p.x, p.y);
  windows_.InjectStylus(InputKind::kStylusMove, p.x, p.y - 100);
  windows_.RunUntilIdle();
  clock_.Advance(2 * ScreenModel::kHoldMillis);
  windows_.RunUntilIdle();
  EXPECT_EQ(tb_->TooltipWindow(), 0u);
  windows_.InjectStylus(InputKind::kStylusUp, p.x, p.y - 100);
  windows_.RunUntilIdle();
}

// A desktop's pointer resting on a button (no button held) shows its tooltip
// after the hold time; moving to another button starts again, moving off the
// bar or pressing hides it.
TEST_F(Toolbars, APointerRestingOnAButtonShowsItsTooltip) {
  tb_->SetTooltips({"Open a file", "Save", "Grid"});
  auto centre = [this](int i) {
    const Rect r = tb_->ItemRect(i);
    return windows_.ClientToScreen(bar_, {(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  };
  auto rest = [this](Point p, uint32_t millis) {
    windows_.InjectStylus(InputKind::kPointerMove, p.x, p.y);
    windows_.RunUntilIdle();
    clock_.Advance(millis);
    windows_.RunUntilIdle();
  };
  rest(centre(0), ScreenModel::kHoldMillis - 1);
  EXPECT_EQ(tb_->TooltipWindow(), 0u);
  rest(centre(0), 1);  // a small move on the same button keeps its wait
  ASSERT_NE(tb_->TooltipWindow(), 0u);
  EXPECT_EQ(windows_.Text(tb_->TooltipWindow()), "Open a file");
  rest(centre(3), ScreenModel::kHoldMillis / 2);
  EXPECT_EQ(tb_->TooltipWindow(), 0u);
  rest(centre(3), ScreenModel::kHoldMillis / 2);
  ASSERT_NE(tb_->TooltipWindow(), 0u);
  EXPECT_EQ(windows_.Text(tb_->TooltipWindow()), "Grid");
  rest({-1, -1}, 0);  // the pointer left the display
  EXPECT_EQ(tb_->TooltipWindow(), 0u);
  rest(centre(0), 2 * ScreenModel::kHoldMillis);
  EXPECT_NE(tb_->TooltipWindow(), 0u);
  rest({centre(0).x, centre(0).y - 100}, 0);  // off the bar, onto the window above
  EXPECT_EQ(tb_->TooltipWindow(), 0u);
  // A pointer over a button while the stylus is down is the stylus's business.
  windows_.InjectStylus(InputKind::kStylusDown, centre(0).x, centre(0).y);
  rest(centre(3), 2 * ScreenModel::kHoldMillis);
  EXPECT_EQ(windows_.Text(tb_->TooltipWindow()), "Open a file");
  windows_.InjectStylus(InputKind::kStylusUp, centre(0).x, centre(0).y);
  windows_.RunUntilIdle();
  EXPECT_EQ(tb_->TooltipWindow(), 0u);
}

TEST_F(Toolbars, AParentThatDestroysTheBarOnReleaseGetsNoCommand) {
  bool commanded = false;
  windows_.RegisterClass({"destroyer", [&](WindowSystem& ws, Message& m) -> intptr_t {
                            if (m.code == kMsgNotify && reinterpret_cast<NotifyHeader*>(m.lparam)->code ==
                                                            kNotifyButtonRelease)
                              ws.DestroyWindow(reinterpret_cast<NotifyHeader*>(m.lparam)->from);
                            commanded = commanded || m.code == kMsgCommand;
                            return 0;
                          }});
  const WinHandle parent = windows_.CreateWindow("destroyer", "", kStyleVisible, {0, 0, 240, 320});
  const WinHandle bar = Toolbar::Create(windows_, parent, 1, {0, 0, 240, 26});
  Toolbar::Of(windows_, bar)->InsertButton(-1, ToolbarButton::Make(kOpen, 0));
  windows_.InjectStylus(InputKind::kStylusDown, 5, 10);
  windows_.InjectStylus(InputKind::kStylusUp, 5, 10);
  windows_.RunUntilIdle();
  EXPECT_FALSE(windows_.IsWindow(bar));
  EXPECT_FALSE(commanded);
  windows_.DestroyWindow(parent);  // before `commanded` goes
}

TEST_F(Toolbars, StatesHitTestingAndLayout) {
  EXPECT_FALSE(tb_->IsButtonEnabled(kSave));
  EXPECT_TRUE(tb_->EnableButton(kSave, true));
  EXPECT_TRUE(tb_->IsButtonEnabled(kSave));
  EXPECT_TRUE(tb_->IsButtonChecked(kGrid));
  tb_->CheckButton(kGrid, false);
  EXPECT_FALSE(tb_->IsButtonChecked(kGrid));
  EXPECT_FALSE(tb_->CheckButton(999, true));
  // Buttons 24 wide, a separator 5, the combo as wide as asked.
  EXPECT_EQ(tb_->ItemRect(0), (Rect{1, 2, 25, 25}));
  EXPECT_EQ(tb_->ItemRect(2).Width(), 5);
  EXPECT_EQ(tb_->ItemRect(5).Width(), 50);
  EXPECT_EQ(tb_->HitTest({26, 10}), 1);
  EXPECT_EQ(tb_->HitTest({239, 10}), -1);
  EXPECT_TRUE(tb_->DeleteButton(0));
  EXPECT_EQ(tb_->IndexOf(kSave), 0);
  EXPECT_FALSE(tb_->DeleteButton(9));
}

TEST_F(Toolbars, ADropDownOpensItsMenuAboveTheBarAndTheComboChangesSelection) {
  script_.push_back([this] {
    // The bar is at the bottom: the menu ends where the button starts.
    const Rect frame = windows_.ScreenRect(windows_.TopLevelWindows().back());
    EXPECT_EQ(frame.bottom, windows_.ScreenRect(bar_).top + tb_->ItemRect(4).top);
  });
  TapItem(0, 0);
  Tap(4);
  windows_.RunUntilIdle();
  EXPECT_EQ(Received().back(), (std::pair<uint32_t, int>{kMsgCommand, kOpen}));

  seen_.clear();
  TapItem(0, 1);  // the combo's list is a one-level menu: entry 2
  Tap(5);
  windows_.RunUntilIdle();
  EXPECT_EQ(Received().back(), (std::pair<uint32_t, int>{kMsgCommand, int(PackCommand(43690, kCommandSelChange))}));
  EXPECT_EQ(tb_->Button(5).selection, 1);
}

}  // namespace
