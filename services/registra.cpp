#include "services/registra.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/error_pr.h"
#include "core/fatal.h"
#include "core/filenames.h"
#include "core/temps.h"
#include "platform/files.h"

namespace {

// The global log, and the lock that keeps it alive while a line is written
// (lines are written one at a time anyway). Never destroyed, so that threads
// still logging at exit find it intact.
TRegistraGPS* g_log = nullptr;
std::mutex& GlobalLogLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

void WriteToGlobalLog(const char* line) {
  std::lock_guard<std::mutex> hold(GlobalLogLock());
  if (g_log != nullptr) g_log->Write(line, false);
}

// Takes the log out as the global one (when it is), waiting for a line under way.
void Unregister(TRegistraGPS* log) {
  std::lock_guard<std::mutex> hold(GlobalLogLock());
  if (g_log != log) return;
  g_log = nullptr;
  SetProgramLogWriter(nullptr);
}

}  // namespace

TRegistra::TRegistra(const char* fileName) : file_name_(fileName) {
  DString start;
  for (int i = 0; i < 64; ++i) start.AppendChar('*');
  start.Append("\r\n");
  TTempsLocal now;
  now.SetNow();
  DString stamp;
  now.DateTimeIsoText(stamp);
  start.Append(stamp);
  start.Append(" Start\r\n");
  Write(start, false);
}

TRegistra::~TRegistra() { Close(); }

void TRegistra::Close() {
  std::lock_guard<std::mutex> hold(lock_);
  if (dead_) return;
  if (file_.Esta_Abierto()) WriteLocked("fin\n", false);
  file_.Close();
  dead_ = true;
}

void TRegistra::CompletePaths() {
  if (paths_ready_) return;
  path_ = file_name_;
  PathInProgramDir(path_, true);
  old_path_ = path_;
  ChangeExtension(old_path_, "OLD");
  paths_ready_ = true;
}

TRegistra& TRegistra::Write(const char* text, bool timeStamp) {
  std::lock_guard<std::mutex> hold(lock_);
  WriteLocked(text ? text : "", timeStamp);
  return *this;
}

void TRegistra::WriteLocked(const char* text, bool timeStamp) {
  if (dead_) return;
  CompletePaths();
  if (!file_.Esta_Abierto()) {
    // Logs hold what the user did and where: readable by the user only.
    file_.SetCreationMode(0600);
    if (!file_.Abre(path_, TFicheroQJX::kRead | TFicheroQJX::kText | TFicheroQJX::kUpdate) &&
        !file_.Abre(path_, TFicheroQJX::kWrite | TFicheroQJX::kText | TFicheroQJX::kUpdate))
      return;
    file_.SetSeparator(0);
    file_.WriteText("\r\n*****");
    file_.Seek(file_.Size());
  }
  file_.WriteText("\r\n");
  if (timeStamp) {
    TTempsLocal now;
    now.SetNow();
    DString stamp;
    now.DateTimeIsoText(stamp);
    file_.WriteText(stamp);
    file_.WriteText("  ");
  }
  file_.WriteText(text);
  file_.Flush();
  const int64_t pos = file_.Tell();
  const bool rotate = pos >= kRotateSize;
  if (rotate || std::strchr(text, '\n')) file_.Close();
  if (!rotate) return;
  platform::DeleteFileNarrow(old_path_.Text());
  platform::MoveFileNarrow(path_.Text(), old_path_.Text());
  TFicheroQJX fresh;
  fresh.SetCreationMode(0600);
  if (!fresh.Abre(path_, TFicheroQJX::kWrite | TFicheroQJX::kText | TFicheroQJX::kUpdate)) {
    dead_ = true;  // nowhere to write: the log falls silent, the program goes on
    return;
  }
  fresh.SetSeparator(0);
  fresh.WriteText(" ");
  if (!fresh.Close()) dead_ = true;
}

TRegistra& TRegistra::operator<<(const char* text) { return Write(text, false); }

TRegistra& TRegistra::operator<<(char c) {
  const char text[2] = {c, 0};
  Write(text, false);
  return *this;
}

TRegistra& TRegistra::operator<<(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  Write(text, false);
  return *this;
}

TRegistraGPS::TRegistraGPS() : TRegistraGPS("tarvolin_log.txt") {}

TRegistraGPS::TRegistraGPS(const char* fileName) : TRegistra(fileName) {
  std::lock_guard<std::mutex> hold(GlobalLogLock());
  g_log = this;
  SetProgramLogWriter(&WriteToGlobalLog);
}

TRegistraGPS::~TRegistraGPS() { Unregister(this); }

void TRegistraGPS::Close() {
  Unregister(this);
  TRegistra::Close();
}

void TRegistraGPS::Anota_Error(const char* message, const char* detail) {
  ::Anota_Error(message, detail);
}

TRegistraGPS& ProgramLog() {
  // Never freed: a thread may still log while the program exits. The exit
  // closes it (its "fin" entry), and what comes later is dropped.
  static TRegistraGPS* log = [] {
    static TRegistraGPS* built = new TRegistraGPS();
    std::atexit([] { built->Close(); });
    return built;
  }();
  return *log;
}

TRegistraGPS* GlobalLog() {
  std::lock_guard<std::mutex> hold(GlobalLogLock());
  return g_log;
}

void LogGlobal(const char* text) { WriteToGlobalLog(text ? text : ""); }
