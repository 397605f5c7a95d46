// The look of every control kind of the dialog engine with text, at 96 and
// 192 DPI, compared exactly with golden pictures.
#include <gtest/gtest.h>

#include <functional>

#include "graphics/dib.h"
#include "graphics/gui_look.h"
#include "graphics/screen_snapshot.h"
#include "platform/combo_box.h"
#include "platform/display_headless.h"
#include "platform/list_box.h"
#include "platform/list_view.h"
#include "platform/tree_view.h"
#include "tests/common/dialog_script.h"
#include "tests/common/golden.h"

namespace {

using namespace platform;

// Rectangles are in 96 DPI units: the dialog is 240 wide, like the screen that Picture makes at
// that DPI. FillAll finds the controls by these ids and casts them to their kind, so an id or kind
// changed here must change there too.
const DialogTemplate kAll{
    990,
    "All controls",
    {0, 0, 240, 294},
    kDialogFullScreen | kDialogDoneButton,
    {{ControlKind::kStatic, 1, {4, 6, 60, 22}, "Name:"},
     {ControlKind::kEdit, 10, {64, 4, 236, 24}, "Ridge 2", 0, 20},
     {ControlKind::kCheck, 11, {4, 28, 110, 44}, "&Visible"},
     {ControlKind::kRadio, 12, {114, 28, 170, 44}, "Km", kGroupStart},
     {ControlKind::kRadio, 13, {174, 28, 236, 44}, "Miles"},
     {ControlKind::kComboList, 14, {4, 48, 118, 70}, ""},
     {ControlKind::kComboEdit, 15, {122, 48, 236, 70}, ""},
     {ControlKind::kListView, 16, {4, 74, 236, 160}, "", kListFullRowSelect},
     {ControlKind::kTreeView, 17, {4, 164, 118, 240}, ""},
     {ControlKind::kListBox, 18, {122, 164, 236, 240}, ""},
     {ControlKind::kProgress, 19, {4, 244, 236, 256}, ""},
     {ControlKind::kButton, kIdOk, {20, 262, 110, 286}, "OK"},
     {ControlKind::kButton, 20, {130, 262, 220, 286}, "Apply", kControlDisabled}}};

// Runs the dialog on a headless screen of that DPI with the look that draws text;
// `fill` sets its controls, then the picture is taken.
void Picture(int dpi, const DialogTemplate& dialog, const std::function<void(Dialog&)>& fill, TDibIG& out) {
  // Installed before the dialog exists, so that its controls are drawn with this look from the
  // first paint.
  InstallGuiLook();
  HeadlessDisplay display;
  // The screen grows with the DPI, 240 x 320 at 96 and 480 x 640 at 192, so the dialog covers the
  // same share of it in both pictures.
  WindowSystem windows({240 * dpi / 96, 320 * dpi / 96, dpi}, display);
  guitest::DialogScript script;
  // The script is registered first because DialogBox returns only once the dialog has closed. The
  // action runs inside that call, which is why it can capture this function's locals by reference.
  script.Act(dialog.id, [&](Dialog& d) {
    fill(d);
    // Lets the repaints caused by fill finish. Without it the picture could show the controls as
    // they were before.
    windows.RunUntilIdle();
    EXPECT_TRUE(ScreenToBitmap(windows.ScreenSurface(), out));
    // Ends the dialog, after the picture, so the pressed button does not appear in it.
    d.Press(kIdOk);
  });
  DialogBox(windows, dialog, 0, nullptr);
}

// Fills every control.
void FillAll(Dialog& d) {
  // Column widths are given in pixels, so they are scaled here by hand. They add up to 220 units
  // in a list 232 wide.
  const int s = d.Scale();
  d.SetCheck(11, true);
  // Chooses the second radio button of the group that starts at 12, so the picture has one radio
  // button off and one on.
  d.Press(13);
  ComboBox* units = d.Control<ComboBox>(14);
  for (const char* t : {"Track", "Route", "Waypoints"}) units->AddString(t);
  units->SetCurSel(1);
  d.Control<ComboBox>(15)->AddString("12");
  d.SetItemText(15, "12");
  ListView* list = d.Control<ListView>(16);
  list->InsertColumn(0, "Name", 110 * s);
  list->InsertColumn(1, "Size", 50 * s, kTextRight);
  list->InsertColumn(2, "Date", 60 * s);
  // The image index alternates between 0 and 1, so both pictures of the strip below appear. Sizes
  // run from 120 to 305 KB to show the right alignment.
  for (int i = 0; i < 6; ++i) {
    const int row = list->InsertItem(i, "flight_" + std::to_string(i) + ".igc", i % 2, i);
    list->SetItemText(row, 1, std::to_string(120 + i * 37) + " KB");
    list->SetItemText(row, 2, "12-" + std::to_string(10 + i));
  }
  // One strip holds two 16 x 16 images side by side, hence the 16 added to the second shape's left
  // and right. The fill colour is the one passed to SetImageList as the background to leave out.
  OwnedPixels565 images(32, 16, 0xF81F);
  FillRect(images.View(), {3, 3, 13, 13}, MakeRgb565(0, 0, 200));
  FillRect(images.View(), {16 + 6, 2, 16 + 10, 14}, MakeRgb565(0, 150, 0));
  list->SetImageList(images.View(), 0xF81F);
  list->Select(1);
  TreeView* tree = d.Control<TreeView>(17);
  const TreeItem card = tree->InsertItem(kTreeRoot, kTreeLast, "Card");
  tree->InsertItem(card, kTreeLast, "maps");
  const TreeItem tracks = tree->InsertItem(card, kTreeLast, "tracks", -1, -1, 0, true);
  tree->InsertItem(kTreeRoot, kTreeLast, "Home", -1, -1, 0, true);
  // Expanded before the selection, so that the selected "tracks" row is in view under its parent.
  tree->Expand(card, true);
  tree->Select(tracks);
  ListBox* box = d.Control<ListBox>(18);
  for (const char* t : {"Speed", "Altitude", "Heading", "Distance", "Time"}) box->AddString(t);
  box->SetCurSel(2);
  d.Control<ProgressBar>(19)->SetPos(4000);
  // Done last, so that the calls above cannot leave the focus on another control and change the
  // picture.
  d.FocusItem(10);
}

// The parameter is the screen's DPI.
class DialogLook : public ::testing::TestWithParam<int> {};

TEST_P(DialogLook, GoldenEveryControlKind) {
  TDibIG picture;
  Picture(GetParam(), kAll, FillAll, picture);
  // The DPI is part of the golden's name, so each resolution has its own picture, such as
  // ui/dialog_controls_96.
  EXPECT_TRUE(golden::MatchesGolden(picture, "ui/dialog_controls_" + std::to_string(GetParam())));
}

// Texts of the dialog engine in Cyrillic and Greek: the caption, statics (one
// wrapped at blanks), check and radio captions, buttons (one disabled), a group's
// title; an emoji from the fallback font and a Chinese character from the CJK font.
const DialogTemplate kScripts{
    991,
    "\xD0\xA1\xD0\xB2\xD0\xBE\xD0\xB9\xD1\x81\xD1\x82\xD0\xB2\xD0\xB0",  // Svojstva
    {0, 0, 240, 200},
    kDialogFullScreen | kDialogDoneButton,
    {{ControlKind::kStatic, 1, {4, 6, 60, 22}, "\xD0\x98\xD0\xBC\xD1\x8F:"},  // Imya:
     {ControlKind::kEdit, 10, {64, 4, 236, 24}, "", 0, 20},
     {ControlKind::kStatic, 2, {4, 28, 236, 62},
      "\xCE\x97 \xCE\xB4\xCE\xB9\xCE\xB1\xCE\xB4\xCF\x81\xCE\xBF\xCE\xBC\xCE\xAE \xCF\x80\xCE\xB5\xCF\x81\xCE\xBD\xCE\xAC"
      " \xCE\xB1\xCF\x80\xCF\x8C \xCF\x84\xCE\xB7\xCE\xBD \xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 \xCF\x83\xCF\x84\xCE\xB7"
      " \xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 \xF0\x9F\x98\x80 \xE5\x8C\x97",
      kStaticWrap},
     {ControlKind::kCheck, 11, {4, 66, 120, 82}, "&\xD0\x96\xD1\x91\xD0\xBB\xD1\x82\xD1\x8B\xD0\xB9"},
     {ControlKind::kRadio, 12, {124, 66, 236, 82}, "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1", kGroupStart},
     {ControlKind::kGroup, 3, {4, 88, 236, 150}, "\xCE\x9F\xCE\xBC\xCE\xAC\xCE\xB4\xCE\xB1"},  // Omada
     {ControlKind::kStatic, 4, {12, 106, 228, 122}, "\xD0\xA3\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0 \xC3\x89t\xC3\xA9",
      kStaticCenter},
     {ControlKind::kButton, kIdOk, {20, 160, 110, 184}, "\xD0\x96\xD1\x91\xD0\xBB\xD1\x82\xD1\x8B\xD0\xB9"},
     {ControlKind::kButton, 20, {130, 160, 220, 184}, "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1",
      kControlDisabled}}};

TEST_P(DialogLook, GoldenTextsInCyrillicAndGreek) {
  TDibIG picture;
  Picture(
      GetParam(), kScripts,
      [](Dialog& d) {
        // Turns on the check box and the radio button, so their marks are drawn beside Cyrillic
        // and Greek captions. The edit stays empty.
        d.SetCheck(11, true);
        d.Press(12);
      },
      picture);
  EXPECT_TRUE(golden::MatchesGolden(picture, "ui/dialog_scripts_" + std::to_string(GetParam())));
}

// Names the cases by DPI, as in GoldenEveryControlKind/96dpi, where the default would be the index
// 0 or 1. Two tests at two resolutions compare four goldens.
INSTANTIATE_TEST_SUITE_P(Screens, DialogLook, ::testing::Values(96, 192),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "dpi"; });

}  // namespace
