// Folder listing in name order, and the wait cursor hook.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "services/file_finder.h"
#include "tests/services/qjx_test_util.h"

using qjxtest::Scratch;
using qjxtest::WriteBytes;

namespace {

// Lists a scratch folder through FileFinder and checks names, sizes, times and order. Each Next
// moves to the following entry, which the accessors then describe; the call that returns false
// also rewinds, so the same object can be walked again. Patterns and sorting ignore case: "*.map"
// takes b.MAP, and Sub.map comes last, where byte order would put it first.
TEST(FileFinder, ListsMatchingEntriesSortedWithFullPaths) {
  const std::string dir = Scratch("finder");
  mkdir(dir.c_str(), 0755);
  WriteBytes(dir + "/b.MAP", "12345");
  WriteBytes(dir + "/a.map", "1");
  WriteBytes(dir + "/C.txt", "");
  mkdir((dir + "/Sub.map").c_str(), 0755);
  platform::SetFileTime((dir + "/a.map").c_str(), 1118228400);  // 2005-06-08 11:00:00 UTC

  FileFinder maps((dir + "/*.map").c_str());
  ASSERT_TRUE(maps.Next());
  EXPECT_EQ(std::string(maps.Path().Text()), dir + "/a.map");
  EXPECT_STREQ(maps.FileName().Text(), "a.map");
  EXPECT_EQ(maps.Size(), 1);
  EXPECT_FALSE(maps.IsFolder());
  EXPECT_TRUE(maps.Time().Equals(TTemps(2005, 6, 8, 11, 0, 0)));
  ASSERT_TRUE(maps.Next());
  EXPECT_STREQ(maps.FileName().Text(), "b.MAP");
  EXPECT_EQ(maps.Size(), 5);
  ASSERT_TRUE(maps.Next());
  EXPECT_STREQ(maps.FileName().Text(), "Sub.map");
  EXPECT_TRUE(maps.IsFolder());
  EXPECT_EQ(maps.Size(), 0);
  EXPECT_FALSE(maps.Next());
  // After the end the search starts again.
  ASSERT_TRUE(maps.Next());
  EXPECT_STREQ(maps.FileName().Text(), "a.map");

  std::vector<std::string> all;
  // A backslash works as the folder separator, and "*.*" takes files and folders alike.
  FileFinder every((dir + "\\*.*").c_str());
  while (every.Next()) all.push_back(every.FileName().Text());
  EXPECT_EQ(all, (std::vector<std::string>{"a.map", "b.MAP", "C.txt", "Sub.map"}));

  FileFinder none((dir + "/*.xyz").c_str());
  EXPECT_FALSE(none.Next());
  FileFinder missing(Scratch("no_such_folder/*.*").c_str());
  EXPECT_FALSE(missing.Next());
}

TEST(FileFinder, WaitCursorShowsAndAlwaysClears) {
  // Static, so that the lambda can use it without a capture.
  static std::vector<int> shown;
  shown.clear();
  SetCursorHook([](CursorKind k) { shown.push_back(k); });
  { WaitCursor w; }
  { WaitCursor w(false); }
  // Removed so that later cursor changes don't reach this test's list.
  SetCursorHook(nullptr);
  // The first object shows and clears; the one built with false only clears.
  EXPECT_EQ(shown, (std::vector<int>{kWaitCursorKind, kNoCursor, kNoCursor}));
}

}  // namespace
