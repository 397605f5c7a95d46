/*
 * Takes paths apart, rewrites them and looks files up, with '/' and '\' both read as separators.
 * The text work runs on borrowed views in which a null path reads as empty; a piece that must
 * outlive a change to its path is copied first. A relative reference is resolved by placing the
 * file's name beside the reference and then walking the folder part step by step. Lookups ask the
 * platform layer about the disk, and no state is kept here between calls.
 */
#include "core/filenames.h"

#include <cstring>
#include <string>
#include <string_view>

#include "core/containers.h"
#include "core/dstring_parse.h"
#include "core/temps.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/folders.h"

namespace {

using std::string_view;

bool IsSep(char c) { return c == '/' || c == '\\'; }

string_view View(const char* p) { return p ? string_view(p) : string_view(); }

// The index is tested before it is lowered, so an empty text runs no round and gives npos.
size_t LastSep(string_view p) {
  for (size_t i = p.size(); i-- > 0;)
    if (IsSep(p[i])) return i;
  return string_view::npos;
}

string_view NameOf(string_view p) {
  const size_t s = LastSep(p);
  return s == string_view::npos ? p : p.substr(s + 1);
}

// The separator is dropped, so "/x" and "x" both give an empty folder; callers that must tell the
// root apart look at the path's first character.
string_view DirOf(string_view p) {
  const size_t s = LastSep(p);
  return s == string_view::npos ? string_view() : p.substr(0, s);
}

// Position of the extension's '.' inside the name, npos when none (a name that
// is only a leading-dot name still has the rest as its extension).
size_t ExtDot(string_view name) { return name.rfind('.'); }

DString Make(string_view v) {
  DString d;
  if (!v.empty()) d.Assign(v.data(), static_cast<int>(v.size()));
  return d;
}

std::string Join(string_view folder, string_view name) {
  std::string out(folder);
  if (!out.empty() && !IsSep(out.back())) out += '/';
  out += name;
  return out;
}

std::string UserDir() {
  std::string u = platform::UserFolder();
  while (u.size() > 1 && IsSep(u.back())) u.pop_back();
  return u;
}

// Lengths must agree, ASCII letters are folded by adding 32 ('A' 65 to 'a' 97), and either
// separator matches the other. Bytes beyond ASCII must be identical.
bool SameNoCase(string_view a, string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (IsSep(x) && IsSep(y)) continue;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

DString FileNameOf(const char* path) { return Make(NameOf(View(path))); }

DString FileTitleOf(const char* path) {
  const string_view name = NameOf(View(path));
  const size_t dot = ExtDot(name);
  // A dot at position 0 starts no extension here: ".cfg" keeps ".cfg" as its title, although
  // ExtensionOf gives "cfg" for it. The last dot decides, so "a.b.gpx" gives "a.b".
  return Make(dot == string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

DString ExtensionOf(const char* path) {
  const string_view name = NameOf(View(path));
  const size_t dot = ExtDot(name);
  return Make(dot == string_view::npos ? string_view() : name.substr(dot + 1));
}

DString DirectoryOf(const char* path) { return Make(DirOf(View(path))); }

void SplitPath(const char* path, DString& folder, DString& name) {
  const string_view p = View(path);
  folder = Make(DirOf(p));
  name = Make(NameOf(p));
}

// A name without a dot and one ending in a dot both have the empty extension, so an empty or null
// ext matches them.
bool HasExtension(const char* path, const char* ext) {
  const string_view name = NameOf(View(path));
  const size_t dot = ExtDot(name);
  const string_view e = dot == string_view::npos ? string_view() : name.substr(dot + 1);
  return SameNoCase(e, View(ext));
}

bool HasExtensionIn(const char* path, const char* list) {
  const string_view name = NameOf(View(path));
  const size_t dot = ExtDot(name);
  if (dot == string_view::npos) return false;
  const string_view e = name.substr(dot + 1);
  // Cuts one entry off the front each round; without a comma, substr up to npos takes all that is
  // left. For "x.KML" and "gpx,kml", "gpx" fails and then "kml" matches. Blanks count as part of
  // an entry.
  for (string_view rest = View(list); !rest.empty();) {
    const size_t comma = rest.find(',');
    if (SameNoCase(e, rest.substr(0, comma))) return true;
    rest = comma == string_view::npos ? string_view() : rest.substr(comma + 1);
  }
  return false;
}

bool IsWebAddress(const char* path) {
  const string_view p = View(path);
  return SameNoCase(p.substr(0, 7), "http://") || SameNoCase(p.substr(0, 8), "https://");
}

bool HasDriveLetter(const char* path) {
  const string_view p = View(path);
  return p.size() >= 2 && p[1] == ':' &&
         ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

bool IsAbsolutePath(const char* path) {
  const string_view p = View(path);
  if (p.size() < 2) return false;
  // A colon anywhere is enough, so a web address counts as absolute too.
  return p[1] == ':' || IsSep(p[0]) || p.find(':') != string_view::npos;
}

bool IsInDirectory(const char* folder, const char* path, int& prefixLength) {
  const string_view f = View(folder), p = View(path);
  size_t n = f.size();
  if (n > 0 && IsSep(f[n - 1])) --n;
  prefixLength = static_cast<int>(n);
  // The separator after the prefix is required so that "/data" does not claim "/database/x". For
  // "/a/b/" and "/a/b/c", n drops from 5 to 4 and p[4] is the separator. The folder itself is not
  // inside itself, and prefixLength is set even when the answer is false.
  return n > 0 && p.size() > n && SameNoCase(p.substr(0, n), f.substr(0, n)) && IsSep(p[n]);
}

DString JoinPath(const char* folder, const char* name) {
  const std::string j = Join(View(folder), View(name));
  return DString(j.c_str());
}

void PrefixDirectory(DString& path, const char* folder) {
  if (LastSep(View(path.Text())) == string_view::npos) path = JoinPath(folder, path.Text());
}

void ReplaceDirectory(DString& path, const char* folder) {
  const std::string name(NameOf(View(path.Text())));
  path = JoinPath(folder, name.c_str());
}

void ReplaceFileName(DString& path, const char* name) {
  // Copied because JoinPath reads up to a NUL, while this view ends in the middle of the path's
  // text.
  const std::string dir(DirOf(View(path.Text())));
  path = JoinPath(dir.c_str(), name);
}

void ChangeExtension(DString& path, const char* ext) {
  std::string p(path.Text());
  const size_t dot = p.rfind('.');
  const size_t sep = LastSep(p);
  // The dot must lie after the last separator: in "/a.d/x" it belongs to the folder and stays.
  // "/a.d/x.txt" has its dot at 6 and separator at 4, so it is cut to "/a.d/x".
  if (dot != std::string::npos && (sep == std::string::npos || dot > sep)) p.resize(dot);
  const string_view e = View(ext);
  if (!e.empty() && e[0] != '.') p += '.';
  p += e;
  path = p.c_str();
}

void AddDefaultExtension(DString& path, const char* ext) {
  const string_view name = NameOf(View(path.Text()));
  // Expects ext without its dot: "x." gets only the text, "x" gets a dot as well, and a name that
  // already has an extension is left alone.
  if (!name.empty() && name.back() == '.') {
    path.Append(ext);
  } else if (ExtDot(name) == string_view::npos) {
    path.AppendChar('.');
    path.Append(ext);
  }
}

void RenameKeepingExtension(DString& path, const char* title) {
  const DString ext = ExtensionOf(path.Text());
  std::string name(View(title));
  name += '.';
  name += ext.Text();
  ReplaceFileName(path, name.c_str());
}

void AppendToFileTitle(DString& path, const char* suffix) {
  const DString ext = ExtensionOf(path.Text());
  // With "/t/a.gpx" and "_1", the title "a", the suffix, a dot and "gpx" make "/t/a_1.gpx".
  std::string name(FileTitleOf(path.Text()).Text());
  name += View(suffix);
  name += '.';
  name += ext.Text();
  ReplaceFileName(path, name.c_str());
}

int MakeRelative(DString& path, const char* folder) {
  std::string f(View(folder));
  if (f.empty() || !IsSep(f.back())) f += '/';
  int n = 0;
  if (!IsInDirectory(f.c_str(), path.Text(), n)) return 0;
  // The extra 1 takes the separator: folder "/a" gives n = 2, and dropping 3 bytes from
  // "/a/b/c.gpx" leaves "b/c.gpx".
  path.DropFirst(n + 1);
  return 1;
}

void StripSameDirectory(DString& path, const char* other) {
  if (!IsAbsolutePath(path.Text()) || !IsAbsolutePath(other)) return;
  // Unlike IsInDirectory, this comparison is exact in both case and kind of separator.
  if (DirOf(View(path.Text())) == DirOf(View(other))) path = FileNameOf(path.Text());
}

void ApplyRelativeDirectory(DString& path, const char* relative) {
  const string_view r = View(relative);
  // Must precede the absolute test, which a drive letter also passes and which would replace the
  // path's folder.
  if (HasDriveLetter(relative)) return;  // a foreign folder: the file stays where it is
  if (IsAbsolutePath(relative)) {
    path = JoinPath(relative, FileNameOf(path.Text()).Text());
    return;
  }
  if (r.find_first_of("/\\") != string_view::npos) {
    // Each part goes through a call of its own, which sees no separators and so ends there.
    // "../maps" on "/a/b/x.gpx" gives "/a/x.gpx", then "/a/maps/x.gpx". Empty parts from doubled
    // or outer separators are skipped.
    size_t start = 0;
    while (start < r.size()) {
      size_t end = start;
      while (end < r.size() && !IsSep(r[end])) ++end;
      if (end > start) ApplyRelativeDirectory(path, std::string(r.substr(start, end - start)).c_str());
      start = end + 1;
    }
    return;
  }
  const std::string name(NameOf(View(path.Text())));
  std::string folder(DirOf(View(path.Text())));
  if (folder.empty() && IsSep(path.CharAt(0))) folder.assign(1, '/');  // a file in the root
  if (r == ".") return;
  if (r == "..") {
    // "/a/b" has its last separator at 2 and becomes "/a"; "/a" has it at 0 and becomes "/", not
    // an empty folder.
    const size_t s = LastSep(folder);
    if (s == 0) folder.resize(1);  // the root stays
    else if (s != std::string::npos) folder.resize(s);
  } else {
    if (!folder.empty() && !IsSep(folder.back())) folder += '/';
    folder += r;
  }
  path = Join(folder, name).c_str();
}

void ResolveRelativePath(DString& path, const char* reference) {
  const std::string name(NameOf(View(path.Text())));
  const std::string refdir(DirOf(View(reference)));
  // The folder of the reference, as a prefix that ends in a separator (empty
  // for a bare relative reference; "/" for a file in the root).
  std::string base = refdir;
  if (!base.empty() || (reference && IsSep(reference[0]))) base += '/';
  // A path with a drive letter keeps only its name and is looked for beside the reference. This
  // has to come before the absolute test, which would return with the path unchanged.
  if (HasDriveLetter(path.Text())) {
    path = (base + name).c_str();
    return;
  }
  if (IsAbsolutePath(path.Text())) return;
  // Copied before path is overwritten, since the view points into its text. For "../maps/m.map"
  // and reference "/t/r/x.trk", path first becomes "/t/r/m.map", and applying "../maps" then gives
  // "/t/maps/m.map".
  const std::string rel(DirOf(View(path.Text())));
  path = (base + name).c_str();
  if (!rel.empty()) ApplyRelativeDirectory(path, rel.c_str());
}

void PathInProgramDir(DString& path, bool forWriting) {
  const std::string name(NameOf(View(path.Text())));
  const std::string user = UserDir();
  if (!forWriting && !name.empty()) {
    const std::string mine = Join(user, name);
    // The user's own copy hides one of the same name in the data folders, which are tried in their
    // listed order. When no folder has the file, the path still ends up in the user folder.
    if (!FileExists(mine.c_str())) {
      for (const std::string& d : platform::DataFolders()) {
        const std::string candidate = Join(d, name);
        if (FileExists(candidate.c_str())) {
          path = candidate.c_str();
          return;
        }
      }
    }
  }
  path = Join(user, name).c_str();
  if (name.empty()) {
    std::string p(path.Text());
    if (p.empty() || !IsSep(p.back())) path.AppendChar('/');
  }
}

DString ProgramDir() { return DString(UserDir().c_str()); }

bool FileExists(const char* path) {
  const int a = platform::GetFileAttributesNarrow(path);
  return a != -1 && (a & platform::kFileAttrFolder) == 0;
}

bool DirectoryExists(const char* path) {
  const int a = platform::GetFileAttributesNarrow(path);
  // The -1 test comes first because -1 has every bit set and would pass the folder test.
  return a != -1 && (a & platform::kFileAttrFolder) != 0;
}

bool ParentDirExists(const char* path) {
  std::string dir(DirOf(View(path)));
  // DirOf gives an empty folder for "/x", so the root is put back before asking.
  if (dir.empty() && path && IsSep(path[0])) dir.assign(1, '/');
  return DirectoryExists(dir.c_str());
}

int64_t FileSizeOf(const char* path) {
  platform::FileStatus st;
  // A missing file, a folder and an empty file all answer 0, so the size cannot tell whether a
  // file exists.
  if (!platform::GetFileStatus(path, &st) || st.is_folder) return 0;
  return st.size;
}

int GetFileDate(const char* path, TTemps& time) {
  platform::FileStatus st;
  // Like the size, the date is a file's: a folder answers 0 and leaves the time alone.
  if (!platform::GetFileStatus(path, &st) || st.is_folder) return 0;
  time.FromSeconds(static_cast<double>(st.mtime));
  return 1;
}

int DeleteFilePath(const char* path) { return platform::DeleteFileNarrow(path) ? 1 : 0; }

namespace {

// The entry of `folder` whose name equals `name` ignoring case (the exact name
// first); empty when there is none.
DString EntryNoCase(const DString& folder, const DString& name, bool wantFolder) {
  const DString exact = JoinPath(folder.Text(), name.Text());
  // An exact match of the wanted kind saves listing the folder. Otherwise the first entry in
  // listing order that matches wins, if several differ only in case.
  if (wantFolder ? DirectoryExists(exact.Text()) : FileExists(exact.Text())) return exact;
  std::vector<platform::FolderEntry> entries;
  if (!platform::ListFolder(folder.Text(), "*", &entries)) return DString();
  for (const platform::FolderEntry& e : entries)
    if (e.is_folder == wantFolder && name.EqualsNoCase(e.name.c_str())) return JoinPath(folder.Text(), e.name.c_str());
  return DString();
}

}  // namespace

DString FindInFolderNoCase(const char* folder, const char* relative) {
  Vector<DString> parts;
  SplitFields(relative ? relative : "", "/\\", parts);
  DString current(folder ? folder : "");
  for (int i = 0; i < parts.Count(); ++i) {
    const DString& part = *parts.At(i);
    if (part.Compare("..") == 0) return DString();
    if (part.Compare(".") == 0 || part.IsEmpty()) continue;
    // Goes down one level per part, using the spelling found on disk; every part but the last must
    // be a folder. "Maps/A.PNG" under "/d" may become "/d/maps", then "/d/maps/a.png".
    current = EntryNoCase(current, part, i + 1 < parts.Count());
    if (current.IsEmpty()) return current;
  }
  // If the parts were all "." or empty, current still equals the folder; that counts as nothing
  // found.
  return parts.Count() > 0 && current.Compare(folder ? folder : "") != 0 ? current : DString();
}
