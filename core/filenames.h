#pragma once
// File names and paths: taking them apart, putting them together, resolving
// paths stored relative to another file, and asking the file system about them.
//
// Paths are 8-bit texts. '/' and '\' separate folders alike (paths from foreign
// files carry '\'); paths put together here use '/'. A path starting with a
// separator is absolute; so is one with a drive letter ("C:\maps\a.jpg"), which
// on this system only a foreign file can give: it is resolved by its file name
// against the folder of the file that named it.
#include <cstdint>

#include "core/dstring.h"

class TTemps;

// ---- Taking paths apart (the path is not changed) ----
// The text after the last separator; the whole path when it has none.
DString FileNameOf(const char* path);
// FileNameOf without its extension (a leading '.' of the name does not count).
DString FileTitleOf(const char* path);
// The text after the last '.' of the file name; empty when there is none.
DString ExtensionOf(const char* path);
// The text before the last separator; empty when there is none.
DString DirectoryOf(const char* path);
void SplitPath(const char* path, DString& folder, DString& name);
// ExtensionOf equals ext ignoring case.
bool HasExtension(const char* path, const char* ext);
// The extension is one of `list` ("IMP,MAP,TIF"), case ignored; a name
// without an extension is in no list.
bool HasExtensionIn(const char* path, const char* list);
// An address fetched from the network, not a file: "http://" or "https://"
// at the start, case ignored.
bool IsWebAddress(const char* path);
// Two or more characters, and a separator first or a ':' anywhere (a drive
// letter); a lone separator does not count.
bool IsAbsolutePath(const char* path);
// A drive-letter path such as "C:\maps\a.jpg" or "c:".
bool HasDriveLetter(const char* path);
// Whether path lies inside folder (ignoring case); prefixLength gets the
// folder's length without a trailing separator.
bool IsInDirectory(const char* folder, const char* path, int& prefixLength);

// ---- Putting paths together ----
// folder, '/' unless the folder is empty or ends with a separator, then name.
DString JoinPath(const char* folder, const char* name);
// The following change the path in place.
// A path without any separator gets the folder in front.
void PrefixDirectory(DString& path, const char* folder);
void ReplaceDirectory(DString& path, const char* folder);
void ReplaceFileName(DString& path, const char* name);
// Replaces the extension; an empty extension removes it; a leading '.' of ext
// is allowed.
void ChangeExtension(DString& path, const char* ext);
// Adds ".ext" to a name without extension (a name ending in '.' gets ext).
void AddDefaultExtension(DString& path, const char* ext);
// The name becomes title + "." + the old extension.
void RenameKeepingExtension(DString& path, const char* title);
// The name becomes title + suffix + "." + the old extension.
void AppendToFileTitle(DString& path, const char* suffix);
// Removes folder and the separator after it when the path lies inside it: 1;
// otherwise 0 and the path stays.
int MakeRelative(DString& path, const char* folder);
// When both paths are absolute and in the same folder, the path becomes its name.
void StripSameDirectory(DString& path, const char* other);
// Moves the path's file into a folder given relative to the path's folder
// ("..", ".", "sub", "../images", or an absolute folder). ".." at the root
// keeps the root.
void ApplyRelativeDirectory(DString& path, const char* relative);
// Resolves a path stored relative to the reference file (as map calibration
// files name their images); an absolute path stays.
void ResolveRelativePath(DString& path, const char* reference);

// A relative path looked up under `folder`, each part ignoring case (the exact
// name first); parts ".." are refused, so the answer always lies inside the
// folder. Empty when nothing matches.
DString FindInFolderNoCase(const char* folder, const char* relative);

// ---- The program folder ----
// The program keeps read-only data in the data folders and writes into the
// user folder (platform/folders.h). PathInProgramDir replaces the path's folder:
// for reading, by the user folder when the file is there, else by the first data
// folder that holds it, else by the user folder; for writing, always by the
// user folder.
void PathInProgramDir(DString& path, bool forWriting = false);
// The user folder without a trailing separator.
DString ProgramDir();

// ---- Asking the file system ----
// An existing file (a folder does not count).
bool FileExists(const char* path);
// An existing folder.
bool DirectoryExists(const char* path);
// The folder of the path exists.
bool ParentDirExists(const char* path);
// Size in bytes; 0 when the file cannot be read.
int64_t FileSizeOf(const char* path);
// Last-write time (UTC fields, whole seconds); 0 when the file is missing or is a folder.
int GetFileDate(const char* path, TTemps& time);
// 1 when the file was deleted.
int DeleteFilePath(const char* path);
