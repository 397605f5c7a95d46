/*
 * Builds the error record and logs it as it is constructed, so the throwing helpers need no
 * logging of their own. The call count and last line that limit the log sit in one process-wide
 * object, whose mutex stays held through the write.
 */
#include "core/error_pr.h"

#include <mutex>
#include <string>

#include "core/fatal.h"

namespace {

constexpr int kMaxLoggedCalls = 19;

struct CommErrorLog {
  std::mutex mutex;
  int calls = 0;
  std::string last_line;
};

// Built on first use, so a record made during static initialisation finds it.
CommErrorLog& TheCommErrorLog() {
  static CommErrorLog log;
  return log;
}

}  // namespace

TErrorPr::TErrorPr(int code, const char* message, const char* detail, const char* extra)
    : message(message), detail(detail), code(static_cast<std::uint8_t>(code)) {
  if (extra != nullptr) {
    this->detail.AppendChar(' ');
    this->detail.Append(extra);
  }
  try {
    Anota_Error(this->message.Text(), this->detail.Text());
  } catch (...) {
    this->message.Append("(...)");
  }
}

void LanzaError(int code, const char* message, const char* detail, const char* extra) {
  throw TErrorPr(code, message, detail, extra);
}

void LanzaError(const TErrorPr& error) { throw error; }

void Anota_Error(const char* message, const char* detail) {
  CommErrorLog& log = TheCommErrorLog();
  std::lock_guard<std::mutex> lock(log.mutex);
  // Counts before comparing, so call 19 may still write and call 20 returns.
  if (++log.calls > kMaxLoggedCalls) return;
  std::string line = "COMM Error: ";
  line += message != nullptr ? message : "";
  line += ' ';
  line += detail != nullptr ? detail : "";
  if (line == log.last_line) return;
  WriteProgramLog(line.c_str());
  // Remembered only once the write has returned: if it throws, a later identical line is not taken
  // for a repeat.
  log.last_line = std::move(line);
}

void ResetCommErrorLog() {
  CommErrorLog& log = TheCommErrorLog();
  std::lock_guard<std::mutex> lock(log.mutex);
  log.calls = 0;
  log.last_line.clear();
}
