/*
 * Reads a folder into a list of entries and supplies what is needed to show and sort them, with no
 * state kept between calls. A filter text is first split into names and pattern lists; one such
 * list then drives ListFolderItems, which gathers files, then folders, and lets the callback
 * strike entries out. Sorting yields a separate order of indices and leaves the entries in place.
 * The remaining functions work on path and name texts alone, apart from the lookups of the home
 * folder and the file kind.
 */
#include "ui/file_list.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "app/registro_formatos.h"
#include "core/filenames.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace {

// The parts of `text` between separators, empty parts kept except a last one.
std::vector<std::string> SplitAt(const char* text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  // A null text counts as empty and gives no parts.
  for (const char* p = text ? text : ""; *p; ++p) {
    if (*p == separator) {
      parts.push_back(part);
      part.clear();
    } else {
      part += *p;
    }
  }
  // Text ending in a separator adds no part here: "a|" gives one part, while "a||b" gives three,
  // the middle one empty.
  if (!part.empty()) parts.push_back(part);
  return parts;
}

bool Hidden(const std::string& name) { return !name.empty() && name[0] == '.'; }

// The path is plain concatenation, so base must already end in '/'. The new object goes straight
// to the list through Insert.
TFileItems* NewItem(const DString& base, const platform::FolderEntry& e) {
  auto* item = new TFileItems;
  item->name = e.name.c_str();
  item->path = base;
  item->path += e.name.c_str();
  item->folder = e.is_folder ? 1 : 0;
  if (!e.is_folder) {
    item->extension = ExtensionOf(e.name.c_str());
    item->size = e.size;
  }
  item->time.FromSeconds(static_cast<double>(e.mtime));
  return item;
}

}  // namespace

void SplitFilter(const char* filter, TFileFilters& out) {
  out.names.RemoveAll();
  out.patterns.RemoveAll();
  const std::vector<std::string> parts = SplitAt(filter, '|');
  // Even parts are names and odd parts patterns, which is why SplitAt must keep empty parts in the
  // middle: dropping one would swap the roles of all that follow.
  for (size_t i = 0; i < parts.size(); ++i) (i % 2 == 0 ? out.names : out.patterns).Add(DString(parts[i].c_str()));
}

void ListFolderItems(const char* folder, const char* patterns, FileListingCallback callback, void* context,
                     VectorP<TFileItems>& items) {
  items.RemoveAll();
  DString base(folder);
  if (base.IsEmpty() || base.CharAt(base.Length() - 1) != '/') base += '/';
  std::vector<platform::FolderEntry> entries;
  // A file matching two patterns ("*.trk;t*") is listed once, at the first.
  std::set<std::string> listed;
  for (const std::string& pattern : SplitAt(patterns, ';')) {
    // An empty pattern or a failed listing skips only this pattern; the others still run.
    if (pattern.empty() || !platform::ListFolder(base.Text(), pattern.c_str(), &entries)) continue;
    // The insert is tested last, so only visible files enter the set, and its second member is
    // true just for the first sighting of a name.
    for (const platform::FolderEntry& e : entries)
      if (!e.is_folder && !Hidden(e.name) && listed.insert(e.name).second) items.Insert(NewItem(base, e));
  }
  // Folders once, after the files, whatever patterns their names match.
  if (platform::ListFolder(base.Text(), "*.*", &entries))
    for (const platform::FolderEntry& e : entries)
      if (e.is_folder && !Hidden(e.name)) items.Insert(NewItem(base, e));
  if (!callback || items.Count() == 0) return;
  Vector<DString> paths(items.Count(), 10);
  for (int i = 0; i < items.Count(); ++i) paths.Add(items[i].path);
  callback(context, paths);
  // Runs backwards because Delete shifts the later entries down: with 1 and 3 marked, removing 3
  // first leaves 1 in step with paths. The bound on i covers a callback that shortened the vector.
  for (int i = items.Count() - 1; i >= 0; --i)
    if (i < paths.Count() && paths[i].CharAt(0) == '*') items.Delete(i);
}

DString SizeText(int64_t size) {
  DString text;
  if (size <= 9999) {
    text.AppendInt(static_cast<long long>(size));
    text += " b";
  } else if (size / 1024 > 999) {
    text.AppendInt(static_cast<long long>(size / 1048576));
    text += "Mb";
  } else {
    // Division drops the remainder: 20000 bytes show as "19Kb".
    text.AppendInt(static_cast<long long>(size / 1024));
    text += "Kb";
  }
  return text;
}

DString DateText(const TTemps& time) {
  DString text;
  time.DateTimeIsoText(text);
  return text;
}

bool FileItemBefore(const VectorP<TFileItems>& items, int column, int a, int b) {
  const TFileItems& x = items[a];
  const TFileItems& y = items[b];
  int c = 0;
  switch (column) {
    case kColumnName:
      c = std::strcmp(x.name.Text(), y.name.Text());
      break;
    case kColumnSize:
      // Compared, not subtracted, because a 64-bit difference may not fit in the int c.
      c = x.size < y.size ? -1 : x.size > y.size ? 1 : 0;
      break;
    case kColumnDate: {
      const double s = x.time.ToSeconds();
      const double t = y.time.ToSeconds();
      c = s < t ? -1 : s > t ? 1 : 0;
      break;
    }
    default:
      break;
  }
  // An entry is never before itself, as a < b is false for equal indices; std::sort requires this.
  return c != 0 ? c < 0 : a < b;
}

// Row r of the sorted view is items[order[r]].
std::vector<int> SortedFileItems(const VectorP<TFileItems>& items, int column) {
  std::vector<int> order(static_cast<size_t>(items.Count()));
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return FileItemBefore(items, column, a, b); });
  return order;
}

DString FolderForDisplay(const char* folder) {
  const std::string home = platform::HomeFolder();  // ends in '/'
  const std::string path(folder ? folder : "");
  // A home of "/" would match every absolute path, so such a path is left as it is.
  if (home.size() < 2) return DString(path.c_str());
  const std::string bare = home.substr(0, home.size() - 1);
  if (path == bare) return DString("~");
  // The match includes home's final '/', so with home "/home/ana/" the path "/home/ana2/x" stays
  // whole.
  if (path.compare(0, home.size(), home) == 0) return DString(("~/" + path.substr(home.size())).c_str());
  return DString(path.c_str());
}

bool IsPlainFileName(const char* name) {
  const std::string n(name ? name : "");
  if (n.empty() || n == "." || n == "..") return false;
  for (const char c : n) {
    // Without the cast, bytes from 0x80 up could be negative where char is signed and be refused
    // as control characters.
    const auto b = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

bool ParentFolder(DString& folder) {
  const int n = folder.Length();
  if (n < 2) return false;
  std::string text(folder.Text(), static_cast<size_t>(n - 1));
  const size_t slash = text.find_last_of('/');
  // The temporary from substr lives to the end of this statement, so its text is still valid while
  // the assignment reads it.
  folder = slash == std::string::npos ? "/" : text.substr(0, slash + 1).c_str();
  return true;
}

void EnterFolder(DString& folder, const char* name) {
  if (folder.IsEmpty() || folder.CharAt(folder.Length() - 1) != '/') folder += '/';
  folder += name;
  folder += '/';
}

int Icono_Extension(const char* extension) {
  // The picture of the element kind the format registry gives the extension.
  const DString nombre = DString("x.") + extension;
  // The lookup takes a file name, so "trk" is passed as "x.trk".
  switch (Tipo_Por_Extension(nombre.Text())) {
    case kFicheroTrack: return 2;
    case kFicheroMapa: return 3;
    case kFicheroBalizas: return 4;
    case kFicheroRuta: return 5;
    case kFicheroRelieve: return 6;
    default: return 7;
  }
}
