#include "core/fatal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "core/dstring.h"

namespace {

std::atomic<ProgramLogWriter> g_log_writer{nullptr};
std::terminate_handler g_previous_terminate = nullptr;

void WriteStandardError(const char* line) {
  std::fputs(line, stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

// Presents a fatal error that no handler received; anything else goes on to the
// handler that was installed before ours.
[[noreturn]] void FatalTerminate() {
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const TXErrorFatal& error) {
      char line[sizeof("FATAL: ") + 240];
      std::snprintf(line, sizeof line, "FATAL: %s", error.Message());
      // Standard error first: it works even when the log is what failed.
      WriteStandardError(line);
      if (ProgramLogWriter writer = g_log_writer.load()) {
        try {
          writer(line);
        } catch (...) {
        }
      }
      std::abort();
    } catch (...) {
    }
  }
  if (g_previous_terminate != nullptr) g_previous_terminate();
  std::abort();
}

// Installed when the first fatal error is built, so no order of static
// initialisers matters.
void EnsureTerminateHandler() noexcept {
  static const bool installed = [] {
    g_previous_terminate = std::set_terminate(&FatalTerminate);
    return true;
  }();
  (void)installed;
}

}  // namespace

TXErrorFatal::TXErrorFatal(const char* message) noexcept {
  EnsureTerminateHandler();
  std::snprintf(message_, sizeof message_, "%s", message != nullptr ? message : "");
}

void RaiseFatalError(const char* message) { throw TXErrorFatal(message); }

void RaiseFatalError(const DString& message) { throw TXErrorFatal(message.Text()); }

void RaiseContainerError(int code) {
  char message[32];
  std::snprintf(message, sizeof message, "VQMerr:%d", code);
  throw TXErrorVectoresQM(code, message);
}

ProgramLogWriter SetProgramLogWriter(ProgramLogWriter writer) { return g_log_writer.exchange(writer); }

void WriteProgramLog(const char* line) {
  if (line == nullptr) line = "";
  if (ProgramLogWriter writer = g_log_writer.load())
    writer(line);
  else
    WriteStandardError(line);
}
