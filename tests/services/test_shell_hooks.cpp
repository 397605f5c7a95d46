// The shell's hooks as the services see them before any window exists.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "core/filenames.h"

#include "services/registra.h"
#include "services/shell_hooks.h"
#include "tests/services/qjx_test_util.h"

namespace {

TEST(ShellHooks, MessagesGoToTheInstalledFunctionOrTheLog) {
  // Static, so the lambda below can write to it without a capture.
  static std::string seen;
  const MessageFunction previous = SetMessageFunction([](void*, const char* text, const char* caption, unsigned flags) {
    seen = std::string(caption) + "|" + text + "|" + std::to_string(flags);
    // An arbitrary number: getting 7 back from ShowMessage shows that the installed function's
    // answer reaches the caller.
    return 7;
  });
  EXPECT_EQ(ShowMessage(nullptr, "File Idioma.DEF not found!", "Error Idioma.DEF", kMessageIconError), 7);
  EXPECT_EQ(seen, "Error Idioma.DEF|File Idioma.DEF not found!|16");
  // Puts back the function found at the start, so the next message goes to the log and not to
  // `seen`.
  SetMessageFunction(previous);

  DString log_path("hooks_log.txt");
  PathInProgramDir(log_path, true);
  // Drops a log left by an earlier run, which could already hold the expected line.
  std::remove(log_path.Text());
  {
    // The inner block ends this object's life before the file is read below.
    TRegistraGPS log("hooks_log.txt");
    EXPECT_EQ(ShowMessage(nullptr, "text", "Idioma", 0), kMessageAnswerOk);
  }
  EXPECT_NE(qjxtest::ReadBytes(log_path.Text()).find("\r\nIdioma: text\r\n"), std::string::npos);
}

TEST(ShellHooks, OptionalLibrariesAndStorageCards) {
  DString text("unchanged");
  EXPECT_TRUE(CheckDllAvailable("zlib.dll", "Error: DLL not found %s", &text));
  EXPECT_STREQ(text.Text(), "unchanged");
  EXPECT_EQ(LoadLibraryNarrow("cellcore.dll"), nullptr);

  const std::string a = qjxtest::Scratch("card1"), b = qjxtest::Scratch("card2");
  mkdir(a.c_str(), 0755);
  mkdir(b.c_str(), 0755);
  setenv("TARVOLIN_STORAGE_CARDS", (a + ":" + b).c_str(), 1);
  TStorageCardData card;
  const int handle = FirstStorageCard(card);
  ASSERT_NE(handle, 0);
  EXPECT_EQ(std::string(card.name.Text()), a);
  ASSERT_TRUE(StorageCardExists(handle, card));
  EXPECT_EQ(std::string(card.name.Text()), b);
  // Asked twice, since the end of the list must hold: after the second card each further call
  // still answers false.
  EXPECT_FALSE(StorageCardExists(handle, card));
  EXPECT_FALSE(StorageCardExists(handle, card));
  setenv("TARVOLIN_STORAGE_CARDS", "", 1);
  EXPECT_EQ(FirstStorageCard(card), 0);
  // The variable belongs to the whole process, so it is removed for the tests that follow.
  unsetenv("TARVOLIN_STORAGE_CARDS");
}

}  // namespace
