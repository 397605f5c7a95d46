// Fatal errors, the error record and the "COMM Error: " lines of the program log.
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/dstring.h"
#include "core/error_pr.h"
#include "core/fatal.h"

namespace {

// Captures what reaches the program log.
std::mutex g_lines_mutex;
std::vector<std::string> g_lines;
bool g_fail_writes = false;

void CaptureLine(const char* line) {
  if (g_fail_writes) throw std::runtime_error("log unavailable");
  std::lock_guard<std::mutex> lock(g_lines_mutex);
  g_lines.push_back(line);
}

class ProgramLogTest : public testing::Test {
 protected:
  void SetUp() override {
    g_lines.clear();
    g_fail_writes = false;
    previous_ = SetProgramLogWriter(&CaptureLine);
    ResetCommErrorLog();
  }
  void TearDown() override {
    SetProgramLogWriter(previous_);
    ResetCommErrorLog();
  }
  ProgramLogWriter previous_ = nullptr;
};

// How a throwing call looks to the handlers of a catch-all site: which handler took
// it and, for a fatal error, its message.
struct Caught {
  bool by_std_exception = false;
  bool by_catch_all = false;
  std::string message;
};

template <class F>
Caught Catch(F raise) {
  Caught c;
  try {
    raise();
  } catch (const std::exception&) {
    c.by_std_exception = true;
  } catch (...) {
    c.by_catch_all = true;
    try {
      throw;
    } catch (const TXErrorFatal& e) {
      c.message = e.Message();
    } catch (...) {
    }
  }
  return c;
}

TEST(FatalError, ReachesOnlyTheCatchAllHandler) {
  // Longer than any fixed buffer: a language-file error quotes eight lines of it.
  std::string long_text(16000, 'x');
  long_text.back() = 'y';
  struct Row {
    const char* what;
    std::function<void()> raise;
    std::string message;
  };
  const std::vector<Row> rows = {
      {"text", [] { RaiseFatalError("Error en Lee_Vector"); }, "Error en Lee_Vector"},
      {"DString", [] { RaiseFatalError(DString("matrix sizes differ")); }, "matrix sizes differ"},
      {"null text", [] { RaiseFatalError(static_cast<const char*>(nullptr)); }, ""},
      {"container error", [] { RaiseContainerError(7); }, "VQMerr:7"},
      {"long text is kept whole", [&] { RaiseFatalError(long_text.c_str()); }, long_text},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Caught c = Catch(row.raise);
    EXPECT_FALSE(c.by_std_exception);
    EXPECT_TRUE(c.by_catch_all);
    EXPECT_EQ(c.message, row.message);
  }
}

TEST(FatalError, ContainerErrorCarriesItsNumber) {
  try {
    RaiseContainerError(15);
  } catch (const TXErrorVectoresQM& e) {
    EXPECT_EQ(e.Id(), 15);
    EXPECT_STREQ(e.Message(), "VQMerr:15");
    return;
  }
  FAIL() << "not raised";
}

TEST_F(ProgramLogTest, RecordLogsOnceWhenBuiltAndNeverWhenCopied) {
  TErrorPr caught;
  try {
    LanzaError(1, "Error", "detail", "x");
  } catch (TErrorPr e) {  // by value, as the callers do: another copy
    caught = e;
  }
  EXPECT_EQ(caught.message, "Error");
  EXPECT_EQ(caught.detail, "detail x");
  EXPECT_EQ(caught.code, 1);
  EXPECT_EQ(caught.flag, 0);
  TErrorPr copy(caught);
  TErrorPr assigned;
  assigned = copy;
  try {
    LanzaError(assigned);  // rethrowing an existing record does not log either
  } catch (const TErrorPr& e) {
    EXPECT_EQ(e.detail, "detail x");
  }
  ASSERT_EQ(g_lines.size(), 1u);
  EXPECT_EQ(g_lines[0], "COMM Error: Error detail x");
}

TEST_F(ProgramLogTest, RecordTextsAndTheirLine) {
  struct Row {
    int code;
    const char* message;
    const char* detail;
    const char* extra;
    const char* want_detail;
    const char* want_line;
  };
  const Row rows[] = {
      {0, "NOP", nullptr, nullptr, "", "COMM Error: NOP "},
      {1, nullptr, nullptr, nullptr, "", "COMM Error:  "},
      {1, "Timeout", nullptr, "COM3", " COM3", "COMM Error: Timeout  COM3"},
      {1, "Bad packet", "id=12", nullptr, "id=12", "COMM Error: Bad packet id=12"},
  };
  for (const Row& row : rows) {
    ResetCommErrorLog();
    g_lines.clear();
    const TErrorPr e(row.code, row.message, row.detail, row.extra);
    EXPECT_EQ(e.message, row.message ? row.message : "");
    EXPECT_EQ(e.detail, row.want_detail);
    EXPECT_EQ(e.code, row.code);
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], row.want_line);
  }
  const TErrorPr empty;
  EXPECT_TRUE(empty.message.IsEmpty());
  EXPECT_TRUE(empty.detail.IsEmpty());
  EXPECT_EQ(empty.code, 0);
  EXPECT_EQ(g_lines.size(), 1u);  // the default record writes nothing
}

TEST_F(ProgramLogTest, FailingLogWriteMarksTheMessage) {
  g_fail_writes = true;
  try {
    LanzaError(1, "Error", "detail");
  } catch (const TErrorPr& e) {
    EXPECT_EQ(e.message, "Error(...)");
    EXPECT_EQ(e.detail, "detail");
    EXPECT_EQ(e.code, 1);
    return;
  }
  FAIL() << "not thrown";
}

TEST_F(ProgramLogTest, AtMostNineteenCallsWriteAndRepeatsAreSkipped) {
  // Every call counts, including skipped repeats: the 19 calls below write 5 lines
  // (a repeat is skipped only right after itself), and nothing after them writes.
  const char* calls[] = {"A", "A", "B", "A", "A", "C", "C", "C", "C", "C",
                         "C", "C", "C", "C", "C", "C", "C", "C", "D"};
  for (const char* m : calls) Anota_Error(m, "d");
  Anota_Error("E", "d");
  Anota_Error("F", "d");
  const std::vector<std::string> want = {"COMM Error: A d", "COMM Error: B d", "COMM Error: A d",
                                         "COMM Error: C d", "COMM Error: D d"};
  EXPECT_EQ(g_lines, want);

  ResetCommErrorLog();  // a new run writes again
  Anota_Error("D", "d");
  EXPECT_EQ(g_lines.size(), want.size() + 1);
}

TEST_F(ProgramLogTest, ConcurrentRecordsWriteNineteenLines) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 50; ++i) {
        const std::string detail = std::to_string(t) + "/" + std::to_string(i);
        try {
          LanzaError(1, "Read failed", detail.c_str());
        } catch (const TErrorPr&) {
        }
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(g_lines.size(), 19u);
}

TEST(ProgramLog, DefaultWriterIsStandardError) {
  const ProgramLogWriter previous = SetProgramLogWriter(nullptr);
  testing::internal::CaptureStderr();
  WriteProgramLog("COMM Error: x y");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "COMM Error: x y\n");
  SetProgramLogWriter(previous);
}

// The terminal reads UTF-8, the program's own text: it goes out as it is, and so does
// a file name that is not UTF-8.
TEST(ProgramLog, StandardErrorGetsUtf8) {
  const ProgramLogWriter previous = SetProgramLogWriter(nullptr);
  testing::internal::CaptureStderr();
  WriteProgramLog("Secci\xC3\xB3n \xE2\x82\xAC 5\xC2\xB0 \xD0\x96 caf\xE9.gpx");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Secci\xC3\xB3n \xE2\x82\xAC 5\xC2\xB0 \xD0\x96 caf\xE9.gpx\n");
  SetProgramLogWriter(previous);
}

// A fatal error that leaves a function that cannot throw, as in a thread body
// without a catch-all handler: nothing receives it.
[[noreturn]] void UncaughtFatal() noexcept { RaiseFatalError("Error en Lee_Vector"); }

void MarkedLogLine(const char* line) { std::fprintf(stderr, "LOG[%s]\n", line); }

TEST(FatalErrorDeathTest, UncaughtWritesTheMessageToStandardErrorAndTheLogThenAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(UncaughtFatal(), "FATAL: Error en Lee_Vector\n");
  EXPECT_DEATH(
      {
        SetProgramLogWriter(&MarkedLogLine);
        std::thread([] { RaiseContainerError(8); }).join();
      },
      "FATAL: VQMerr:8\nLOG\\[FATAL: VQMerr:8\\]");
}

TEST(FatalErrorDeathTest, OtherUncaughtExceptionsKeepTheDefaultHandling) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const TXErrorFatal installs_the_handler("unused");
  (void)installs_the_handler;
  EXPECT_DEATH(std::thread([] { throw std::runtime_error("plain"); }).join(),
               "terminate called after throwing an instance of 'std::runtime_error'");
}

}  // namespace
