// The user's documents folder as the desktop names it.
#include "platform/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/test_env.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for one scope.
class EnvVar {
 public:
  EnvVar(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    // had_ tells a variable that was unset from one that was empty, so the destructor can put back
    // either.
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~EnvVar() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(Folders, DocumentsFolderFromUserDirs) {
  const std::string root = testenv::ScratchDir() + "docs/";
  // Leftovers of an earlier run could include a user-dirs.dirs, and the first check needs it
  // absent.
  fs::remove_all(root);
  fs::create_directories(root + "config");
  EnvVar home("HOME", root + "home");
  EnvVar xdg("XDG_CONFIG_HOME", root + "config");
  // No user-dirs.dirs: ~/Documents.
  EXPECT_EQ(platform::DocumentsFolder(), root + "home/Documents/");
  // The temporary stream closes at the end of the statement, so the text is on file before the
  // next call reads it.
  std::ofstream(root + "config/user-dirs.dirs") << "# by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\n"
                                                   "XDG_DOCUMENTS_DIR=\"$HOME/Papiers\"\n";
  EXPECT_EQ(platform::DocumentsFolder(), root + "home/Papiers/");
  // An absolute path that already ends in a slash gets no second one.
  std::ofstream(root + "config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n";
  EXPECT_EQ(platform::DocumentsFolder(), "/srv/docs/");
  // A FIFO in its place is not waited on.
  fs::remove(root + "config/user-dirs.dirs");
  ASSERT_EQ(mkfifo((root + "config/user-dirs.dirs").c_str(), 0600), 0);
  EXPECT_EQ(platform::DocumentsFolder(), root + "home/Documents/");
}

}  // namespace

TEST(Folders, CurrentFolderEndsInASlash) {
  const std::string dir = testenv::ScratchDir() + "cwd";
  std::filesystem::create_directories(dir);
  testenv::WorkingFolder here(dir);
  // The expected path is made canonical so that symbolic links in the scratch path do not make the
  // comparison fail.
  EXPECT_EQ(platform::CurrentFolder(), std::filesystem::canonical(dir).string() + "/");
}
