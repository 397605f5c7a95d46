// The file browser (dialog 156) and the folder chooser (dialog 150) on a real
// folder tree, driven by a dialog script; their pictures at 96 and 192 DPI.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/dib.h"
#include "graphics/gui_look.h"
#include "graphics/screen_snapshot.h"
#include "platform/combo_box.h"
#include "platform/dialog.h"
#include "platform/dialog_controls.h"
#include "platform/display_headless.h"
#include "platform/files.h"
#include "services/idioma.h"
#include "tests/common/dialog_script.h"
#include "tests/common/golden.h"
#include "tests/ui/file_browser_script.h"
#include "ui/file_browser.h"

namespace {

using namespace platform;

// A home folder of fixed names, sizes and dates (so the pictures stay put):
// ~/tracks/{alps.trk, coast.plt, dunes.trk, notes.txt, 2024/, old.trk/}, ~/maps/, ~/card/
std::string Home() {
  static std::string home;
  if (!home.empty()) return home;
  home = testenv::ScratchDir() + "home/";
  for (const char* f : {"", "tracks", "tracks/2024", "tracks/old.trk", "maps", "card", ".cache"})
    mkdir((home + f).c_str(), 0755);
  const struct {
    const char* name;
    int64_t size;
    int64_t mtime;
  } files[] = {{"tracks/alps.trk", 10000, 1718000000},
               {"tracks/coast.plt", 9999, 1718100000},
               {"tracks/dunes.trk", 9999, 1717000000},
               {"tracks/notes.txt", 5, 1717000000},
               {"tracks/big.plt", 5242880, 1716000000}};
  for (const auto& f : files) {
    { std::ofstream(home + f.name) << std::string(static_cast<size_t>(f.size), 'x'); }
    EXPECT_TRUE(SetFileTime((home + f.name).c_str(), f.mtime));
  }
  for (const char* d : {"tracks/2024", "tracks/old.trk", "tracks"})
    EXPECT_TRUE(SetFileTime((home + d).c_str(), 1715000000));
  return home;
}

class FileBrowserDialog : public ::testing::Test {
 protected:
  explicit FileBrowserDialog(ScreenModel screen = {240, 320, 96}) : windows_(screen, display_) {
    InstallGuiLook();
    // The dialogs read their labels from the language file. Other tests of
    // this program expect the buttons' built-in texts of an unloaded
    // language: those are put back afterwards.
    for (int i = 0; i < TIdiomaWindows::kButtons; ++i) buttons_.push_back(Idioma().Windows().Button(i).text.Text());
    DString e;
    EXPECT_TRUE(Idioma().Configure(0, e)) << e.Text();
    const char* h = getenv("HOME");
    savedHome_ = h ? h : "";
    setenv("HOME", Home().c_str(), 1);
    setenv("TARVOLIN_STORAGE_CARDS", (Home() + "card").c_str(), 1);
  }
  ~FileBrowserDialog() override {
    for (int i = 0; i < TIdiomaWindows::kButtons; ++i) SetText("Windows", i, buttons_[i].c_str());
    setenv("HOME", savedHome_.c_str(), 1);
    unsetenv("TARVOLIN_STORAGE_CARDS");
  }

  TFileRequest Request(const char* folder = "tracks") {
    TFileRequest r;
    r.title = "Open track";
    r.filter = "Tracks|*.trk;*.plt|Text|*.txt|All files|*.*";
    r.initialDir = (Home() + folder).c_str();
    return r;
  }

  HeadlessDisplay display_;
  WindowSystem windows_;
  std::string savedHome_;
  std::vector<std::string> buttons_;
};

}  // namespace

namespace {

std::vector<std::string> Column(Dialog& d, int column) {
  ListView* list = d.Control<ListView>(guitest::kFileList);
  std::vector<std::string> out;
  for (int r = 0; r < list->ItemCount(); ++r) out.push_back(list->ItemText(r, column));
  return out;
}

void ClickHeader(Dialog& d, int column) {
  ListViewNotify n;
  n.header = {d.Item(guitest::kFileList), guitest::kFileList, kListColumnClick};
  n.column = column;
  d.Windows().Send(d.Handle(), kMsgNotify, guitest::kFileList, reinterpret_cast<intptr_t>(&n));
}

using Names = std::vector<std::string>;

TEST_F(FileBrowserDialog, ListsTheFilterThenFoldersWithSizesAndDates) {
  TFileRequest r = Request();
  guitest::DialogScript script;
  script.Act(156, [&](Dialog& d) {
    EXPECT_EQ(d.Caption(), "Open track");
    EXPECT_EQ(d.ItemText(1046), "~/tracks/");
    EXPECT_EQ(Column(d, 0), (Names{"alps.trk", "dunes.trk", "big.plt", "coast.plt", "2024", "old.trk"}));
    EXPECT_EQ(Column(d, 1), (Names{"9Kb", "9999 b", "5Mb", "9999 b", "", ""}));
    EXPECT_EQ(Column(d, 2)[0], "2024-06-10 06:13:20");
    ListView* list = d.Control<ListView>(guitest::kFileList);
    EXPECT_EQ(list->ItemImage(0), 2);
    EXPECT_EQ(list->ItemImage(4), 0);
    EXPECT_TRUE(d.ItemText(1053).empty());
    guitest::ChooseRow("coast.plt")(d);
  });
  ASSERT_TRUE(ChooseFileDialog(r, nullptr, nullptr, nullptr));
  EXPECT_EQ(std::string(r.file.Text()), Home() + "tracks/coast.plt");
}

TEST_F(FileBrowserDialog, HeaderTapsSortByNameSizeAndDateWithTiesInListingOrder) {
  TFileRequest r = Request();
  guitest::DialogScript script;
  script.Act(156, [&](Dialog& d) {
    ClickHeader(d, 1);
    // Folders count as size 0; the two 9999-byte files keep their listing order.
    EXPECT_EQ(Column(d, 0), (Names{"2024", "old.trk", "dunes.trk", "coast.plt", "alps.trk", "big.plt"}));
    ClickHeader(d, 0);
    EXPECT_EQ(Column(d, 0), (Names{"2024", "alps.trk", "big.plt", "coast.plt", "dunes.trk", "old.trk"}));
    ClickHeader(d, 2);
    EXPECT_EQ(Column(d, 0), (Names{"2024", "old.trk", "big.plt", "dunes.trk", "alps.trk", "coast.plt"}));
    // The parameter of a row still names its entry: a choice after sorting.
    guitest::ChooseRow("dunes.trk")(d);
  });
  ASSERT_TRUE(ChooseFileDialog(r, nullptr, nullptr, nullptr));
  EXPECT_EQ(std::string(r.file.Text()), Home() + "tracks/dunes.trk");
}

TEST_F(FileBrowserDialog, UpIntoAndOkOnAFolderKeepsTheDialogOpen) {
  TFileRequest r = Request("tracks/2024");
  r.file = "unchanged";
  guitest::DialogScript script;
  script.Act(156, [&](Dialog& d) {
    EXPECT_TRUE(Column(d, 0).empty());
    d.Press(1104);
    EXPECT_EQ(d.ItemText(1046), "~/tracks/");
    d.Press(1104);
    EXPECT_EQ(d.ItemText(1046), "~/");
    EXPECT_EQ(Column(d, 0), (Names{"card", "maps", "tracks"}));  // ".cache" hidden
    guitest::SelectRow(d, "maps");
    d.Press(kIdOk);  // a folder is no choice
    EXPECT_FALSE(d.Ended());
    guitest::DoubleTapRow(d, "tracks");
    EXPECT_EQ(d.ItemText(1046), "~/tracks/");
    d.Press(kIdCancel);
  });
  EXPECT_FALSE(ChooseFileDialog(r, nullptr, nullptr, nullptr));
  EXPECT_STREQ(r.file.Text(), "unchanged");
}

TEST_F(FileBrowserDialog, SaveAnswersTheFolderAndTheTypedName) {
  TFileRequest r = Request();
  r.file = "flight.trk";
  guitest::DialogScript script;
  script.Act(156, [&](Dialog& d) {
    EXPECT_EQ(d.ItemText(1053), "flight.trk");
    d.SetItemText(1053, "");
    d.Press(kIdOk);  // no name: stays open
    EXPECT_FALSE(d.Ended());
    guitest::SelectRow(d, "alps.trk");  // a file's name goes into the edit
    EXPECT_EQ(d.ItemText(1053), "alps.trk");
    guitest::SelectRow(d, "old.trk");  // a folder leaves it in save mode
    EXPECT_EQ(d.ItemText(1053), "alps.trk");
    d.SetItemText(1053, "new flight.trk");
    d.Press(kIdOk);
  });
  ASSERT_TRUE(ChooseFileSaveDialog(r, nullptr, nullptr, nullptr));
  EXPECT_EQ(std::string(r.file.Text()), Home() + "tracks/new flight.trk");
  // The plain typing action of the script does the same.
  guitest::DialogScript typed;
  typed.Type(156, 1053, "typed.plt");
  ASSERT_TRUE(ChooseFileSaveDialog(r, nullptr, nullptr, nullptr));
  EXPECT_EQ(std::string(r.file.Text()), Home() + "tracks/typed.plt");
}

TEST_F(FileBrowserDialog, FilterChoiceListsAnotherKindAndIsAnswered) {
  TFileRequest r = Request();
  auto hide = [](void*, Vector<DString>& paths) {
    for (int i = 0; i < paths.Count(); ++i)
      if (std::string(paths[i].Text()).ends_with("/2024")) paths[i].At(0) = '*';
  };
  guitest::DialogScript script;
  script.Act(156, [&](Dialog& d) {
    EXPECT_EQ(Column(d, 0), (Names{"alps.trk", "dunes.trk", "big.plt", "coast.plt", "old.trk"}));
    ComboBox* combo = d.Control<ComboBox>(1017);
    ASSERT_EQ(combo->Count(), 3);
    EXPECT_EQ(combo->Text(), "Tracks");
    combo->SetCurSel(1);
    d.Command(1017, kCommandSelChange);
    EXPECT_EQ(Column(d, 0), (Names{"notes.txt", "old.trk"}));
    guitest::ChooseRow("notes.txt")(d);
  });
  ASSERT_TRUE(ChooseFileDialog(r, nullptr, hide, nullptr));
  EXPECT_EQ(r.filterIndex, 2);
  EXPECT_EQ(std::string(r.file.Text()), Home() + "tracks/notes.txt");
}

}  // namespace
