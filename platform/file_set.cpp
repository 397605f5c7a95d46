/*
 * Replaces several files as one unit by means of a marker file that lists temporary and target
 * pairs. ReplaceFileSet syncs the temporaries, writes the marker, renames each file and then
 * removes the marker. CompleteFileSet reads a marker left behind and makes the renames still
 * outstanding, so it has to run before the files are used again. The order of the disk syncs is
 * what makes this hold across a crash.
 */
#include "platform/file_set.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/files.h"

namespace platform {

namespace {

constexpr const char* kFirma = "file set 1";

std::function<void(int)>& Hook() {
  static std::function<void(int)> hook;
  return hook;
}

void Step(int n) {
  if (Hook()) Hook()(n);
}

// Keeps the trailing slash so a name can be appended directly: "/d/a.shp" gives "/d/", and a bare
// "a.shp" gives "./".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Sync(const std::string& path, bool folder) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (folder ? O_DIRECTORY : 0));
  if (fd < 0) return false;
  // EINVAL and EROFS mean that this kind of file or file system cannot be synced, which is not
  // counted as a failed write.
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  ::close(fd);
  return ok;
}

void SyncFolders(const std::vector<FileReplacement>& files, const std::string& marker) {
  // The std::set drops duplicates, so a folder shared by several targets is synced once.
  std::set<std::string> folders = {FolderOf(marker)};
  for (const FileReplacement& f : files) folders.insert(FolderOf(f.target));
  for (const std::string& folder : folders) Sync(folder, true);
}

// A name as the marker keeps it: bare when it lies in the marker's folder
// (so that the folder may be moved whole), else the full path.
std::string AsListed(const std::string& folder, const std::string& path) {
  // With folder "/d/", "/d/a.shp" is listed as "a.shp", while "/d/s/a.shp" has a further slash and
  // stays whole.
  if (path.compare(0, folder.size(), folder) == 0 && path.find('/', folder.size()) == std::string::npos)
    return path.substr(folder.size());
  return path;
}

std::string Resolved(const std::string& folder, const std::string& name) {
  return !name.empty() && name[0] == '/' ? name : folder + name;
}

// lstat does not follow links, so a symbolic link counts as existing even when it points nowhere.
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// The marker written whole or not at all, and on disk.
bool WriteMarker(const std::string& marker, const std::string& text) {
  // The text is built under a second name and renamed when complete, so a reader does not find a
  // half-written marker.
  const std::string tmp = marker + ".new";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  bool ok = true;
  while (ok && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A write interrupted before any byte went out is tried again; a short write continues from
    // `done`.
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  // close stands first in the expression so the descriptor is released even after an earlier
  // failure.
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(tmp.c_str(), marker.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok && Sync(FolderOf(marker), true);
}

}  // namespace

bool ReplaceFileSet(const std::string& marker, const std::vector<FileReplacement>& files, std::string& error) {
  std::vector<FileReplacement> set;
  const auto fail = [&](const std::string& target) {
    error = "Cannot save " + NameOf(target) + ": " + std::strerror(errno != 0 ? errno : EIO);
    return false;
  };
  const auto drop = [&] {
    for (const FileReplacement& f : files) ::unlink(f.temporary.c_str());
  };
  for (const FileReplacement& f : files) {
    errno = 0;
    const std::string target = FollowLinks(f.target);
    if (target.empty() || !Sync(f.temporary, false)) {
      // The unlink calls in drop may overwrite errno, so the cause is saved for the message.
      const int e = errno;
      drop();
      errno = e;
      return fail(f.target);
    }
    set.push_back({f.temporary, target});
  }
  Step(0);
  const std::string folder = FolderOf(marker);
  std::string text = std::string(kFirma) + "\n";
  // One line per file, temporary first, then a tab and the target; CompleteFileSet splits at the
  // first tab.
  for (const FileReplacement& f : set) text += AsListed(folder, f.temporary) + "\t" + AsListed(folder, f.target) + "\n";
  errno = 0;
  if (!WriteMarker(marker, text)) {
    const int e = errno;
    drop();
    errno = e;
    return fail(files.empty() ? marker : files.front().target);
  }
  Step(1);
  // From here the new set wins: a rename that fails is made at the next opening.
  for (size_t i = 0; i < set.size(); ++i) {
    errno = 0;
    // A failure here leaves the marker and the remaining temporaries in place, which
    // CompleteFileSet needs to finish the job. The message uses the caller's name for the target,
    // not the resolved one.
    if (!ReplaceFileNarrow(set[i].temporary.c_str(), set[i].target.c_str())) return fail(files[i].target);
    Step(2 + static_cast<int>(i));
  }
  // The renames must reach the disk before the marker goes; otherwise a crash could undo one with
  // no list left to repeat it.
  SyncFolders(set, marker);
  ::unlink(marker.c_str());
  Sync(folder, true);
  return true;
}

void CompleteFileSet(const std::string& marker) {
  ::unlink((marker + ".new").c_str());
  std::ifstream in(marker, std::ios::binary);
  if (!in) return;
  std::string line;
  std::vector<FileReplacement> set;
  const std::string folder = FolderOf(marker);
  // With any other first line the set stays empty: nothing is renamed, but the marker is still
  // removed below.
  if (std::getline(in, line) && line == kFirma) {
    while (std::getline(in, line)) {
      const size_t tab = line.find('\t');
      // Skips a line with no tab or with an empty name on either side of it.
      if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) continue;
      set.push_back({Resolved(folder, line.substr(0, tab)), Resolved(folder, line.substr(tab + 1))});
    }
  }
  in.close();
  // A temporary still there was not yet renamed; one gone was.
  for (const FileReplacement& f : set)
    if (Exists(f.temporary)) ReplaceFileNarrow(f.temporary.c_str(), f.target.c_str());
  SyncFolders(set, marker);
  ::unlink(marker.c_str());
  Sync(folder, true);
}

void SetFileSetStepHook(std::function<void(int step)> hook) { Hook() = std::move(hook); }

}  // namespace platform
