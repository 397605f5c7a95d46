// Safe save through the temporary file, and the backup copies: a save either
// replaces the file whole (keeping the old one as ".BAK") or leaves it as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/files.h"
#include "services/fichero.h"
#include "services/ini.h"
#include "services/monitor.h"
#include "tests/common/file_size_limit.h"
#include "tests/services/qjx_test_util.h"

using qjxtest::Exists;
using qjxtest::ReadBytes;
using qjxtest::Scratch;
using qjxtest::WriteBytes;
namespace fs = std::filesystem;

namespace {

// Saves scratch files through TFicheroQJX and TSymbianIniManager, then compares the bytes on disk
// with what was there before. New text collects in a temporary file beside the target, and Close
// decides whether it takes the target's place. The tests stop that step with a size limit, a
// cancel, an abandoned save, an exception or a loop of links, and expect the old state back. Two
// of them check what a save must carry over: permission bits and symbolic links.
constexpr int kSafeText = TFicheroQJX::kWrite | TFicheroQJX::kText | TFicheroQJX::kSafeSave;

// The order of the members matters: temp and bak are built from target, so it must be declared
// first. The suffixes go after the whole name, so "save_normal.txt" gives "save_normal.txt.$$$"
// and "save_normal.txt.BAK".
struct Paths {
  std::string target, temp, bak;
  explicit Paths(const std::string& name)
      : target(Scratch(name)), temp(target + ".$$$"), bak(target + ".BAK") {
    // Leftovers of an earlier run would spoil the checks on which files exist. Removing a name
    // that isn't there just fails, and the result is ignored.
    std::remove(target.c_str());
    std::remove(temp.c_str());
    std::remove(bak.c_str());
  }
};

TEST(FicheroSave, ClosedSaveReplacesTheFileAndKeepsTheOldOne) {
  Paths p("save_normal.txt");
  WriteBytes(p.target, "old content");
  TFicheroQJX f;
  ASSERT_TRUE(f.Abre(p.target.c_str(), kSafeText));
  f.WriteText("new");
  EXPECT_EQ(ReadBytes(p.target), "old content");  // untouched until Close
  EXPECT_TRUE(Exists(p.temp));
  EXPECT_TRUE(f.Close());
  // The trailing space is the separator the text writer puts after each value.
  EXPECT_EQ(ReadBytes(p.target), "new ");
  EXPECT_EQ(ReadBytes(p.bak), "old content");
  EXPECT_FALSE(Exists(p.temp));
}

TEST(FicheroSave, NoBackupWhenThereWasNoFile) {
  Paths p("save_fresh.txt");
  {
    TFicheroQJX f;
    ASSERT_TRUE(f.Abre(p.target.c_str(), kSafeText));
    f.WriteText("first");
  }  // the destructor closes and completes the save
  EXPECT_EQ(ReadBytes(p.target), "first ");
  EXPECT_FALSE(Exists(p.bak));
}

TEST(FicheroSave, AWriteFailureKeepsTheOldFile) {
  Paths p("save_full.bin");
  const std::string old(100, 'o');
  WriteBytes(p.target, old);
  // An older backup must survive too, so the target may not be moved to ".BAK" before the new text
  // is known to be complete.
  WriteBytes(p.bak, "older backup");
  bool closed = true;
  {
    // Declared before f, so it is still alive when f is closed and destroyed.
    testenv::FileSizeLimit limit(4096);
    TFicheroQJX f;
    ASSERT_TRUE(f.Abre(p.target.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kBinary | TFicheroQJX::kSafeSave));
    const std::string big(200000, 'n');
    // 200000 bytes can't fit under the 4096 limit. The result is not looked at here: the error has
    // to stay set through the next write until Close reports it.
    f.WriteBlock(big.data(), static_cast<int64_t>(big.size()));
    f.WriteInt(7);
    closed = f.Close();
    EXPECT_FALSE(f.ErrorText().IsEmpty());
  }
  EXPECT_FALSE(closed);
  EXPECT_EQ(ReadBytes(p.target), old);
  EXPECT_EQ(ReadBytes(p.bak), "older backup");
  EXPECT_FALSE(Exists(p.temp));
}

TEST(FicheroSave, AFailureInTheLastBufferedBytesIsCaughtAtClose) {
  Paths p("save_tail.txt");
  WriteBytes(p.target, "old");
  testenv::FileSizeLimit limit(10);
  TFicheroQJX f;
  ASSERT_TRUE(f.Abre(p.target.c_str(), kSafeText));
  f.WriteText("more than ten bytes, all still in the buffer");
  // The text is 44 characters against a limit of 10, yet no error shows because nothing has been
  // flushed. The flush in Close is the first write that can fail, so its result must count.
  EXPECT_FALSE(f.HasError());
  EXPECT_FALSE(f.Close());
  EXPECT_EQ(ReadBytes(p.target), "old");
  EXPECT_FALSE(Exists(p.temp));
}

TEST(FicheroSave, CancelledAbandonedOrInterruptedSavesKeepTheOldFile) {
  {
    Paths p("save_cancel.bin");
    WriteBytes(p.target, "old");
    TFicheroQJX f;
    ASSERT_TRUE(f.Abre(p.target.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kBinary | TFicheroQJX::kSafeSave));
    TMonitorProc monitor;
    // Cancelled before the write begins, so WriteBlock has to return false, and Close must then
    // refuse the save although the disk reported no error.
    monitor.Cancel();
    const std::string data(100000, 'x');
    EXPECT_FALSE(f.WriteBlock(data.data(), static_cast<int64_t>(data.size()), &monitor, 1000));
    EXPECT_FALSE(f.Close());
    EXPECT_EQ(ReadBytes(p.target), "old");
    EXPECT_FALSE(Exists(p.temp));
  }
  {
    Paths p("save_abandon.txt");
    WriteBytes(p.target, "old");
    TFicheroQJX f;
    ASSERT_TRUE(f.Abre(p.target.c_str(), kSafeText));
    f.WriteText("new");
    f.AbandonSave();
    EXPECT_FALSE(f.Close());
    EXPECT_EQ(ReadBytes(p.target), "old");
    EXPECT_FALSE(Exists(p.temp));
  }
  {
    Paths p("save_throw.txt");
    WriteBytes(p.target, "old");
    try {
      TFicheroQJX f;
      ASSERT_TRUE(f.Abre(p.target.c_str(), kSafeText));
      f.WriteText("half");
      // Unwinding destroys f while it is open. The destructor has to tell this from a normal end
      // of scope, which completes the save as in NoBackupWhenThereWasNoFile.
      throw std::runtime_error("writer failed half way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(ReadBytes(p.target), "old");
    EXPECT_FALSE(Exists(p.temp));
  }
}

TEST(FicheroSave, BackupFlagsNameTheCopy) {
  struct Case {
    int flag;
    const char* backup;
  };
  // For "bk_a.txt" the first flag replaces the extension and the second appends to the full name.
  // Neither case sets kSafeSave, so the backup must work without it.
  const Case cases[] = {{TFicheroQJX::kBackupExt, "bk_a.BAK"}, {TFicheroQJX::kBackupAppend, "bk_a.txt.BAK"}};
  for (const Case& c : cases) {
    const std::string target = Scratch("bk_a.txt");
    const std::string backup = Scratch(c.backup);
    std::remove(backup.c_str());
    // Both cases share the target, and the first leaves "after " in it, so the old text is written
    // again on each pass.
    WriteBytes(target, "before");
    TFicheroQJX f;
    ASSERT_TRUE(f.Abre(target.c_str(), TFicheroQJX::kWrite | TFicheroQJX::kText | c.flag));
    f.WriteText("after");
    ASSERT_TRUE(f.Close());
    EXPECT_EQ(ReadBytes(backup), "before") << c.backup;
    EXPECT_EQ(ReadBytes(target), "after ");
  }
}

}  // namespace

namespace {

// Follows links, so a link gives the mode of its file. The mask drops the file type and keeps the
// permission, set-id and sticky bits: 0100600 becomes 0600. A failed stat gives -1, which equals
// no mode.
int ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// A save keeps what the user set on the file: its permission bits (a private
// 0600 file stays private), and a symbolic link stays a link to the file that
// now holds the new text. The same for the safe save and the INI save.
TEST(FicheroSave, SafeSaveKeepsPermissionBitsAndSymlinks) {
  // ASSERT_TRUE returns only from the lambda, so after a failed save the loop goes on to its own
  // checks.
  const auto save_fichero = [](const std::string& path, const char* text) {
    TFicheroQJX f;
    ASSERT_TRUE(f.Abre(path.c_str(), kSafeText));
    f.WriteText(text);
    ASSERT_TRUE(f.Close());
  };
  const auto save_ini = [](const std::string& path, const char* text) {
    TSymbianIniManager ini;
    ini.Load(path.c_str());
    ASSERT_TRUE(ini.SetValue("S", "k", text));
    ini.Save();
  };
  const std::function<void(const std::string&, const char*)> savers[] = {save_fichero, save_ini};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "safe save" : "INI save");
    const std::string dir = Scratch("keep" + std::to_string(i) + "/");
    fs::remove_all(dir);
    fs::create_directories(dir + "real");
    const std::string file = dir + "real/settings.ini";
    WriteBytes(file, "old");
    // Set explicitly, because a newly created file would normally get wider bits from the umask,
    // and a save that forgot to copy the mode would show.
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    savers[i](file, "one");
    EXPECT_EQ(ModeOf(file), 0600);
    // Searched rather than compared whole, since the INI manager writes the value inside its own
    // layout.
    EXPECT_NE(ReadBytes(file).find("one"), std::string::npos);

    const std::string link = dir + "link.ini";
    // A relative link is resolved from the folder that holds it, so this one leads to dir +
    // "real/settings.ini".
    ASSERT_EQ(::symlink("real/settings.ini", link.c_str()), 0);
    savers[i](link, "two");
    struct stat st;
    // lstat describes the link itself; stat would follow it and S_ISLNK could not be true.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_NE(ReadBytes(file).find("two"), std::string::npos);
    EXPECT_EQ(ModeOf(file), 0600);
  }
}

// A name that is a loop of links names no file: the save fails with a clear
// error, both links stay as they were and nothing is left beside them.
TEST(FicheroSave, SaveOntoALoopOfLinksFailsAndKeepsTheLinks) {
  const std::string dir = Scratch("loop/");
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string a = dir + "a.txt", b = dir + "b.txt";
  // symlink doesn't need its target to exist, so a.txt can point to b.txt before that is made.
  ASSERT_EQ(::symlink("b.txt", a.c_str()), 0);
  ASSERT_EQ(::symlink("a.txt", b.c_str()), 0);
  const auto links_untouched = [&] {
    EXPECT_EQ(fs::read_symlink(a), "b.txt");
    EXPECT_EQ(fs::read_symlink(b), "a.txt");
    // Exactly two entries means that no temporary file or backup was left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
  };

  TFicheroQJX f;
  // The loop is refused on opening, before any text is written.
  EXPECT_FALSE(f.Abre(a.c_str(), kSafeText));
  EXPECT_EQ(f.ErrorText(), "The file is a symbolic link that leads to no file (a loop of links)");
  links_untouched();

  TSymbianIniManager ini;
  ini.Load(a.c_str());
  ASSERT_TRUE(ini.SetValue("S", "k", "v"));
  ini.Save();
  links_untouched();

  const std::string temp = dir + "new.txt";
  WriteBytes(temp, "new");
  EXPECT_FALSE(platform::ReplaceFileNarrow(temp.c_str(), a.c_str()));
  EXPECT_EQ(errno, ELOOP);
  // Has to go before the last check, which would otherwise count three entries.
  fs::remove(temp);
  links_untouched();
}

}  // namespace
