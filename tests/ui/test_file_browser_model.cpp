// What the file browser and folder chooser do with the user's actions.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "core/fatal.h"
#include "elements/tipos_fichero.h"
#include "tests/common/test_env.h"
#include "ui/file_browser_model.h"

namespace {

// top/{a.trk, b.plt, c.txt, sub/{d.trk}, maps/}
std::string Top() {
  static std::string dir;
  if (!dir.empty()) return dir;
  dir = testenv::ScratchDir() + "browser/";
  for (const char* f : {"", "sub", "maps"}) mkdir((dir + f).c_str(), 0755);
  for (const char* f : {"a.trk", "b.plt", "c.txt", "sub/d.trk"}) std::ofstream(dir + f) << "x";
  return dir;
}

TFileRequest Request(const char* file = "") {
  TFileRequest r;
  r.filter = "Tracks|*.trk;*.plt|Text|*.txt|All|*.*";
  r.filterIndex = 1;
  r.initialDir = Top().c_str();
  r.file = file;
  return r;
}

int Find(const TFileBrowser& b, const char* name) {
  for (int i = 0; i < b.Items().Count(); ++i)
    if (std::string(b.Items()[i].name.Text()) == name) return i;
  return -1;
}

TEST(FileBrowser, OpenModeChoosesSelectedFilesOnly) {
  TFileRequest r = Request("start.trk");
  TFileBrowser b(r, nullptr, nullptr, nullptr, false);
  EXPECT_STREQ(b.name.Text(), "start.trk");
  b.List();
  EXPECT_TRUE(b.name.IsEmpty());  // emptied in open mode
  ASSERT_EQ(b.Items().Count(), 4);  // a.trk b.plt maps/ sub/
  b.Tap(Find(b, "b.plt"));
  EXPECT_STREQ(b.name.Text(), "b.plt");
  b.Tap(Find(b, "sub"));
  EXPECT_TRUE(b.name.IsEmpty());
  EXPECT_FALSE(b.Ok(-1));
  EXPECT_FALSE(b.Ok(Find(b, "sub")));
  EXPECT_STREQ(r.file.Text(), "start.trk");
  ASSERT_TRUE(b.Ok(Find(b, "a.trk")));
  EXPECT_EQ(std::string(r.file.Text()), Top() + "a.trk");
}

TEST(FileBrowser, DoubleTapEntersFoldersAndChoosesFiles) {
  TFileRequest r = Request();
  TFileBrowser b(r, nullptr, nullptr, nullptr, false);
  b.List();
  EXPECT_FALSE(b.DoubleTap(Find(b, "sub")));
  EXPECT_EQ(std::string(b.Folder().Text()), Top() + "sub/");
  ASSERT_EQ(b.Items().Count(), 1);
  ASSERT_TRUE(b.DoubleTap(0));
  EXPECT_EQ(std::string(r.file.Text()), Top() + "sub/d.trk");
  // Up gives the parent with its trailing '/', and lists it.
  ASSERT_TRUE(b.Up());
  EXPECT_EQ(std::string(b.Folder().Text()), Top());
  EXPECT_EQ(b.Items().Count(), 4);
  b.GoTo("/");
  EXPECT_FALSE(b.Up());
}

TEST(FileBrowser, SaveModeTakesTheTypedNameInTheCurrentFolder) {
  TFileRequest r = Request("/elsewhere/new.trk");
  TFileBrowser b(r, nullptr, nullptr, nullptr, true);
  b.List();
  EXPECT_STREQ(b.name.Text(), "new.trk");  // kept in save mode
  b.Tap(Find(b, "sub"));                   // a folder leaves the name alone
  EXPECT_STREQ(b.name.Text(), "new.trk");
  ASSERT_TRUE(b.Ok(Find(b, "sub")));       // even with a folder selected
  EXPECT_EQ(std::string(r.file.Text()), Top() + "new.trk");
  b.name.Clear();
  r.file = "kept";
  EXPECT_FALSE(b.Ok(Find(b, "a.trk")));
  EXPECT_STREQ(r.file.Text(), "kept");
}

// The name edit names a file of the listed folder: a typed name that would
// lead elsewhere (a folder part, "..", an absolute path) or that holds control
// characters is no choice.
TEST(FileBrowser, SaveModeRefusesNamesThatAreNoPlainFileName) {
  struct Caso {
    const char* nombre;
    bool vale;
  };
  const Caso casos[] = {
      {"../escape.trk", false}, {"sub/x.trk", false}, {"/tmp/x.trk", false}, {"a\\b.trk", false},
      {"..", false},            {".", false},         {"a\nb.trk", false},    {"tab\t.trk", false},
      {"..x.trk", true},        {"new flight.trk", true}, {"caf\xe9 (2).trk", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TFileRequest r = Request();
    TFileBrowser b(r, nullptr, nullptr, nullptr, true);
    b.List();
    b.name = c.nombre;
    r.file = "kept";
    EXPECT_EQ(IsPlainFileName(c.nombre), c.vale);
    EXPECT_EQ(b.Ok(-1), c.vale);
    EXPECT_EQ(std::string(r.file.Text()), c.vale ? Top() + c.nombre : std::string("kept"));
  }
}

TEST(FileBrowser, FilterChoiceListsItsPatternsAndGoesToTheKindsFolder) {
  TVecDatosSubtipo types;
  types.Insert(new TDatosSubtipo);
  auto* text = new TDatosSubtipo;
  text->carpeta = (Top() + "maps/").c_str();
  types.Insert(text);
  TFileRequest r = Request();
  TFileBrowser b(r, &types, nullptr, nullptr, false);
  b.List();
  b.SelectFilter(2);  // "All": no kind at that position
  EXPECT_EQ(r.filterIndex, 3);
  EXPECT_EQ(b.Items().Count(), 5);
  b.SelectFilter(1);  // "Text": its kind names a folder
  EXPECT_EQ(r.filterIndex, 2);
  EXPECT_EQ(std::string(b.Folder().Text()), Top() + "maps/");
  EXPECT_EQ(b.Items().Count(), 0);
  EXPECT_THROW(b.SelectFilter(3), TXErrorVectoresQM);
  TFileRequest bad = Request();
  bad.filterIndex = 4;
  EXPECT_THROW(TFileBrowser(bad, nullptr, nullptr, nullptr, false), TXErrorVectoresQM);
}

TEST(FolderChooser, OpensAtTheFolderAndRefusesTheRootItem) {
  mkdir((Top() + "sub/deep").c_str(), 0755);
  TFolderChooser c({DString(Top().c_str())}, (Top() + "sub/deep").c_str());
  DString chosen("unchanged");
  ASSERT_TRUE(c.Ok(c.Initial(), chosen));
  EXPECT_EQ(std::string(chosen.Text()), Top() + "sub/deep/");
  chosen = "unchanged";
  EXPECT_FALSE(c.Ok(TFolderTree::kRoot, chosen));
  EXPECT_FALSE(c.Ok(-1, chosen));
  EXPECT_STREQ(chosen.Text(), "unchanged");
  TFolderChooser elsewhere({DString(Top().c_str())}, "/no/such/place");
  EXPECT_EQ(elsewhere.Initial(), TFolderTree::kRoot);
}

}  // namespace
