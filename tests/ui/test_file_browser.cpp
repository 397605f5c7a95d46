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
#include "app/shell_services.h"
#include "platform/combo_box.h"
#include "platform/dialog.h"
#include "platform/dialog_controls.h"
#include "platform/display_headless.h"
#include "platform/files.h"
#include "services/idioma.h"
#include "tests/common/dialog_script.h"
#include "tests/common/golden.h"
#include "tests/ui/file_browser_script.h"
#include "tests/ui/script_names.h"
#include "ui/file_browser.h"

namespace {

using namespace platform;

// A home folder of fixed names, sizes and dates (so the pictures stay put):
// ~/tracks/{alps.trk, big.plt, coast.plt, dunes.trk, notes.txt, 2024/, old.trk/},
// ~/maps/{topo/, loop -> ..}, ~/card/ (a storage card), ~/.cache/. Not the
// user folder the test program gives every test: a window opened before fills
// that with the program's own folders.
std::string Home() {
  static std::string home;
  if (!home.empty()) return home;
  home = testenv::ScratchDir() + "browser-home/";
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
  // A link back up: the folder chooser shows it and never goes into it.
  mkdir((home + "maps/topo").c_str(), 0755);
  EXPECT_EQ(symlink("..", (home + "maps/loop").c_str()), 0);
  return home;
}

class FileBrowserDialog : public ::testing::Test {
 public:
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
    // The program's user folder is the home folder: one root less to show.
    const char* u = getenv("TARVOLIN_HOME");
    savedUser_ = u ? u : "";
    setenv("TARVOLIN_HOME", Home().c_str(), 1);
  }
  ~FileBrowserDialog() override {
    for (int i = 0; i < TIdiomaWindows::kButtons; ++i) SetText("Windows", i, buttons_[i].c_str());
    setenv("HOME", savedHome_.c_str(), 1);
    unsetenv("TARVOLIN_STORAGE_CARDS");
    setenv("TARVOLIN_HOME", savedUser_.c_str(), 1);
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
  std::string savedUser_;
  std::vector<std::string> buttons_;
};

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
    // The keyboard button raises the input panel into the name edit; the
    // next press lowers it, and OK lowers it too.
    d.Press(1193);
    EXPECT_TRUE(InputPanelRaised());
    EXPECT_EQ(d.FocusedId(), 1053);
    d.Press(1193);
    EXPECT_FALSE(InputPanelRaised());
    d.Press(1193);
    d.SetItemText(1053, "new flight.trk");
    d.Press(kIdOk);
  });
  ASSERT_TRUE(ChooseFileSaveDialog(r, nullptr, nullptr, nullptr));
  EXPECT_EQ(std::string(r.file.Text()), Home() + "tracks/new flight.trk");
  EXPECT_FALSE(InputPanelRaised());
  // As when opening, a typed folder (from the listed one or whole) is
  // entered and listed, and a typed path names a file of its folder; only a
  // folder that does not exist is refused, with a message, the dialog open.
  guitest::DialogScript rutas;
  rutas.Act(156, [&](Dialog& d) {
    d.SetItemText(1053, "old.trk");
    d.Press(kIdOk);
    EXPECT_FALSE(d.Ended());
    EXPECT_EQ(d.ItemText(1046), "~/tracks/old.trk/") << "the typed folder is listed";
    d.SetItemText(1053, (Home() + "tracks").c_str());
    d.Press(kIdOk);
    EXPECT_FALSE(d.Ended());
    EXPECT_EQ(d.ItemText(1046), "~/tracks/");
    d.SetItemText(1053, "nowhere/escape.trk");
    d.Press(kIdOk);
    EXPECT_FALSE(d.Ended());
    d.SetItemText(1053, (Home() + "outside.trk").c_str());
    d.Press(kIdOk);
  });
  rutas.Press(kMessageBoxId, "No such folder: nowhere/escape.trk", kIdOk);
  ASSERT_TRUE(ChooseFileSaveDialog(r, nullptr, nullptr, nullptr));
  EXPECT_EQ(std::string(r.file.Text()), Home() + "outside.trk");
  guitest::DialogScript relativa;
  relativa.Type(156, 1053, "../inside.trk");
  ASSERT_TRUE(ChooseFileSaveDialog(r, nullptr, nullptr, nullptr));
  EXPECT_EQ(std::string(r.file.Text()), Home() + "tracks/../inside.trk");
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

std::vector<std::string> Texts(TreeView& tree, const std::vector<TreeItem>& items) {
  std::vector<std::string> out;
  for (TreeItem i : items) out.push_back(tree.ItemText(i));
  return out;
}

TEST_F(FileBrowserDialog, FolderChooserOpensAtTheFolderAndAnswersTheChosenOne) {
  DString folder((Home() + "tracks/2024").c_str());
  guitest::DialogScript script;
  script.Act(150, [&](Dialog& d) {
    EXPECT_EQ(d.Caption(), "Choose folder");
    TreeView& tree = *d.Control<TreeView>(guitest::kFolderTree);
    // The roots: the home folder (also the program's user folder), the card, the top.
    const TreeItem root = tree.Children(kTreeRoot).at(0);
    EXPECT_EQ(tree.ItemText(root), "root");
    EXPECT_EQ(Texts(tree, tree.Children(root)), (Names{"~", "~/card", "/"}));
    EXPECT_EQ(tree.ItemText(tree.Selection()), "2024");
    EXPECT_EQ(tree.DropHighlight(), tree.Selection());
    EXPECT_FALSE(tree.ItemRect(tree.Selection()).IsEmpty());  // scrolled into view
    // OK on the root item keeps the dialog open.
    tree.Select(root);
    EXPECT_EQ(tree.DropHighlight(), root);
    d.Press(kIdOk);
    EXPECT_FALSE(d.Ended());
    guitest::ChooseFolder({"~", "maps", "topo"})(d);
  });
  ASSERT_TRUE(Dialogo_Elige_Carpeta("&Choose folder", folder));
  EXPECT_EQ(std::string(folder.Text()), Home() + "maps/topo/");
  // Cancel leaves the folder as it was.
  guitest::DialogScript cancel;
  cancel.Press(150, "", kIdCancel);
  EXPECT_FALSE(Dialogo_Elige_Carpeta("Choose folder", folder));
  EXPECT_EQ(std::string(folder.Text()), Home() + "maps/topo/");
}

TEST_F(FileBrowserDialog, FolderChooserNeverFollowsALinkSoALoopEnds) {
  DString folder((Home() + "maps").c_str());
  guitest::DialogScript script;
  script.Act(150, [&](Dialog& d) {
    TreeView& tree = *d.Control<TreeView>(guitest::kFolderTree);
    const TreeItem maps = tree.Selection();
    EXPECT_TRUE(tree.Children(maps).empty());  // listed when opened
    tree.Expand(maps, true);
    EXPECT_EQ(Texts(tree, tree.Children(maps)), (Names{"loop", "topo"}));
    // Opening every item under ~ again and again finds a finite tree: the link
    // "loop" (back to ~) has nothing under it.
    const TreeItem home = guitest::FolderItem(d, {"~"});
    for (int round = 0; round < 3; ++round) {
      std::vector<TreeItem> todo{home};
      while (!todo.empty()) {
        const TreeItem i = todo.back();
        todo.pop_back();
        tree.Expand(i, true);
        for (TreeItem c : tree.Children(i)) todo.push_back(c);
      }
    }
    EXPECT_LT(tree.Count(), 30);
    const TreeItem loop = guitest::FolderItem(d, {"~", "maps", "loop"});
    EXPECT_TRUE(tree.Children(loop).empty());
    tree.Select(loop);
    d.Press(kIdOk);  // a link is still a folder the user may choose
  });
  ASSERT_TRUE(Dialogo_Elige_Carpeta("Choose folder", folder));
  EXPECT_EQ(std::string(folder.Text()), Home() + "maps/loop/");
}

TEST_F(FileBrowserDialog, TheFolderButtonGoesWhereTheChooserSays) {
  TFileRequest r = Request();
  guitest::DialogScript script;
  script.Act(156, [&](Dialog& d) {
    d.Press(1100);  // the folder chooser opens at ~/tracks/ and picks ~/card
    EXPECT_EQ(d.ItemText(1046), "~/card/");
    EXPECT_TRUE(Column(d, 0).empty());
    d.Press(kIdCancel);
  });
  script.Act(150, [](Dialog& d) {
    const TreeView& tree = *d.Control<TreeView>(guitest::kFolderTree);
    EXPECT_EQ(tree.ItemText(tree.Selection()), "tracks");
    guitest::ChooseFolder({"~/card"})(d);
  });
  EXPECT_FALSE(ChooseFileDialog(r, nullptr, nullptr, nullptr));
}

// ---- pictures ----

// The screen while the browser shows ~/tracks with "alps.trk" selected, and
// while the folder chooser shows the way to ~/tracks/2024.
void BrowserPicture(FileBrowserDialog& t, WindowSystem& windows, TDibIG& out) {
  TFileRequest r = t.Request();
  guitest::DialogScript script;
  script.Act(156, [&](Dialog& d) {
    guitest::SelectRow(d, "alps.trk");
    windows.RunUntilIdle();
    ASSERT_TRUE(ScreenToBitmap(windows.ScreenSurface(), out));
    d.Press(kIdCancel);
  });
  ChooseFileDialog(r, nullptr, nullptr, nullptr);
}

void ChooserPicture(WindowSystem& windows, TDibIG& out) {
  DString folder((Home() + "tracks/2024").c_str());
  guitest::DialogScript script;
  script.Act(150, [&](Dialog& d) {
    windows.RunUntilIdle();
    ASSERT_TRUE(ScreenToBitmap(windows.ScreenSurface(), out));
    d.Press(kIdCancel);
  });
  Dialogo_Elige_Carpeta("Choose folder", folder);
}

TEST_F(FileBrowserDialog, GoldenDialog156At96Dpi) {
  TDibIG picture;
  BrowserPicture(*this, windows_, picture);
  EXPECT_TRUE(golden::MatchesGolden(picture, "ui/browser_156_96"));
}

TEST_F(FileBrowserDialog, GoldenDialog150At96Dpi) {
  TDibIG picture;
  ChooserPicture(windows_, picture);
  EXPECT_TRUE(golden::MatchesGolden(picture, "ui/folders_150_96"));
}

// A home folder whose ~/names/ holds files named in several scripts.
class FileBrowserNames : public FileBrowserDialog {
 protected:
  FileBrowserNames() {
    mkdir(home_.c_str(), 0755);
    mkdir((home_ + "names").c_str(), 0755);
    uitest::WriteScriptNamedFiles(home_ + "names/");
    setenv("HOME", home_.c_str(), 1);  // the base puts the test's own back
  }
  const std::string home_ = testenv::ScratchDir() + "home-names/";
};

TEST_F(FileBrowserNames, GoldenNamesInEveryScriptAreListedAsTheyAreAndAnsweredByteForByte) {
  TFileRequest r;
  r.title = "Open waypoints";
  r.filter = "Waypoints|*.gpx";
  r.initialDir = (home_ + "names").c_str();
  TDibIG picture;
  guitest::DialogScript script;
  script.Act(156, [&](Dialog& d) {
    EXPECT_EQ(d.ItemText(1046), "~/names/");
    EXPECT_EQ(Column(d, 0), uitest::ScriptNames());
    // The name that is no UTF-8 selected: its byte shows as the replacement
    // character, in the row and in the name edit. (The Chinese letters come from
    // the CJK font of the build packages; the emoji is a box: no font the tests
    // draw with has it.)
    guitest::SelectRow(d, uitest::ScriptNames()[0]);
    windows_.RunUntilIdle();
    ASSERT_TRUE(ScreenToBitmap(windows_.ScreenSurface(), picture));
    d.Press(kIdOk);
  });
  ASSERT_TRUE(ChooseFileDialog(r, nullptr, nullptr, nullptr));
  EXPECT_EQ(std::string(r.file.Text()), home_ + "names/" + uitest::ScriptNames()[0]);
  EXPECT_TRUE(golden::MatchesGolden(picture, "ui/browser_names_96"));
}

class FileBrowserDialog192 : public FileBrowserDialog {
 protected:
  FileBrowserDialog192() : FileBrowserDialog({480, 640, 192}) {}
};

TEST_F(FileBrowserDialog192, GoldenDialog156At192Dpi) {
  TDibIG picture;
  BrowserPicture(*this, windows_, picture);
  EXPECT_TRUE(golden::MatchesGolden(picture, "ui/browser_156_192"));
}

TEST_F(FileBrowserDialog192, GoldenDialog150At192Dpi) {
  TDibIG picture;
  ChooserPicture(windows_, picture);
  EXPECT_TRUE(golden::MatchesGolden(picture, "ui/folders_150_192"));
}

}  // namespace
