// Property sheets: pages made when first shown, the set-active and
// kill-active notices in order, a page that refuses to be left, OK and Cancel
// from the done button, Enter and Escape, and controls made at run time.
#include "platform/property_sheet.h"

#include <gtest/gtest.h>

#include "platform/combo_box.h"
#include "tests/common/dialog_script.h"
#include "tests/platform/gui_fixture.h"

namespace {

using namespace platform;

DialogTemplate Page(int id, const char* caption) {
  return {id, caption, {0, 0, 240, 240}, 0,
          {{ControlKind::kStatic, 1000 + id, {8, 8, 200, 24}, caption},
           {ControlKind::kEdit, 1100 + id, {8, 30, 200, 50}, ""}}};
}

class SheetTest : public guitest::GuiTest {
 protected:
  std::vector<PropertyPage> Pages() {
    std::vector<PropertyPage> pages;
    for (int id : {161, 145, 162}) {
      PropertyPage p{Page(id, id == 161 ? "General" : id == 145 ? "Position" : "Notes"), nullptr, "", id * 10};
      p.proc = [this, id](Dialog& d, Message& m) -> intptr_t {
        if (m.code == kMsgInitDialog) log_.push_back("init " + std::to_string(id) + " " + std::to_string(m.lparam));
        if (m.code != kMsgNotify) return 0;
        const int code = reinterpret_cast<const NotifyHeader*>(m.lparam)->code;
        log_.push_back((code == kPageSetActive ? "set " : "kill ") + std::to_string(id));
        // The position page keeps the focus while its field is empty; it stores on leaving.
        if (code == kPageKillActive && id == 145) {
          if (d.ItemText(1245).empty()) return 1;
          stored_ = d.ItemText(1245);
        }
        return 0;
      };
      pages.push_back(std::move(p));
    }
    return pages;
  }
  std::vector<std::string> log_;
  std::string stored_;
};

TEST_F(SheetTest, PagesGetTheirNoticesAndAnInvalidPageKeepsTheFocus) {
  guitest::DialogScript script;
  script.Act(kPropertySheetId, [&](Dialog& sheet) {
    EXPECT_EQ(SheetPageCount(sheet), 3);
    EXPECT_EQ(SheetCurrentPage(sheet), 0);
    EXPECT_EQ(SheetPage(sheet, 1), nullptr) << "made when first shown";
    EXPECT_NE(sheet.Describe().find("General"), std::string::npos);
    // A tap on the second tab.
    const Rect c = windows_.ScreenRect(sheet.Handle());
    const int tabY = c.bottom - 12;
    int x = c.left + 2;
    while (x < c.right && SheetCurrentPage(sheet) == 0) {
      windows_.InjectStylus(InputKind::kStylusDown, x, tabY);
      windows_.InjectStylus(InputKind::kStylusUp, x, tabY);
      windows_.RunUntilIdle();
      x += 4;
    }
    ASSERT_EQ(SheetCurrentPage(sheet), 1);
    Dialog* position = SheetPage(sheet, 1);
    ASSERT_NE(position, nullptr);
    EXPECT_EQ(position->FocusedId(), 1245);
    // Empty: neither another page nor OK may leave it.
    EXPECT_FALSE(SheetSelectPage(sheet, 2));
    windows_.InjectKey(kKeyReturn, true);
    windows_.RunUntilIdle();
    EXPECT_FALSE(sheet.Ended());
    EXPECT_EQ(SheetCurrentPage(sheet), 1);
    position->SetItemText(1245, "N 42");
    EXPECT_TRUE(SheetSelectPage(sheet, 2));
    EXPECT_TRUE(SheetSelectPage(sheet, 1));
    // Enter in a page's edit: the sheet's OK after the page's kill notice.
    windows_.InjectKey(kKeyReturn, true);
    windows_.RunUntilIdle();
    EXPECT_TRUE(sheet.Ended());
  });
  EXPECT_EQ(PropertySheet(windows_, 0, "Waypoint", Pages()), kIdOk);
  EXPECT_EQ(stored_, "N 42");
  EXPECT_EQ(log_, (std::vector<std::string>{"init 161 1610", "set 161", "kill 161", "init 145 1450", "set 145",
                                            "kill 145", "kill 145", "kill 145", "init 162 1620", "set 162",
                                            "kill 162", "set 145", "kill 145"}));
}

TEST_F(SheetTest, EscapeCancelsAndTheStartPageIsShownFirst) {
  guitest::DialogScript script;
  script.Act(7591, [&](Dialog& sheet) {
    EXPECT_EQ(SheetCurrentPage(sheet), 2);
    windows_.InjectKey(kKeyEscape, true);
    windows_.RunUntilIdle();
  });
  EXPECT_EQ(PropertySheet(windows_, 0, "Options", Pages(), 2, 7591), kIdCancel);
  EXPECT_EQ(log_, (std::vector<std::string>{"init 162 1620", "set 162"}));
  // Templates by id: an unknown one is refused.
  EXPECT_EQ(PropertySheet(windows_, 0, "Options", std::vector<int>{123456}, {}, {}), -1);
}

TEST_F(SheetTest, ControlsMadeAtRunTimeWorkLikeTemplateOnes) {
  const DialogTemplate t{185, "Projection", {0, 0, 220, 200}, kDialogDoneButton,
                         {{ControlKind::kComboList, 1018, {8, 8, 200, 30}, ""}}};
  guitest::DialogScript script;
  std::vector<uintptr_t> commands;
  script.Act(185, [&](Dialog& d) {
    EXPECT_NE(d.AddControl({ControlKind::kStatic, 3000, {8, 40, 100, 60}, "Zone"}), 0u);
    EXPECT_NE(d.AddControl({ControlKind::kEdit, 3001, {104, 40, 200, 60}, "", 0, 2}), 0u);
    const WinHandle combo = d.AddControl({ControlKind::kComboList, 3002, {8, 64, 200, 86}, ""});
    ASSERT_NE(combo, 0u);
    EXPECT_EQ(d.AddControl({ControlKind::kStatic, 3000, {8, 90, 100, 110}, "taken"}), 0u);
    d.Control<ComboBox>(3002)->AddString("North");
    d.Control<ComboBox>(3002)->AddString("South");
    EXPECT_EQ(windows_.WindowRect(d.Item(3001)), (Rect{104, 40, 200, 60})) << "not scaled";
    // In the Tab order after the template's controls.
    EXPECT_EQ(d.FocusedId(), 1018);
    windows_.InjectKey(kKeyTab, true);
    windows_.RunUntilIdle();
    EXPECT_EQ(d.FocusedId(), 3001);
    for (char c : std::string("307")) windows_.InjectChar(static_cast<unsigned char>(c));
    windows_.InjectKey(kKeyTab, true);
    windows_.InjectKey(kKeyDown, true);
    windows_.RunUntilIdle();
    EXPECT_EQ(d.ItemText(3001), "30");
    EXPECT_EQ(d.ItemText(3002), "North");
    windows_.DestroyWindow(d.Item(3000));
    EXPECT_EQ(d.Item(3000), 0u);
    d.Press(kIdOk);
  });
  EXPECT_EQ(DialogBox(windows_, t, 0, [&](Dialog&, Message& m) -> intptr_t {
              if (m.code == kMsgCommand) commands.push_back(m.wparam);
              return 0;
            }),
            kIdOk);
  EXPECT_EQ(commands, (std::vector<uintptr_t>{PackCommand(3001, kCommandEditChange),
                                              PackCommand(3001, kCommandEditChange),
                                              PackCommand(3002, kCommandSelChange), PackCommand(kIdOk, 0)}));
}

TEST_F(SheetTest, TabsBeyondTheWidthAreReachedWithTheArrowsBothWays) {
  // The eleven tabs of an options sheet do not fit a 240-pixel screen.
  std::vector<PropertyPage> pages;
  for (const char* title : {"Maps", "Views", "Communication", "Coordinates", "Moving map", "Folders", "Language",
                            "Tracks", "Waypoints", "Elevation", "GPRS"})
    pages.push_back({Page(148, title), nullptr, title, 0});
  guitest::DialogScript script;
  script.Act(7591, [&](Dialog& sheet) {
    const Rect c = windows_.ScreenRect(sheet.Handle());
    const int row = 24, y = c.bottom - row / 2;
    auto tap = [&](int x) {
      windows_.InjectStylus(InputKind::kStylusDown, x, y);
      windows_.InjectStylus(InputKind::kStylusUp, x, y);
      windows_.RunUntilIdle();
    };
    const int right = c.right - row / 2, left = c.right - row - row / 2;  // the arrows at the row's right end
    // Right to the last tab: the arrow scrolls, a tap on the tab that shows
    // last before the arrows opens it.
    for (int i = 0; i < 12; ++i) tap(right);
    EXPECT_EQ(SheetCurrentPage(sheet), 0) << "the arrows scroll the tabs, they open no page";
    for (int x = c.right - 2 * row - 3; x > c.left && SheetCurrentPage(sheet) != 10; x -= 4) tap(x);
    EXPECT_EQ(SheetCurrentPage(sheet), 10);
    // And back to the first one.
    for (int i = 0; i < 12; ++i) tap(left);
    tap(c.left + 5);
    EXPECT_EQ(SheetCurrentPage(sheet), 0);
    sheet.End(kIdCancel);
  });
  PropertySheet(windows_, 0, "Options", std::move(pages), 0, 7591);
}

}  // namespace
