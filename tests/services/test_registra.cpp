// The log file: layout, rotation, the program log and concurrent writers.
#include <gtest/gtest.h>

#include <cctype>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/error_pr.h"
#include "core/filenames.h"
#include "services/registra.h"
#include "tests/common/wait.h"
#include "tests/services/qjx_test_util.h"

using qjxtest::Exists;
using qjxtest::ReadBytes;
using qjxtest::WriteBytes;

namespace {

std::string UserPath(const char* name) {
  DString p(name);
  PathInProgramDir(p, true);
  return p.Text();
}

const std::string kStars(64, '*');
// The text with every time stamp "YYYY-MM-DD hh:mm:ss" replaced by "<T>".
std::string MaskStamps(const std::string& text) {
  static const char kShape[] = "dddd-dd-dd dd:dd:dd";
  const size_t n = sizeof kShape - 1;
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool stamp = i + n <= text.size();
    for (size_t k = 0; stamp && k < n; ++k)
      stamp = kShape[k] == 'd' ? std::isdigit(static_cast<unsigned char>(text[i + k])) != 0
                               : text[i + k] == kShape[k];
    if (stamp) {
      out += "<T>";
      i += n;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// "T<0-3> entry <number> end", with or without a time stamp in front.
bool IsThreadEntry(std::string line) {
  line = MaskStamps(line);
  if (line.rfind("<T>  ", 0) == 0) line.erase(0, 5);
  if (line.size() < 13 || line[0] != 'T' || line[1] < '0' || line[1] > '3') return false;
  if (line.compare(2, 7, " entry ") != 0 || line.compare(line.size() - 4, 4, " end") != 0) return false;
  const std::string number = line.substr(9, line.size() - 13);
  return !number.empty() && number.find_first_not_of("0123456789") == std::string::npos;
}

TEST(Registra, ANewLogStartsWithTheHeaderAndTheStartEntry) {
  const std::string path = UserPath("layout.log");
  std::remove(path.c_str());
  {
    TRegistra log("layout.log");
    EXPECT_EQ(std::string(log.Path().Text()), path);
    EXPECT_EQ(std::string(log.OldPath().Text()), UserPath("layout.OLD"));
    log.Write("plain", false).Write("stamped", true) << "a" << 'b' << 42;
  }
  const std::string text = ReadBytes(path);
  EXPECT_EQ(MaskStamps(text), "\r\n*****\r\n" + kStars + "\r\n<T> Start\r\n\r\nplain\r\n<T>  stamped\r\na\r\nb\r\n42\r\nfin\n");
}

TEST(Registra, RotatesAtTheThresholdAndReplacesTheOldFile) {
  const std::string path = UserPath("rot.log");
  const std::string old = UserPath("rot.OLD");
  WriteBytes(old, "an older log");
  std::remove(path.c_str());
  TRegistra log("rot.log");
  // Fill the log to a few bytes under the threshold.
  const std::string start = ReadBytes(path);
  WriteBytes(path, start + std::string(TRegistra::kRotateSize - 5 - start.size(), '.'));
  log.Write("over the line", false);
  const std::string moved = ReadBytes(old);
  EXPECT_EQ(moved.size(), TRegistra::kRotateSize - 5 + 2 + 13);
  EXPECT_EQ(moved.substr(moved.size() - 15), "\r\nover the line");
  EXPECT_EQ(ReadBytes(path), " ");
  log.Write("next", false);
  EXPECT_EQ(ReadBytes(path), "\r\n*****\r\nnext");
}

TEST(Registra, AnEntryWithALineFeedClosesTheFileAndReopeningKeepsIt) {
  const std::string path = UserPath("reopen.log");
  std::remove(path.c_str());
  TRegistra log("reopen.log");
  log.Write("two\nlines", false);
  const std::string before = ReadBytes(path);
  log.Write("more", false);
  EXPECT_EQ(ReadBytes(path), before + "\r\nmore");
}

TEST(Registra, AnUnwritableLogIsQuiet) {
  const std::string path = UserPath("folder.log");
  std::remove(path.c_str());
  mkdir(path.c_str(), 0700);  // a folder where the file should be
  TRegistra log("folder.log");
  log.Write("lost", true);
  EXPECT_TRUE(DirectoryExists(path.c_str()));
}

TEST(Registra, AFailedRotationStopsTheLogQuietly) {
  const std::string path = UserPath("dead.log");
  const std::string old = UserPath("dead.OLD");
  std::remove(path.c_str());
  std::remove(old.c_str());
  TRegistra log("dead.log");
  // The descriptor the log is about to get is the lowest free one.
  const int log_fd = dup(0);
  close(log_fd);
  const std::string kilobyte(1000, 'k');
  log.Write(kilobyte.c_str(), false);  // no line feed: the file stays open
  while (FileSizeOf(path.c_str()) < TRegistra::kRotateSize - 2000) log.Write(kilobyte.c_str(), false);
  {
    // No descriptor at or above the log's may be opened: once the log closes
    // its file for the rotation, the new file cannot be created.
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(log_fd);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    log.Write(kilobyte.c_str(), false);
    log.Write(kilobyte.c_str(), false);
    setrlimit(RLIMIT_NOFILE, &saved);
  }
  EXPECT_TRUE(Exists(old));
  EXPECT_FALSE(Exists(path));
  log.Write("after the failure", true);  // silent, and nothing is created
  EXPECT_FALSE(Exists(path));
}

TEST(Registra, ProgramLogTakesErrorRecordsAndGlobalLines) {
  const std::string path = UserPath("gps_test.txt");
  std::remove(path.c_str());
  {
    // On the heap: the thread checker takes a mutex left on the stack by an
    // earlier test for this log's own, and sees a lock order that never was.
    auto propio = std::make_unique<TRegistraGPS>("gps_test.txt");
    TRegistraGPS& gps = *propio;
    EXPECT_EQ(GlobalLog(), &gps);
    ResetCommErrorLog();
    gps.Anota_Error("Timeout", "COM3");
    gps.Anota_Error("Timeout", "COM3");  // the same line again: not written
    TErrorPr e(1, "Checksum", "GGA", "x");
    LogGlobal("global line");
    for (int i = 0; i < 30; ++i) gps.Anota_Error("Other", std::to_string(i).c_str());
  }
  EXPECT_EQ(GlobalLog(), nullptr);
  const std::string text = ReadBytes(path);
  EXPECT_NE(text.find("\r\nCOMM Error: Timeout COM3\r\nCOMM Error: Checksum GGA x\r\nglobal line\r\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("COMM Error: Timeout COM3", text.find("Timeout COM3") + 1), std::string::npos);
  // 19 calls in all: three above and sixteen of the loop (0-15).
  EXPECT_NE(text.find("COMM Error: Other 15\r\n"), std::string::npos);
  EXPECT_EQ(text.find("COMM Error: Other 16"), std::string::npos);
  ResetCommErrorLog();
}

TEST(Registra, ConcurrentWritersGiveOnlyWholeLines) {
  const std::string path = UserPath("threads.log");
  std::remove(path.c_str());
  {
    TRegistra log("threads.log");
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
      writers.emplace_back([&log, t] {
        for (int i = 0; i < 1000; ++i) {
          const std::string entry = "T" + std::to_string(t) + " entry " + std::to_string(i) + " end";
          log.Write(entry.c_str(), (i % 2) == 0);
        }
      });
    }
    for (std::thread& w : writers) w.join();
  }
  const std::string text = ReadBytes(path);
  size_t start = text.find(" Start\r\n");
  ASSERT_NE(start, std::string::npos);
  start += 8;
  int entries = 0;
  for (size_t pos = start; pos < text.size();) {
    ASSERT_EQ(text.compare(pos, 2, "\r\n"), 0) << "at " << pos;
    pos += 2;
    size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    if (line != "fin\n") {
      EXPECT_TRUE(IsThreadEntry(line)) << line;
      ++entries;
    }
    pos = end;
  }
  EXPECT_EQ(entries, 4000);
}

// Threads that log while the global log ends (as at exit) never reach a freed
// log: the end waits for lines under way, and later lines are dropped.
TEST(Registra, LoggingWhileTheGlobalLogIsDestroyed) {
  std::atomic<bool> stop{false};
  std::atomic<int> lines{0};
  std::vector<std::thread> writers;
  for (int round = 0; round < 20; ++round) {
    auto* log = new TRegistraGPS("race_test.txt");
    if (round == 0) {
      for (int i = 0; i < 3; ++i)
        writers.emplace_back([&] {
          while (!stop.load()) {
            LogGlobal("from a worker");
            lines.fetch_add(1);
          }
        });
    }
    const int seen = lines.load();
    EXPECT_TRUE(testenv::WaitUntil([&] { return lines.load() >= seen + 3; }));
    delete log;
  }
  stop.store(true);
  for (std::thread& t : writers) t.join();
  EXPECT_EQ(GlobalLog(), nullptr);

  // A closed log writes nothing more, and stays usable.
  auto cerrado = std::make_unique<TRegistraGPS>("closed_test.txt");  // on the heap, as above
  TRegistraGPS& log = *cerrado;
  log.Write("last line", false);
  log.Close();
  EXPECT_EQ(GlobalLog(), nullptr);
  const std::string before = ReadBytes(log.Path().Text());
  log.Write("after the end", true);
  LogGlobal("after the end");
  EXPECT_EQ(ReadBytes(log.Path().Text()), before);
  EXPECT_NE(before.find("fin"), std::string::npos);
}

}  // namespace
