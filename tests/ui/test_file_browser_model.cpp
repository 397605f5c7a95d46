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

// The name edit names a file: a plain name one of the listed folder, a path
// (from the listed folder or whole) one of its own folder when that folder
// exists, as the open browsers take them; a typed folder is gone into and
// listed, not chosen; a name with control characters, a folder that does not
// exist or a path that ends in no file name is no choice.
TEST(FileBrowser, SaveModeTakesPlainNamesAndPathsIntoFoldersThatExist) {
  struct Caso {
    std::string nombre;
    bool plano;
    std::string fichero;  // empty: no choice
    std::string carpeta;  // the folder listed afterwards
  };
  const std::string raiz = Top();
  const Caso casos[] = {
      {"../escape.trk", false, raiz + "../escape.trk", raiz},
      {"sub/x.trk", false, raiz + "sub/x.trk", raiz},
      {raiz + "sub/y.trk", false, raiz + "sub/y.trk", raiz},
      {"sub", true, "", raiz + "sub/"},
      {raiz + "maps/", false, "", raiz + "maps/"},
      {"nowhere/x.trk", false, "", raiz},
      {"sub/", false, "", raiz + "sub/"},
      {"a\\b.trk", false, "", raiz},
      {"..", false, "", raiz + "../"},
      {"a\nb.trk", false, "", raiz},
      {"tab\t.trk", false, "", raiz},
      {"sub/a\nb.trk", false, "", raiz},
      {"..x.trk", true, raiz + "..x.trk", raiz},
      {"new flight.trk", true, raiz + "new flight.trk", raiz},
      {"caf\xe9 (2).trk", true, raiz + "caf\xe9 (2).trk", raiz},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TFileRequest r = Request();
    TFileBrowser b(r, nullptr, nullptr, nullptr, true);
    b.List();
    b.name = c.nombre.c_str();
    r.file = "kept";
    EXPECT_EQ(IsPlainFileName(c.nombre.c_str()), c.plano);
    EXPECT_EQ(b.Ok(-1), !c.fichero.empty());
    EXPECT_EQ(std::string(r.file.Text()), c.fichero.empty() ? std::string("kept") : c.fichero);
    EXPECT_EQ(std::string(b.Folder().Text()), c.carpeta);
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
  // A tree of its own: the browser's tests count what Top()'s folders hold.
  const std::string raiz = testenv::ScratchDir() + "chooser/";
  for (const char* f : {"", "sub", "sub/deep"}) mkdir((raiz + f).c_str(), 0755);
  TFolderChooser c({DString(raiz.c_str())}, (raiz + "sub/deep").c_str());
  DString chosen("unchanged");
  ASSERT_TRUE(c.Ok(c.Initial(), chosen));
  EXPECT_EQ(std::string(chosen.Text()), raiz + "sub/deep/");
  chosen = "unchanged";
  EXPECT_FALSE(c.Ok(TFolderTree::kRoot, chosen));
  EXPECT_FALSE(c.Ok(-1, chosen));
  EXPECT_STREQ(chosen.Text(), "unchanged");
  TFolderChooser elsewhere({DString(raiz.c_str())}, "/no/such/place");
  EXPECT_EQ(elsewhere.Initial(), TFolderTree::kRoot);
}

}  // namespace
