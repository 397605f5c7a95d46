#include "platform/shown_texts.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

namespace platform {
namespace {

struct ShownTextLog {
  std::mutex lock;
  std::FILE* file = nullptr;
  std::set<std::string> seen;
};

// Opened once, at the first caption; null when not asked for or not writable.
ShownTextLog* OpenShownTextLog() {
  static ShownTextLog* log = [] () -> ShownTextLog* {
    const char* path = std::getenv("TARVOLIN_SHOWN_TEXTS");
    if (path == nullptr || *path == '\0') return nullptr;
    std::FILE* f = std::fopen(path, "a");
    if (f == nullptr) {
      std::fprintf(stderr, "TARVOLIN_SHOWN_TEXTS: %s cannot be written\n", path);
      return nullptr;
    }
    auto* r = new ShownTextLog;  // kept to the end of the process, written at any time
    r->file = f;
    return r;
  }();
  return log;
}

}  // namespace

void NoteShownText(ShownText kind, const std::string& text) {
  ShownTextLog* r = OpenShownTextLog();
  if (r == nullptr || text.empty()) return;
  static const char* const kNames[] = {"title", "menu", "button", "label", "tab", "toolbar"};
  std::string line = kNames[static_cast<int>(kind)];
  line += '\t';
  for (char c : text) line += (c == '\r' || c == '\n' || c == '\t') ? ' ' : c;
  std::lock_guard<std::mutex> hold(r->lock);
  if (!r->seen.insert(line).second) return;
  line += '\n';
  std::fputs(line.c_str(), r->file);
  std::fflush(r->file);
}

}  // namespace platform
