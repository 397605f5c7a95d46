#pragma once
// Fatal errors: a programming error or an impossible state ends the current
// operation. The error is thrown as TXErrorFatal, which deliberately does not
// derive from std::exception: handlers for ordinary failures must not mistake it for
// one, and catch-all handlers receive it as an unknown exception. One that no handler
// receives writes "FATAL: " and its message to standard error and the program log,
// then aborts the process.

#include <memory>

class DString;

class TXErrorFatal {
 public:
  // The message is copied whole; a null text gives "".
  explicit TXErrorFatal(const char* message) noexcept;
  const char* Message() const noexcept { return full_ ? full_.get() : short_; }

 private:
  // Short messages live in the object, so throwing and copying need no
  // allocation; a longer one is shared on the heap, and should that allocation
  // fail, its beginning is kept in the object.
  char short_[240];
  std::shared_ptr<const char[]> full_;
};

// Misuse of a container; Id() is the container error number ("VQMerr:<id>").
class TXErrorVectoresQM : public TXErrorFatal {
 public:
  TXErrorVectoresQM(int id, const char* message) noexcept : TXErrorFatal(message), id_(id) {}
  int Id() const noexcept { return id_; }

 private:
  int id_;
};

[[noreturn]] void RaiseFatalError(const char* message);
[[noreturn]] void RaiseFatalError(const DString& message);
// Raises TXErrorVectoresQM with the message "VQMerr:" followed by the code in decimal.
[[noreturn]] void RaiseContainerError(int code);

// Returns the pointer, or raises container error 15 when an allocation gave null.
template <class P>
P* CheckAllocation(P* pointer) {
  if (pointer == nullptr) RaiseContainerError(15);
  return pointer;
}

// ---- The program log hook ----
// Lines for the program log (error records, uncaught fatal errors) go through one
// writer. The log file installs its writer at start-up; until then, and after the
// writer is taken out again, lines go to standard error. The writer is given one
// line without its line end and may be called from any thread; it must not build
// error records itself (their log calls it while holding their own lock).
using ProgramLogWriter = void (*)(const char* line);
// Installs a writer (null restores standard error) and returns the previous one
// (null when it was standard error).
ProgramLogWriter SetProgramLogWriter(ProgramLogWriter writer);
// Writes one line through the installed writer.
void WriteProgramLog(const char* line);
