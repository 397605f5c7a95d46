/*
 * Walks a folder listing entry by entry and tracks the cursor kind for the user interface. The
 * first Next takes the whole listing into entries_, later calls step through that snapshot, and
 * reaching the end drops it, so the call after that lists the folder afresh. The cursor functions
 * share two atomics: the last kind set and the hook told of it.
 */
#include "services/file_finder.h"

#include <atomic>

#include "core/filenames.h"

FileFinder::FileFinder(const char* pattern) : pattern_(pattern) {}

bool FileFinder::Next() {
  if (!open_) {
    const DString folder = DirectoryOf(pattern_.Text());
    const DString mask = FileNameOf(pattern_.Text());
    const char* dir = folder.IsEmpty() && pattern_.CharAt(0) == '/' ? "/" : folder.Text();
    // open_ stays false on failure, so the next call tries the listing again.
    if (mask.IsEmpty() || !platform::ListFolder(dir, mask.Text(), &entries_)) return false;
    open_ = true;
    next_ = 0;
  }
  if (next_ >= entries_.size()) {
    open_ = false;
    entries_.clear();
    return false;
  }
  const platform::FolderEntry& e = entries_[next_++];
  const DString folder = DirectoryOf(pattern_.Text());
  name_ = JoinPath(folder.IsEmpty() && pattern_.CharAt(0) == '/' ? "/" : folder.Text(), e.name.c_str());
  is_folder_ = e.is_folder;
  size_ = e.is_folder ? 0 : e.size;
  time_.FromSeconds(static_cast<double>(e.mtime));
  return true;
}

DString FileFinder::FileName() const { return FileNameOf(name_.Text()); }

namespace {
std::atomic<CursorHook> g_cursor_hook{nullptr};
std::atomic<int> g_cursor{kNoCursor};

void ShowCursorKind(CursorKind kind) {
  // Stored even without a hook, so SetWaitCursor can still report the previous kind.
  g_cursor.store(kind);
  if (CursorHook hook = g_cursor_hook.load()) hook(kind);
}
}  // namespace

void SetCursorHook(CursorHook hook) { g_cursor_hook.store(hook); }

CursorKind SetWaitCursor() {
  const CursorKind previous = static_cast<CursorKind>(g_cursor.load());
  ShowCursorKind(kWaitCursorKind);
  return previous;
}

void SetNoCursor() { ShowCursorKind(kNoCursor); }

WaitCursor::WaitCursor(bool show) {
  if (show) previous_ = SetWaitCursor();
}

WaitCursor::~WaitCursor() { SetNoCursor(); }
