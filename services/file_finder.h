#pragma once
// FileFinder lists the entries of a folder that match a pattern, one at a
// time, in name order (case ignored). WaitCursor shows the wait indicator for
// the lifetime of a scope.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/dstring.h"
#include "core/temps.h"
#include "platform/files.h"

class FileFinder {
 public:
  // pattern: a folder and a mask, such as "maps/*.*" or "maps/*.map" ('*' and
  // '?' wildcards, case ignored; "*.*" matches every entry).
  explicit FileFinder(const char* pattern);

  // The next entry; false at the end, after which the search starts again.
  bool Next();

  // The current entry: its full path (the pattern's folder and its name), its
  // bare name, last-write time (UTC fields), folder flag and size (0 for folders).
  const DString& Path() const { return name_; }
  DString FileName() const;
  const TTemps& Time() const { return time_; }
  bool IsFolder() const { return is_folder_; }
  int64_t Size() const { return size_; }

 private:
  DString name_;
  TTemps time_;
  bool is_folder_ = false;
  int64_t size_ = 0;
  DString pattern_;
  bool open_ = false;
  std::vector<platform::FolderEntry> entries_;
  size_t next_ = 0;
};

// The cursor shown by the user interface, as a hook: the window system installs
// its setter; without one (headless) nothing is shown.
enum CursorKind { kNoCursor = 0, kWaitCursorKind = 1 };
using CursorHook = void (*)(CursorKind kind);
void SetCursorHook(CursorHook hook);
// Shows the wait cursor; gives the cursor shown before.
CursorKind SetWaitCursor();
// Shows no cursor.
void SetNoCursor();

class WaitCursor {
 public:
  explicit WaitCursor(bool show = true);
  // Always clears the cursor, whatever was shown before.
  ~WaitCursor();
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  CursorKind previous_ = kNoCursor;
};
