#pragma once
// What the file browser lists: the entries of one folder that match the
// patterns of a file type, their size and date texts, the order of a column
// sort, and the folder moves (up, into a subfolder). No window is touched here.
#include <cstdint>
#include <vector>

#include "core/containers.h"
#include "core/dstring.h"
#include "core/temps.h"
#include "ui/file_browser.h"

// One listed entry.
class TFileItems {
 public:
  DString path;       // the folder joined with the name
  DString name;
  DString extension;  // without the dot; empty for folders
  TTemps time;        // last write, UTC, whole seconds (the zero time when unknown)
  int64_t size = 0;   // bytes; 0 for folders
  uint8_t folder = 0;
};

// The filter text split into its display names and pattern lists; only the
// first min(names, patterns) pairs count.
struct TFileFilters {
  Vector<DString> names;
  Vector<DString> patterns;
  int Count() const { return names.Count() < patterns.Count() ? names.Count() : patterns.Count(); }
};
// "Tracks|*.trk;*.plt|All|*.*" -> names {Tracks, All}, patterns {*.trk;*.plt, *.*}.
void SplitFilter(const char* filter, TFileFilters& out);

// Lists `folder` into `items` (emptied first): for each ';'-separated pattern
// in order, the files that match it (a file that matches several patterns
// once, at its first), then every folder once. Names beginning with '.' are
// hidden, as desktop file managers do. Within a pattern, names in order
// ignoring case. Then the callback (may be null) sees the paths, and entries
// whose path it marked with a leading '*' are removed. A folder that cannot be
// read lists nothing.
void ListFolderItems(const char* folder, const char* patterns, FileListingCallback callback, void* context,
                     VectorP<TFileItems>& items);

// "9999 b", "9Kb" (from 10000 bytes), "5Mb" (from 1000 KB): integer division.
DString SizeText(int64_t size);
// "yyyy-mm-dd hh:mm:ss".
DString DateText(const TTemps& time);

// The columns of the list and their order: 0 name (byte-wise), 1 size, 2 date,
// each ascending, entries that tie in order of their index, so the order is
// strict and one sort gives the same rows every time.
enum FileColumn { kColumnName = 0, kColumnSize = 1, kColumnDate = 2 };
bool FileItemBefore(const VectorP<TFileItems>& items, int column, int a, int b);
// The indices of `items` in the order of that column.
std::vector<int> SortedFileItems(const VectorP<TFileItems>& items, int column);

// A folder as the user reads it: the home folder in front becomes "~"
// ("/home/ana/maps/" -> "~/maps/", "/home/ana/" -> "~/"); other paths stay.
DString FolderForDisplay(const char* folder);

// A name typed for a file of the listed folder: not empty, not "." or "..",
// without a folder separator ('/' or '\\') or a control character.
bool IsPlainFileName(const char* name);

// Up one folder: nothing (false) for fewer than 2 characters; otherwise the
// last character goes and the text is cut after the last remaining '/', or
// becomes "/" when none is left. "/a/b/" -> "/a/"; "/a/" -> "/".
bool ParentFolder(DString& folder);
// Into a subfolder: "/a" + "b" -> "/a/b/".
void EnterFolder(DString& folder, const char* name);
