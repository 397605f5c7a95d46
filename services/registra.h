#pragma once
// TRegistra: an append-only text log. Each Write adds one line (CR LF, an
// optional local time stamp "yyyy-mm-dd hh:mm:ss" and two blanks, the text).
// Every run starts with a line of asterisks and " Start"; the object's end
// writes "fin". A log that reaches 499,998 bytes is moved to the same name with
// the extension ".OLD" (an older one is replaced) and started afresh.
// Log files live in the user folder and are created readable by the user only.
//
// One lock per log: the UI thread and worker threads may share a log, and
// entries never interleave. A log that cannot be opened, created or rotated
// stops writing quietly; the program goes on.
#include <cstdint>
#include <mutex>

#include "core/dstring.h"
#include "services/fichero.h"

class TRegistra {
 public:
  // Size at which the log is rotated.
  static constexpr int64_t kRotateSize = 499998;

  // The file name is put in the user folder; the start entry is written at once.
  explicit TRegistra(const char* fileName);
  virtual ~TRegistra();
  TRegistra(const TRegistra&) = delete;
  TRegistra& operator=(const TRegistra&) = delete;

  // Returns the log so that entries chain.
  TRegistra& Write(const char* text, bool timeStamp);
  TRegistra& Write(const DString& text, bool timeStamp) { return Write(text.Text(), timeStamp); }
  // Shorthands without a time stamp, for chaining.
  TRegistra& operator<<(const char* text);
  TRegistra& operator<<(const DString& text) { return *this << text.Text(); }
  TRegistra& operator<<(char c);
  TRegistra& operator<<(int value);

  // Writes the end entry ("fin") and closes the log for good: later writes do
  // nothing. The destructor does this too.
  virtual void Close();

  // The log file and its predecessor.
  const DString& Path() const { return path_; }
  const DString& OldPath() const { return old_path_; }

 private:
  void WriteLocked(const char* text, bool timeStamp);
  void CompletePaths();

  std::mutex lock_;
  TFicheroQJX file_;
  bool paths_ready_ = false;
  bool dead_ = false;  // closed, or a rotation failed: the log writes nothing more
  DString file_name_;
  DString path_;
  DString old_path_;
};

// The program log "tarvolin_log.txt", which also records communication errors.
// Building one makes it the global log: LogGlobal, the "COMM Error: " lines of
// the error record and the report of an uncaught fatal error are written to it
// (through the program log writer of core/fatal.h) until it is destroyed.
class TRegistraGPS : public TRegistra {
 public:
  TRegistraGPS();
  explicit TRegistraGPS(const char* fileName);
  ~TRegistraGPS() override;
  // Also stops being the global log, waiting for lines under way.
  void Close() override;

  // Writes "COMM Error: " + message + " " + detail to the global log unless it
  // repeats the last such line; after 19 calls of a run nothing more is written.
  void Anota_Error(const char* message, const char* detail);
};

// The program log, built on first use (start-up calls it early, so that the
// log exists before the first error is recorded). It is closed at exit but
// never freed, so a thread that logs during or after the exit does nothing.
TRegistraGPS& ProgramLog();
// The global log, or null when none exists.
TRegistraGPS* GlobalLog();

// Writes the text without a time stamp to the global log, when there is one.
void LogGlobal(const char* text);
