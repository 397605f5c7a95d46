// File names and paths: '/' and '\' alike, '/' written; relative resolution;
// the program folders; file queries.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/filenames.h"
#include "core/temps.h"
#include "platform/files.h"
#include "tests/common/test_env.h"

namespace {

// Runs the path helpers first on plain literals, splitting, joining, editing and resolving them,
// and then against real folders and files. The literal cases mix both separators to show that
// either is understood, that existing ones are kept and that added ones are '/'. The later tests
// write under the scratch and program folders and depend on environment variables, so the order of
// their set-up, checks and clean-up matters.
std::string S(const DString& d) { return d.Text(); }

TEST(FileNames, TakingPathsApart) {
  struct Case {
    const char* path;
    const char* name;
    const char* title;
    const char* ext;
    const char* dir;
  };
  // Only a dot after the last separator starts an extension, so "a.b" as a folder gives none, and
  // of several dots the last one counts. A name that begins with its only dot is both title and
  // extension: ".cfg" and "cfg".
  const Case cases[] = {
      {"\\maps\\a.b\\c", "c", "c", "", "\\maps\\a.b"},
      {"a/b.txt", "b.txt", "b", "txt", "a"},
      {"/x/.cfg", ".cfg", ".cfg", "cfg", "/x"},
      {"/x.y/name", "name", "name", "", "/x.y"},
      {"C:\\maps/set\\track.plt", "track.plt", "track", "plt", "C:\\maps/set"},
      {"plain", "plain", "plain", "", ""},
      {"", "", "", "", ""},
      {"dir/", "", "", "", "dir"},
      {"a.tar.gz", "a.tar.gz", "a.tar", "gz", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(S(FileNameOf(c.path)), c.name);
    EXPECT_EQ(S(FileTitleOf(c.path)), c.title);
    EXPECT_EQ(S(ExtensionOf(c.path)), c.ext);
    EXPECT_EQ(S(DirectoryOf(c.path)), c.dir);
    DString d, n;
    // Splitting must agree with the two single queries, so it is checked against the same columns.
    SplitPath(c.path, d, n);
    EXPECT_EQ(S(d), c.dir);
    EXPECT_EQ(S(n), c.name);
  }
  EXPECT_TRUE(HasExtension("/m/A.MAP", "map"));
  EXPECT_FALSE(HasExtension("/m/a.mapx", "map"));
  EXPECT_TRUE(HasExtensionIn("/m/A.map", "IMP,MAP"));
  EXPECT_TRUE(HasExtensionIn("/m/a.imp", "IMP,MAP"));
  // List entries match as a whole, ignoring case: "ma" is not accepted as the start of "MAP", nor
  // "mapx" as a longer form. An empty extension matches nothing.
  EXPECT_FALSE(HasExtensionIn("/m/a.ma", "IMP,MAP"));
  EXPECT_FALSE(HasExtensionIn("/m/a.mapx", "IMP,MAP"));
  EXPECT_FALSE(HasExtensionIn("/m.map/noext", "IMP,MAP"));
  EXPECT_FALSE(HasExtensionIn("/m/a.", "IMP,MAP"));
  EXPECT_FALSE(HasExtensionIn("/m/a.map", ""));
  EXPECT_TRUE(IsWebAddress("http://a/b.trk"));
  EXPECT_TRUE(IsWebAddress("HTTPS://a"));
  EXPECT_FALSE(IsWebAddress("http:/a"));
  EXPECT_FALSE(IsWebAddress("/data/http://"));
  EXPECT_FALSE(IsWebAddress(""));
}

TEST(FileNames, AbsolutePathsAndFolders) {
  // A separator alone is not enough; something must follow it. A drive letter with a colon
  // suffices, even without a separator.
  EXPECT_FALSE(IsAbsolutePath("\\"));
  EXPECT_FALSE(IsAbsolutePath("/"));
  EXPECT_TRUE(IsAbsolutePath("/a"));
  EXPECT_TRUE(IsAbsolutePath("\\a"));
  EXPECT_TRUE(IsAbsolutePath("c:"));
  EXPECT_TRUE(IsAbsolutePath("a:b"));
  EXPECT_FALSE(IsAbsolutePath("maps/a"));
  EXPECT_TRUE(HasDriveLetter("C:\\x"));
  EXPECT_FALSE(HasDriveLetter("/C:"));
  int n = 0;
  EXPECT_TRUE(IsInDirectory("/Storage Card/", "/storage card/maps/a.map", n));
  // The count is the length of the folder without its trailing separator: "/Storage Card" has 13
  // characters, so it is also the offset of the separator in the longer path.
  EXPECT_EQ(n, 13);
  // The folder has to end at a separator in the path, so a shared beginning such as "/maps" in
  // "/mapsx" is not enough.
  EXPECT_FALSE(IsInDirectory("/maps", "/mapsx/a", n));
  EXPECT_FALSE(IsInDirectory("", "/a", n));
}

TEST(FileNames, PuttingPathsTogether) {
  // An empty folder adds no separator, which would turn a relative name into an absolute one. A
  // folder that already ends in either kind gets no second.
  EXPECT_EQ(S(JoinPath("", "a.txt")), "a.txt");
  EXPECT_EQ(S(JoinPath("/maps/", "a.txt")), "/maps/a.txt");
  EXPECT_EQ(S(JoinPath("\\maps\\", "a.txt")), "\\maps\\a.txt");
  EXPECT_EQ(S(JoinPath("/maps", "a.txt")), "/maps/a.txt");

  struct Edit {
    const char* path;
    // The editing helpers share this signature, so one table can run them all.
    void (*op)(DString&, const char*);
    const char* arg;
    const char* result;
  };
  // The "track." row fills in the extension without doubling the dot. PrefixDirectory acts only on
  // a bare name, whereas ReplaceDirectory swaps an existing folder. StripSameDirectory shortens
  // the path only when both files lie in the same folder.
  const Edit edits[] = {
      {"/a.b/name", ChangeExtension, "txt", "/a.b/name.txt"},
      {"name.old", ChangeExtension, ".new", "name.new"},
      {"name.old", ChangeExtension, "", "name"},
      {"track.", AddDefaultExtension, "plt", "track.plt"},
      {"track.trk", AddDefaultExtension, "plt", "track.trk"},
      {"dir.x/track", AddDefaultExtension, "plt", "dir.x/track.plt"},
      {"a.txt", PrefixDirectory, "/maps", "/maps/a.txt"},
      {"x/a.txt", PrefixDirectory, "/maps", "x/a.txt"},
      {"x\\a.txt", ReplaceDirectory, "/maps", "/maps/a.txt"},
      {"/maps/a.txt", ReplaceFileName, "b.jpg", "/maps/b.jpg"},
      {"/maps/a.txt", RenameKeepingExtension, "b", "/maps/b.txt"},
      {"/maps/a", RenameKeepingExtension, "b", "/maps/b."},
      {"/maps/a.txt", AppendToFileTitle, "_2", "/maps/a_2.txt"},
      {"/maps/set1/a.map", StripSameDirectory, "/maps/set1/b.jpg", "a.map"},
      {"/maps/set1/a.map", StripSameDirectory, "/maps/b.jpg", "/maps/set1/a.map"},
  };
  for (const Edit& e : edits) {
    DString p(e.path);
    e.op(p, e.arg);
    EXPECT_EQ(S(p), e.result) << e.path << " with " << e.arg;
  }
  DString rel("\\Storage Card\\maps\\a.map");
  // The comparison ignores case, and the separator after the folder goes as well, so the remainder
  // is a relative path. A path outside the folder returns 0 and stays whole.
  EXPECT_EQ(MakeRelative(rel, "\\storage card"), 1);
  EXPECT_EQ(S(rel), "maps\\a.map");
  DString out("/elsewhere/a.map");
  EXPECT_EQ(MakeRelative(out, "/maps"), 0);
  EXPECT_EQ(S(out), "/elsewhere/a.map");
}

TEST(FileNames, RelativeFoldersAndReferences) {
  struct Case {
    const char* path;
    const char* relative;
    const char* result;
  };
  // The change applies to the folder part and the file name is kept: with "../images",
  // "/maps/set1" loses "set1" and gains "images". An absolute folder replaces the old one, and one
  // with a drive letter is ignored.
  const Case applied[] = {
      {"/maps/set1/a.map", "..", "/maps/a.map"},
      {"/maps/set1/a.map", "sub", "/maps/set1/sub/a.map"},
      {"/maps/set1/a.map", "/other", "/other/a.map"},
      {"/maps/set1/a.map", "\\other", "\\other/a.map"},
      {"/maps/set1/a.map", ".", "/maps/set1/a.map"},
      {"/maps/set1/a.map", "../images", "/maps/images/a.map"},
      {"/maps/set1/a.map", "..\\..\\x", "/x/a.map"},
      {"/maps/a.map", "..", "/a.map"},  // the root stays
      {"/a.map", "..", "/a.map"},
      {"/maps/a.map", "C:\\foreign", "/maps/a.map"},
  };
  for (const Case& c : applied) {
    DString p(c.path);
    ApplyRelativeDirectory(p, c.relative);
    EXPECT_EQ(S(p), c.result) << c.path << " with " << c.relative;
  }
  // Here the second column is the file whose folder serves as the base. In the first row ".."
  // takes "set1" off, leaving "\maps", and the parts added after it use '/'. A path with a drive
  // letter keeps only its file name, which is then placed beside the base file.
  const Case resolved[] = {
      {"..\\images\\a.bmp", "\\maps\\set1\\area.map", "\\maps/images/a.bmp"},
      {"../images/a.bmp", "/maps/set1/area.map", "/maps/images/a.bmp"},
      {"a.bmp", "/maps/set1/area.map", "/maps/set1/a.bmp"},
      {"/abs/a.bmp", "/maps/set1/area.map", "/abs/a.bmp"},
      {"C:\\Ozi\\Maps\\a.bmp", "/maps/set1/area.map", "/maps/set1/a.bmp"},
      {"a.bmp", "area.map", "a.bmp"},
      {"a.bmp", "/area.map", "/a.bmp"},
  };
  for (const Case& c : resolved) {
    DString p(c.path);
    ResolveRelativePath(p, c.relative);
    EXPECT_EQ(S(p), c.result) << c.path << " against " << c.relative;
  }
}

TEST(FileNames, ProgramFolderReadsUserThenDataAndWritesUser) {
  // TARVOLIN_HOME must be set before this test runs, since a std::string cannot be built from the
  // null pointer that getenv returns otherwise.
  const std::string user = std::getenv("TARVOLIN_HOME");
  const std::string user_dir = S(ProgramDir());
  // ProgramDir ends without a separator, while the variable may have one, so both sides are
  // brought to the same form.
  EXPECT_EQ(user_dir + "/", user.back() == '/' ? user : user + "/");
  DString empty("");
  PathInProgramDir(empty);
  EXPECT_EQ(S(empty), user_dir + "/");

  // A file only in a data folder is read from there, but written to the user folder.
  const std::string data_dir = testenv::ScratchDir() + "datafolder";
  mkdir(data_dir.c_str(), 0755);
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // lookup.
  std::ofstream(data_dir + "/shipped.def") << "x";
  // Copied before setenv, because the text getenv points to may change with the variable.
  const std::string saved = std::getenv("TARVOLIN_DATA") ? std::getenv("TARVOLIN_DATA") : "";
  setenv("TARVOLIN_DATA", data_dir.c_str(), 1);
  // The folder in front is dropped and just the file name is looked up.
  DString read("\\Storage Card\\shipped.def");
  PathInProgramDir(read);
  EXPECT_EQ(S(read), data_dir + "/shipped.def");
  DString write("shipped.def");
  // With true the path is meant for writing, so the data folder is passed over even though the
  // file exists there.
  PathInProgramDir(write, true);
  EXPECT_EQ(S(write), user_dir + "/shipped.def");
  // Once the user has a copy, it wins.
  std::ofstream(user_dir + "/shipped.def") << "mine";
  DString again("shipped.def");
  PathInProgramDir(again);
  EXPECT_EQ(S(again), user_dir + "/shipped.def");
  // Left in place, this copy would win over the data folder in a later run and fail the first read
  // check.
  std::remove((user_dir + "/shipped.def").c_str());
  setenv("TARVOLIN_DATA", saved.c_str(), 1);
}

TEST(FileNames, FileQueries) {
  const std::string dir = testenv::ScratchDir() + "queries";
  mkdir(dir.c_str(), 0755);
  const std::string file = dir + "/f\xc3\xa9\xD0\x96.txt";  // e-acute and Cyrillic zhe
  {
    std::FILE* f = std::fopen(file.c_str(), "wb");
    // Stops the test here, as the writes below need an open file.
    ASSERT_NE(f, nullptr);
    std::fputs("12345", f);
    std::fclose(f);
  }
  EXPECT_TRUE(FileExists(file.c_str()));
  EXPECT_FALSE(FileExists(dir.c_str()));
  EXPECT_TRUE(DirectoryExists(dir.c_str()));
  // Only the folder part is tested. For "/etc" that is the root, which has to count as existing.
  EXPECT_TRUE(ParentDirExists(file.c_str()));
  EXPECT_FALSE(ParentDirExists((dir + "/nope/x").c_str()));
  EXPECT_TRUE(ParentDirExists("/etc"));
  EXPECT_EQ(FileSizeOf(file.c_str()), 5);
  // A missing file reports the same size as an empty one, so the size alone cannot prove that a
  // file exists.
  EXPECT_EQ(FileSizeOf((dir + "/missing").c_str()), 0);
  // A fixed time makes the date check below exact; the expected fields are UTC, with no shift to
  // local time.
  ASSERT_TRUE(platform::SetFileTime(file.c_str(), 1104537599));  // 2004-12-31 23:59:59 UTC
  TTemps t;
  EXPECT_EQ(GetFileDate(file.c_str(), t), 1);
  EXPECT_TRUE(t.Equals(TTemps(2004, 12, 31, 23, 59, 59)));
  EXPECT_EQ(GetFileDate((dir + "/missing").c_str(), t), 0);
  EXPECT_EQ(GetFileDate(dir.c_str(), t), 0);
  EXPECT_EQ(FileSizeOf(dir.c_str()), 0);
  // Neither failed query, for the missing file or for the folder, may overwrite the date read
  // earlier.
  EXPECT_TRUE(t.Equals(TTemps(2004, 12, 31, 23, 59, 59)));
  EXPECT_EQ(DeleteFilePath(file.c_str()), 1);
  // The file is already gone, so the second call reports 0.
  EXPECT_EQ(DeleteFilePath(file.c_str()), 0);
}

}  // namespace
