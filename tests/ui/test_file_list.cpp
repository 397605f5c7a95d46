// The file browser's listing: patterns, folders once, size and date texts,
// column sorts with ties, folder moves, the listing callback.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/common/test_env.h"
#include "ui/file_list.h"

namespace {

void PutFile(const std::string& path, int64_t size, int64_t mtime) {
  { std::ofstream(path, std::ios::binary) << std::string(static_cast<size_t>(size < 4096 ? size : 0), 'x'); }
  if (size >= 4096) {
    ASSERT_EQ(truncate(path.c_str(), size), 0);
  }
  ASSERT_TRUE(platform::SetFileTime(path.c_str(), mtime));
}

// trk and plt files of the sizes the texts turn on, other files, folders whose
// names match a pattern, hidden entries.
std::string Tree() {
  static std::string dir;
  if (!dir.empty()) return dir;
  dir = testenv::ScratchDir() + "browse/";
  mkdir(dir.c_str(), 0755);
  PutFile(dir + "b.trk", 9999, 1700000000);
  PutFile(dir + "A.TRK", 10000, 1700000100);
  PutFile(dir + "c.plt", 5242880, 1600000000);
  PutFile(dir + "d.txt", 10, 1700000000);
  PutFile(dir + ".hidden.trk", 10, 1700000000);
  for (const char* f : {"x.trk", "sub", ".git"}) mkdir((dir + f).c_str(), 0755);
  return dir;
}

std::vector<std::string> Names(const VectorP<TFileItems>& items) {
  std::vector<std::string> out;
  for (int i = 0; i < items.Count(); ++i) out.push_back(items[i].name.Text() + std::string(items[i].folder ? "/" : ""));
  return out;
}

TEST(FileList, PatternsInOrderThenEveryFolderOnce) {
  VectorP<TFileItems> items;
  ListFolderItems(Tree().c_str(), "*.trk;*.plt", nullptr, nullptr, items);
  // trk files, then plt files, then the folders; the folder "x.trk" once.
  EXPECT_EQ(Names(items), (std::vector<std::string>{"A.TRK", "b.trk", "c.plt", "sub/", "x.trk/"}));
  EXPECT_EQ(std::string(items[0].path.Text()), Tree() + "A.TRK");
  EXPECT_EQ(std::string(items[0].extension.Text()), "TRK");
  EXPECT_EQ(items[2].size, 5242880);
  EXPECT_EQ(items[3].size, 0);

  // A file matching two patterns is listed once, at the first.
  ListFolderItems(Tree().c_str(), "*.plt;c*;*.*", nullptr, nullptr, items);
  EXPECT_EQ(Names(items), (std::vector<std::string>{"c.plt", "A.TRK", "b.trk", "d.txt", "sub/", "x.trk/"}));

  // The folder path may end with '/' or not; a missing folder lists nothing.
  ListFolderItems((Tree() + "sub").c_str(), "*.*", nullptr, nullptr, items);
  EXPECT_EQ(items.Count(), 0);
  ListFolderItems((Tree() + "missing/").c_str(), "*.*", nullptr, nullptr, items);
  EXPECT_EQ(items.Count(), 0);
}

TEST(FileList, CallbackHidesEntriesItMarks) {
  struct Seen {
    std::vector<std::string> paths;
  } seen;
  auto callback = [](void* context, Vector<DString>& paths) {
    auto* s = static_cast<Seen*>(context);
    for (int i = 0; i < paths.Count(); ++i) {
      s->paths.push_back(paths[i].Text());
      if (s->paths.back().find(".trk") != std::string::npos) paths[i].At(0) = '*';
    }
  };
  VectorP<TFileItems> items;
  ListFolderItems(Tree().c_str(), "*.trk;*.plt", callback, &seen, items);
  ASSERT_EQ(seen.paths.size(), 5u);
  EXPECT_EQ(seen.paths[2], Tree() + "c.plt");
  // "b.trk" and the folder "x.trk" go; the callback's test is its own (case kept).
  EXPECT_EQ(Names(items), (std::vector<std::string>{"A.TRK", "c.plt", "sub/"}));
  EXPECT_EQ(std::string(items[2].path.Text()), Tree() + "sub");
}

TEST(FileList, SizeAndDateTexts) {
  const std::pair<int64_t, const char*> sizes[] = {
      {0, "0 b"},          {9999, "9999 b"},      {10000, "9Kb"},  {1022975, "998Kb"}, {1023999, "999Kb"},
      {1024000, "0Mb"},    {5242880, "5Mb"},      {3221225472LL, "3072Mb"}};
  for (const auto& [size, text] : sizes) EXPECT_STREQ(SizeText(size).Text(), text) << size;
  VectorP<TFileItems> items;
  ListFolderItems(Tree().c_str(), "b.trk", nullptr, nullptr, items);
  ASSERT_GE(items.Count(), 1);
  EXPECT_STREQ(DateText(items[0].time).Text(), "2023-11-14 22:13:20");
}

TEST(FileList, ColumnSortsAreStrictAndBreakTiesByIndex) {
  VectorP<TFileItems> items;
  // Many equal sizes and times: a comparator calling equal keys "greater"
  // would not be an order at all.
  const char* names[] = {"b", "B", "a", "_", "a2", "A"};
  for (int i = 0; i < 300; ++i) {
    auto* item = new TFileItems;
    item->name = names[i % 6];
    item->size = (i * 7) % 3;
    item->time.FromSeconds(1000.0 * ((i * 5) % 4));
    items.Insert(item);
  }
  for (int column : {kColumnName, kColumnSize, kColumnDate}) {
    const std::vector<int> order = SortedFileItems(items, column);
    ASSERT_EQ(order.size(), 300u);
    for (int i = 0; i < 300; ++i) EXPECT_FALSE(FileItemBefore(items, column, i, i));
    for (size_t i = 1; i < order.size(); ++i) {
      EXPECT_TRUE(FileItemBefore(items, column, order[i - 1], order[i])) << column << " at " << i;
      EXPECT_FALSE(FileItemBefore(items, column, order[i], order[i - 1]));
    }
  }
  // Names byte-wise: capitals before small letters, '_' between.
  const std::vector<int> byName = SortedFileItems(items, kColumnName);
  EXPECT_STREQ(items[byName.front()].name.Text(), "A");
  EXPECT_EQ(byName.front(), 5);
  EXPECT_STREQ(items[byName.back()].name.Text(), "b");
  // Equal sizes keep their listing order.
  const std::vector<int> bySize = SortedFileItems(items, kColumnSize);
  EXPECT_EQ(bySize[0], 0);
  EXPECT_EQ(bySize[1], 3);
  EXPECT_EQ(items[bySize.back()].size, 2);
}

TEST(FileList, SortTheListedFolderBySizeAndDate) {
  VectorP<TFileItems> items;
  ListFolderItems(Tree().c_str(), "*.*", nullptr, nullptr, items);
  // Listed: A.TRK b.trk c.plt d.txt sub/ x.trk/ (folders: size 0, their own times).
  std::vector<std::string> bySize;
  for (int i : SortedFileItems(items, kColumnSize)) bySize.push_back(items[i].name.Text());
  EXPECT_EQ(bySize, (std::vector<std::string>{"sub", "x.trk", "d.txt", "b.trk", "A.TRK", "c.plt"}));
  std::vector<std::string> byDate;
  for (int i : SortedFileItems(items, kColumnDate))
    if (!items[i].folder) byDate.push_back(items[i].name.Text());
  EXPECT_EQ(byDate, (std::vector<std::string>{"c.plt", "b.trk", "d.txt", "A.TRK"}));
}

TEST(FileList, FolderMoves) {
  const std::pair<const char*, const char*> up[] = {
      {"/a/b/", "/a/"}, {"/a/", "/"}, {"/a/b", "/a/"}, {"/a", "/"}, {"ab", "/"}};
  for (const auto& [from, to] : up) {
    DString f(from);
    EXPECT_TRUE(ParentFolder(f)) << from;
    EXPECT_STREQ(f.Text(), to) << from;
  }
  for (const char* stays : {"/", ""}) {
    DString f(stays);
    EXPECT_FALSE(ParentFolder(f));
    EXPECT_STREQ(f.Text(), stays);
  }
  DString f("/a");
  EnterFolder(f, "b c");
  EXPECT_STREQ(f.Text(), "/a/b c/");
  EnterFolder(f, "d");
  EXPECT_STREQ(f.Text(), "/a/b c/d/");
}

TEST(FileList, HomeFolderShowsAsTilde) {
  const char* old = getenv("HOME");
  const std::string saved = old ? old : "";
  setenv("HOME", "/home/ana", 1);
  const std::pair<const char*, const char*> cases[] = {
      {"/home/ana/maps/", "~/maps/"}, {"/home/ana/", "~/"},  {"/home/ana", "~"},
      {"/home/anabel/", "/home/anabel/"}, {"/", "/"},          {"/home/", "/home/"}};
  for (const auto& [path, shown] : cases) EXPECT_STREQ(FolderForDisplay(path).Text(), shown) << path;
  setenv("HOME", "/", 1);  // a home at the top abbreviates nothing
  EXPECT_STREQ(FolderForDisplay("/tmp/").Text(), "/tmp/");
  if (old) setenv("HOME", saved.c_str(), 1);
  else unsetenv("HOME");
}

TEST(FileList, FilterTextAndIcons) {
  TFileFilters filters;
  SplitFilter("Tracks|*.trk;*.plt|All files|*.*|", filters);
  ASSERT_EQ(filters.Count(), 2);
  EXPECT_STREQ(filters.names[1].Text(), "All files");
  EXPECT_STREQ(filters.patterns[0].Text(), "*.trk;*.plt");
  SplitFilter("Tracks|*.trk|Maps", filters);
  EXPECT_EQ(filters.Count(), 1);
  SplitFilter("", filters);
  EXPECT_EQ(filters.Count(), 0);

  const std::pair<const char*, int> icons[] = {
      {"trk", 2}, {"IGC", 2}, {"Plt", 2}, {"imp", 3}, {"MAP", 3}, {"mpv", 3}, {"mpvf", 3}, {"rmap", 3},
      {"ecw", 7}, {"wpt", 4}, {"RTE", 5}, {"qdem", 6}, {"gpx", 7}, {"", 7},   {"tr", 7},
      // Every extension the registry opens as a kind has its picture; what no
      // reader takes without a plug-in (tif, loc) has none.
      {"nmea", 2}, {"tif", 7}, {"zmap", 3}, {"loc", 7}, {"hdr", 6}, {"exe", 7}};
  for (const auto& [ext, icon] : icons) EXPECT_EQ(Icono_Extension(ext), icon) << ext;
}

}  // namespace
