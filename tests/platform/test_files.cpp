// File-system calls with 8-bit paths.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/append_file.h"
#include "platform/files.h"
#include "platform/thread.h"
#include "tests/common/file_size_limit.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"

namespace {

std::string Dir(const std::string& name) {
  const std::string d = testenv::ScratchDir() + name;
  mkdir(d.c_str(), 0755);
  return d;
}

void Put(const std::string& utf8_path, const std::string& bytes) {
  std::ofstream(utf8_path, std::ios::binary) << bytes;
}

std::string Get(const std::string& utf8_path) {
  std::ifstream f(utf8_path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

TEST(PlatformFiles, WildcardsIgnoreCase) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.*", "README", true},     {"*.*", ".hidden", true},   {"*.map", "A.MAP", true},
      {"*.map", "a.mapx", false},  {"a?c", "abc", true},       {"a?c", "ac", false},
      {"*b*b*", "abxxbz", true},   {"*", "", true},            {"TarvoTMProy_*.dat", "tarvotmproy_utm.DAT", true},
      {"x", "xx", false},
      // Accented Latin letters fold by character; other scripts keep their case.
      {"\xC3\x89t\xC3\xA9*", "\xC3\xA9T\xC3\x89.txt", true},
      {"\xD0\x96*", "\xD0\xB6.gpx", false},
      // '?' is one character, however many bytes; a byte that is no character is one.
      {"a?c", "a\xD0\x96" "c", true},    {"a?c", "a\xF0\x9F\x98\x80" "c", true}, {"caf?.gpx", "caf\xE9.gpx", true},
      {"caf\xE9.*", "CAF\xE9.gpx", true}, {"caf\xE9.*", "caf\xC3\xA9.gpx", false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::WildcardMatch(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

TEST(PlatformFiles, ListingIsSortedWithoutCaseAndNamesAre8Bit) {
  const std::string d = Dir("listing");
  Put(d + "/b.txt", "");
  Put(d + "/A.txt", "");
  Put(d + "/\xC3\x89t\xC3\xA9.txt", "xyz");  // "ete" with accents, the first capital
  Put(d + "/\xE9z.txt", "ab");                 // a Latin-1 name: no valid UTF-8
  Put(d + "/\xC3\xA9" "a.txt", "");
  Put(d + "/C.dat", "");
  mkdir((d + "/a folder").c_str(), 0755);
  std::vector<platform::FolderEntry> entries;
  ASSERT_TRUE(platform::ListFolder(d.c_str(), "*.*", &entries));
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  // Names come byte for byte; an accented capital sorts with its small letter, and a
  // byte that is no character after every character.
  EXPECT_EQ(names, (std::vector<std::string>{"a folder", "A.txt", "b.txt", "C.dat", "\xC3\xA9" "a.txt",
                                             "\xC3\x89t\xC3\xA9.txt", "\xE9z.txt"}));
  EXPECT_TRUE(entries[0].is_folder);
  EXPECT_EQ(entries[5].size, 3);
  EXPECT_EQ(entries[6].size, 2);
  // The name listed opens the file it names.
  platform::File f;
  ASSERT_TRUE(f.Open((d + "/" + entries[6].name).c_str(), platform::File::kRead, platform::File::kOpenExisting));
  char bytes[2] = {};
  EXPECT_EQ(f.Read(bytes, 2), 2);
  EXPECT_EQ(std::string(bytes, 2), "ab");
  ASSERT_TRUE(platform::ListFolder(d.c_str(), "*.TXT", &entries));
  EXPECT_EQ(entries.size(), 5u);
  EXPECT_FALSE(platform::ListFolder((d + "/none").c_str(), "*.*", &entries));
}

TEST(PlatformFiles, ListingMarksSymbolicLinks) {
  const std::string d = Dir("links");
  Put(d + "/file", "abc");
  mkdir((d + "/folder").c_str(), 0755);
  ASSERT_EQ(symlink("folder", (d + "/to-folder").c_str()), 0);
  ASSERT_EQ(symlink("file", (d + "/to-file").c_str()), 0);
  std::vector<platform::FolderEntry> entries;
  ASSERT_TRUE(platform::ListFolder(d.c_str(), "*.*", &entries));
  ASSERT_EQ(entries.size(), 4u);
  // A link describes its target and says it is a link.
  EXPECT_FALSE(entries[0].is_link);
  EXPECT_FALSE(entries[1].is_link);
  EXPECT_EQ(entries[2].name, "to-file");
  EXPECT_TRUE(entries[2].is_link);
  EXPECT_EQ(entries[2].size, 3);
  EXPECT_TRUE(entries[3].is_link);
  EXPECT_TRUE(entries[3].is_folder);
  EXPECT_EQ(entries[3].inode, entries[1].inode);
}

TEST(PlatformFiles, CopyMoveReplaceDelete) {
  const std::string d = Dir("ops");
  const std::string a = d + "/a", b = d + "/b", c = d + "/c";
  Put(a, "alpha");
  Put(b, "beta");
  EXPECT_FALSE(platform::CopyFileNarrow(a.c_str(), b.c_str(), true));
  EXPECT_EQ(Get(b), "beta");
  EXPECT_TRUE(platform::CopyFileNarrow(a.c_str(), b.c_str(), false));
  EXPECT_EQ(Get(b), "alpha");
  EXPECT_TRUE(platform::CopyFileNarrow(a.c_str(), c.c_str(), true));
  EXPECT_EQ(Get(c), "alpha");
  EXPECT_FALSE(platform::CopyFileNarrow((d + "/missing").c_str(), c.c_str(), false));
  Put(c, "gamma");
  EXPECT_FALSE(platform::MoveFileNarrow(a.c_str(), c.c_str()));  // no overwrite
  EXPECT_EQ(Get(c), "gamma");
  EXPECT_TRUE(platform::ReplaceFileNarrow(a.c_str(), c.c_str()));
  EXPECT_EQ(Get(c), "alpha");
  EXPECT_EQ(platform::GetFileAttributesNarrow(a.c_str()), -1);
  EXPECT_TRUE(platform::MoveFileNarrow(c.c_str(), a.c_str()));
  EXPECT_TRUE(platform::DeleteFileNarrow(a.c_str()));
  EXPECT_FALSE(platform::DeleteFileNarrow(a.c_str()));
  EXPECT_TRUE(platform::CreateDirectoryNarrow((d + "/sub").c_str()));
  EXPECT_FALSE(platform::CreateDirectoryNarrow((d + "/sub").c_str()));
  EXPECT_TRUE(platform::GetFileAttributesNarrow((d + "/sub").c_str()) & platform::kFileAttrFolder);
  EXPECT_FALSE(platform::GetFileAttributesNarrow(b.c_str()) & platform::kFileAttrFolder);
  EXPECT_FALSE(platform::DeleteFileNarrow((d + "/sub").c_str()));  // not a folder remover
}

TEST(PlatformFiles, OpenFileReadsWritesAndSeeks) {
  const std::string d = Dir("handle");
  const std::string p = d + "/f.bin";
  platform::File f;
  EXPECT_FALSE(f.Open(p.c_str(), platform::File::kRead, platform::File::kOpenExisting));
  ASSERT_TRUE(f.Open(p.c_str(), platform::File::kReadWrite, platform::File::kCreateAlways));
  ASSERT_TRUE(f.Write("0123456789", 10));
  EXPECT_EQ(f.Size(), 10);
  EXPECT_EQ(f.Seek(4), 4);
  char buf[8] = {};
  EXPECT_EQ(f.Read(buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "456");
  EXPECT_EQ(f.ReadAt(8, buf, 8), 2);
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_EQ(f.Seek(0, 1), 7);  // ReadAt did not move the position
  EXPECT_TRUE(f.Truncate(5));
  EXPECT_TRUE(f.Sync());
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(Get(p), "01234");
  EXPECT_FALSE(f.Open(d.c_str(), platform::File::kRead, platform::File::kOpenExisting));  // a folder
  ASSERT_TRUE(f.Open(p.c_str(), platform::File::kWrite, platform::File::kOpenAlways, true));
  ASSERT_TRUE(f.Write("+", 1));
  f.Close();
  EXPECT_EQ(Get(p), "01234+");
}

// A sync handed to the sync thread: the file may be written on and closed while it
// runs, a later Sync waits for it, and a sync that cannot start (no descriptor
// left for the sync thread's copy) is reported once, by the next question.
TEST(PlatformFiles, SyncSoonRunsAsideAndReportsItsFailureOnce) {
  const std::string p = Dir("sync") + "/log.txt";
  platform::File f;
  ASSERT_TRUE(f.Open(p.c_str(), platform::File::kWrite, platform::File::kCreateAlways, true));
  for (int i = 0; i < 20; ++i) {
    ASSERT_TRUE(f.Write("B\n", 2));
    f.SyncSoon();
  }
  EXPECT_TRUE(f.Sync());
  EXPECT_TRUE(f.SyncedWell());
  ASSERT_TRUE(f.Write("E\n", 2));
  f.SyncSoon();
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(Get(p).size(), 42u);

  ASSERT_TRUE(f.Open(p.c_str(), platform::File::kWrite, platform::File::kOpenExisting, true));
  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  rlimit low = old;
  low.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> fillers;
  for (int fd; (fd = open("/dev/null", O_RDONLY)) >= 0;) fillers.push_back(fd);
  f.SyncSoon();
  const bool failed = !f.SyncedWell();
  const int error = f.Error();
  for (const int fd : fillers) close(fd);
  setrlimit(RLIMIT_NOFILE, &old);
  EXPECT_TRUE(failed);
  EXPECT_EQ(error, EMFILE);
  EXPECT_TRUE(f.SyncedWell());  // told once
  ASSERT_TRUE(f.Write("F\n", 2));
  EXPECT_TRUE(f.Sync());
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(Get(p).size(), 44u);
}

// Appends made on the file thread: in the order asked, each in one write, all
// of them made before Close closes (and syncs) the file; a file another writer
// replaced or grew takes no further append (Stale), so neither file gets a
// record out of place.
TEST(PlatformAppendFile, AppendsInOrderUntilTheFileIsNoLongerTheOneOpened) {
  const std::string p = Dir("append") + "/log.txt";
  const struct {
    const char* que;
    std::function<void()> cambio;  // between the appends; null: none
    platform::AppendFile::State estado;
    std::string queda;
  } casos[] = {
      {"untouched", nullptr, platform::AppendFile::State::kWritten, "H\n" + std::string(200, 'B') + "E\n"},
      {"replaced", [&p] { Put(p + ".x", "X\n"); std::rename((p + ".x").c_str(), p.c_str()); },
       platform::AppendFile::State::kStale, "X\n"},
      {"grown by another writer", [&p] { std::ofstream(p, std::ios::app) << "Y\n"; },
       platform::AppendFile::State::kStale, "H\n" + std::string(200, 'B') + "Y\n"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.que);
    Put(p, "H\n");
    platform::AppendFile f;
    int error = 0;
    ASSERT_TRUE(f.Open(p.c_str(), &error)) << error;
    for (int i = 0; i < 100; ++i) f.Append("BB", i % 10 == 0);
    if (c.cambio) {
      EXPECT_EQ(f.Check(true, &error), platform::AppendFile::State::kWritten);
      c.cambio();
    }
    f.Append("E\n", true);
    EXPECT_EQ(f.Check(true, &error), c.estado);
    f.Close();
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(Get(p), c.queda);
  }
  platform::AppendFile f;
  int error = 0;
  EXPECT_FALSE(f.Open((p + ".none").c_str(), &error));
  EXPECT_EQ(error, ENOENT);
}

// Holds the process's file thread until Release (or the end of the object):
// the appends made meanwhile wait for it.
class FileThreadHeld {
 public:
  FileThreadHeld() {
    platform::QueueFileWork([e = released_] { e->Wait(static_cast<uint32_t>(testenv::kWaitBound.count())); });
  }
  ~FileThreadHeld() { Release(); }
  FileThreadHeld(const FileThreadHeld&) = delete;
  FileThreadHeld& operator=(const FileThreadHeld&) = delete;
  void Release() { released_->Set(); }

 private:
  std::shared_ptr<platform::Event> released_ = std::make_shared<platform::Event>(false);
};

// Appends handed over while the file thread is busy elsewhere (a disk slow for
// a while): the caller goes on without waiting for sixteen of them, they reach
// the file in the order asked once the file thread comes back, and all of them
// are in the file when it is closed and when the process exits.
TEST(PlatformAppendFile, AppendsWaitingForTheFileThreadReachTheFileInOrder) {
  const std::string p = Dir("append") + "/waiting.txt";
  constexpr int kRegistros = 16;
  std::string todos = "H\n";
  for (int i = 0; i < kRegistros; ++i) todos += "R" + std::to_string(i) + "\n";
  const auto anyade = [](platform::AppendFile& f) {
    for (int i = 0; i < kRegistros; ++i) f.Append("R" + std::to_string(i) + "\n", i == kRegistros / 2);
  };
  Put(p, "H\n");
  {
    platform::AppendFile f;
    int error = 0;
    ASSERT_TRUE(f.Open(p.c_str(), &error)) << error;
    FileThreadHeld ocupado;
    std::atomic<bool> hechos{false};
    std::thread t([&] {
      anyade(f);
      hechos = true;
    });
    EXPECT_TRUE(testenv::WaitUntil([&] { return hechos.load(); })) << "the appends waited for the file thread";
    EXPECT_EQ(Get(p), "H\n");
    ocupado.Release();
    t.join();
    EXPECT_EQ(f.Check(true, &error), platform::AppendFile::State::kWritten);
    f.Close();
    EXPECT_EQ(Get(p), todos);
  }
  Put(p, "H\n");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::AppendFile f;
        int error = 0;
        if (!f.Open(p.c_str(), &error)) std::_Exit(1);
        FileThreadHeld ocupado;
        anyade(f);
        ocupado.Release();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(Get(p), todos);
}

// A full disk (a file size limit) takes part of a write: the appends it took
// whole stay, the rest is cut back off, the file is Failed with the reason, and
// the appends after it are not made even once there is room (they would leave
// a gap). The same whether the appends went out one write each or, having
// waited together, in one.
TEST(PlatformAppendFile, APartWrittenAppendIsCutBackAndTheLaterOnesDropped) {
  const std::string p = Dir("append") + "/full.txt";
  for (const bool juntos : {false, true}) {
    SCOPED_TRACE(juntos ? "one write" : "a write each");
    Put(p, "H\n");
    platform::AppendFile f;
    int error = 0;
    ASSERT_TRUE(f.Open(p.c_str(), &error));
    {
      testenv::FileSizeLimit lleno(10);
      std::unique_ptr<FileThreadHeld> ocupado;
      if (juntos) ocupado = std::make_unique<FileThreadHeld>();
      f.Append("B1\n", false);
      f.Append("B2-long\n", false);
      ocupado.reset();
      EXPECT_EQ(f.Check(true, &error), platform::AppendFile::State::kFailed);
      EXPECT_EQ(error, EFBIG);
    }
    f.Append("B3\n", true);
    EXPECT_EQ(f.Check(true, &error), platform::AppendFile::State::kFailed);
    f.Close();
    EXPECT_EQ(Get(p), "H\nB1\n");
  }
}

TEST(PlatformFiles, StorageCardsFromTheOverride) {
  const std::string a = Dir("cardB"), b = Dir("cardA");
  setenv("TARVOLIN_STORAGE_CARDS", (a + ":" + b + "/:" + testenv::ScratchDir() + "nocard").c_str(), 1);
  EXPECT_EQ(platform::StorageCards(), (std::vector<std::string>{b, a}));
  unsetenv("TARVOLIN_STORAGE_CARDS");
}

// A FIFO (or a dangling link) named like a data file: scans leave it out, and
// opening, copying or reading it as settings fails at once instead of waiting
// for a writer that never comes.
TEST(PlatformFiles, FifoNamedLikeAFileNeverBlocks) {
  using platform::File;
  const std::string d = Dir("fifo") + "/";
  ASSERT_EQ(mkfifo((d + "TarvoTMProy_pipe.dat").c_str(), 0644), 0);
  ASSERT_EQ(symlink((d + "gone.dat").c_str(), (d + "TarvoTMProy_link.dat").c_str()), 0);
  Put(d + "TarvoTMProy_real.dat", "x");
  mkdir((d + "sub.dat").c_str(), 0755);

  std::vector<platform::FolderEntry> entries;
  ASSERT_TRUE(platform::ListFolder(d.c_str(), "*.dat", &entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "sub.dat");
  EXPECT_TRUE(entries[0].is_folder);
  EXPECT_EQ(entries[1].name, "TarvoTMProy_real.dat");

  const std::string pipe = d + "TarvoTMProy_pipe.dat";
  for (const File::Access access : {File::kRead, File::kWrite, File::kReadWrite}) {
    File f;
    EXPECT_FALSE(f.Open(pipe.c_str(), access, File::kOpenExisting));
    EXPECT_NE(f.Error(), 0);
  }
  File folder;
  EXPECT_FALSE(folder.Open((d + "sub.dat").c_str(), File::kRead, File::kOpenExisting));
  EXPECT_EQ(folder.Error(), EISDIR);
  EXPECT_FALSE(platform::CopyFileNarrow(pipe.c_str(), (d + "copy.dat").c_str(), false));
  // A regular file still opens for blocking reads and writes.
  File real;
  ASSERT_TRUE(real.Open((d + "TarvoTMProy_real.dat").c_str(), File::kReadWrite, File::kOpenExisting));
  char c = 0;
  EXPECT_EQ(real.Read(&c, 1), 1);
  EXPECT_EQ(c, 'x');
}

// Private temporary folders: generated names under $TMPDIR, only the user may
// enter them, and an empty one can be removed.
TEST(PlatformFiles, PrivateTemporaryFolders) {
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  const std::string base = testenv::ScratchDir() + "tmpbase";
  ::mkdir(base.c_str(), 0755);
  setenv("TMPDIR", base.c_str(), 1);
  const std::string a = platform::MakePrivateTempFolder(), b = platform::MakePrivateTempFolder();
  if (old) setenv("TMPDIR", saved.c_str(), 1);
  else unsetenv("TMPDIR");
  ASSERT_FALSE(a.empty());
  EXPECT_NE(a, b);
  EXPECT_NE(a.find("tmpbase/tarvolin-"), std::string::npos);
  struct stat st;
  ASSERT_EQ(::stat(a.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::ofstream(a + "/x") << "x";
  EXPECT_FALSE(platform::RemoveFolderNarrow(a.c_str()));  // not empty
  EXPECT_TRUE(platform::DeleteFileNarrow((a + "/x").c_str()));
  EXPECT_TRUE(platform::RemoveFolderNarrow(a.c_str()));
  EXPECT_TRUE(platform::RemoveFolderNarrow(b.c_str()));
  EXPECT_EQ(::access(a.c_str(), F_OK), -1);
}

}  // namespace
