#include "core/fatal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "core/dstring.h"
#include "platform/codepage.h"
#include "platform/terminal.h"

namespace {

std::atomic<ProgramLogWriter> g_log_writer{nullptr};
std::terminate_handler g_previous_terminate = nullptr;

void WriteStandardError(const char* line) { platform::WriteTerminalLine(platform::TerminalStream::kError, line); }

// Presents a fatal error that no handler received; anything else goes on to the
// handler that was installed before ours.
[[noreturn]] void FatalTerminate() {
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const TXErrorFatal& error) {
      // Standard error first: it works even when the log is what failed. The
      // log line is built only for a writer, so a failed allocation costs only it.
      std::fputs("FATAL: ", stderr);
      WriteStandardError(error.Message());
      if (ProgramLogWriter writer = g_log_writer.load()) {
        try {
          writer((std::string("FATAL: ") + error.Message()).c_str());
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
  if (message == nullptr) message = "";
  const size_t length = std::strlen(message);
  std::snprintf(short_, sizeof short_, "%s", message);
  if (length < sizeof short_) return;
  // The short copy stands in when the whole cannot be kept: it ends at a whole character.
  short_[platform::Utf8WholePrefix(short_, sizeof short_ - 1)] = '\0';
  try {
    std::shared_ptr<char[]> copy(new char[length + 1]);
    std::memcpy(copy.get(), message, length + 1);
    full_ = std::move(copy);
  } catch (...) {
  }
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
