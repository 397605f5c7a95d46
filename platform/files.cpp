/*
 * Wraps the system's file calls behind functions that take 8-bit paths and report failure as
 * false, -1 or an empty value. Paths pass through Os, which turns null into an empty string that
 * the callers then refuse or, in ListFolder, read as the current folder. File contents are read
 * through descriptors from OpenRegularFile, so a FIFO or device is turned away before any read.
 * Copying builds the result under a temporary name and gives it the final name as the last step,
 * and ReplaceFileNarrow does that last step for a file already written. File holds one descriptor
 * between Open and Close and keeps the errno of a failed call in err_.
 */
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/codepage.h"

namespace platform {
namespace {

// Paths go to the system as they are: the program's text is the system's UTF-8, and a
// name the system gives is kept byte for byte, valid UTF-8 or not.
std::string Os(const char* path) { return path ? std::string(path) : std::string(); }
// Unlike Os, this needs a non-null pointer.
std::string Ansi(const char* os_name) { return std::string(os_name); }

// One character of a name for case-insensitive comparison: ASCII and Latin-1 letters
// and the three pairs Windows-1252 adds (S, OE and Z with caron) fold to lower case.
// A byte that is no valid character sorts as itself, above every character.
char32_t FoldedChar(const char*& p, const char* end) {
  // Taken before DecodeUtf8 moves p, since the invalid case below still needs the raw byte.
  const unsigned char byte = static_cast<unsigned char>(*p);
  const char32_t u = DecodeUtf8(p, end);
  // 0x10FFFF is the last Unicode code point, so a stray byte 0xE9 becomes 0x1100E9 and can never
  // equal a real character.
  if (u == kInvalidChar) return 0x110000 + byte;
  if (u >= 'A' && u <= 'Z') return u + 32;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case. Example:
  // 0xC9 (E acute) becomes 0xE9.
  if (u >= 0xC0 && u <= 0xDE && u != 0xD7) return u + 32;
  if (u == 0x160 || u == 0x152 || u == 0x17D) return u + 1;
  // The lower case of Y with diaeresis lies in Latin-1, so neither the +32 nor the +1 step reaches
  // it.
  if (u == 0x178) return 0xFF;
  return u;
}

// Walks both names one character at a time, each at its own byte pace. When one name is the start
// of the other the shorter sorts first: "ab" against "ABC" gives -1. A result of 0 does not mean
// equal bytes, as "Readme" and "README" show.
int CompareNoCase(const std::string& a, const std::string& b) {
  const char *p = a.data(), *pe = p + a.size();
  const char *q = b.data(), *qe = q + b.size();
  while (p < pe && q < qe) {
    const char32_t x = FoldedChar(p, pe);
    const char32_t y = FoldedChar(q, qe);
    if (x != y) return x < y ? -1 : 1;
  }
  if (p < pe || q < qe) return p < pe ? 1 : -1;
  return 0;
}

// Wildcard match by characters: '?' stands for one character, '*' for any run.
bool Match(const char* m, const char* s) {
  // Iterative '*' matching with one backtrack point (linear in practice).
  const char* star = nullptr;
  // Where in the name the run of the latest '*' currently ends; each backtrack moves it one
  // character on.
  const char* resume = nullptr;
  const char* m_end = m + std::strlen(m);
  const char* s_end = s + std::strlen(s);
  while (s < s_end) {
    const char* m_next = m;
    const char* s_next = s;
    // Tested before the literal comparison, so a '*' in the mask is a wildcard even where the name
    // holds a '*' too. The run starts out empty.
    if (*m == '*') {
      star = m++;
      resume = s;
    } else if (m < m_end && (*m == '?' ? (DecodeUtf8(s_next, s_end), ++m_next, true)
                                       : FoldedChar(m_next, m_end) == FoldedChar(s_next, s_end))) {
      m = m_next;
      s = s_next;
    } else if (star) {
      // Lets the '*' take one more whole character and tries the rest of the mask again. Mask
      // "*ab" on "aab": 'a' matches, 'b' fails on the second 'a', so the run grows to "a" and "ab"
      // then matches. Only the latest '*' need be remembered, because an earlier one could gain
      // nothing by growing.
      m = star + 1;
      s = resume + Utf8CharBytes(resume, s_end);
      resume = s;
    } else {
      return false;
    }
  }
  while (*m == '*') ++m;
  // Mask left over here means the name was too short: "a?" on "a" stops at the '?' and fails.
  return *m == 0;
}

// Follows symbolic links, so a dangling link counts as missing.
bool StatOs(const std::string& p, struct stat* st) { return ::stat(p.c_str(), st) == 0; }

// Drops the fraction, so two writes within one second give the same time.
int64_t MTime(const struct stat& st) { return static_cast<int64_t>(st.st_mtim.tv_sec); }

// Appends the mount points directly inside base and leaves what out already holds. A base that
// cannot be opened adds nothing, which is the normal case on a system that lacks that folder.
void AddMountedFolders(const std::string& base, std::vector<std::string>* out) {
  DIR* d = ::opendir(base.c_str());
  if (!d) return;
  struct stat parent;
  if (::stat(base.c_str(), &parent) != 0) {
    ::closedir(d);
    return;
  }
  while (const dirent* e = ::readdir(d)) {
    // Drops "." and ".." together with hidden names; ".." could lie on another device and pass for
    // a mount point.
    if (e->d_name[0] == '.') continue;
    const std::string p = base + "/" + e->d_name;
    struct stat st;
    // A mount point lies on another device than the folder that holds it.
    if (::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_dev != parent.st_dev)
      out->push_back(Ansi(p.c_str()));
  }
  ::closedir(d);
}

}  // namespace

int GetFileAttributesNarrow(const char* path) {
  struct stat st;
  const std::string p = Os(path);
  if (p.empty() || !StatOs(p, &st)) return -1;
  // The folder and normal bits exclude each other, and read-only is added to either: a folder the
  // user may not write gives 0x10 | 0x01 = 0x11.
  int a = S_ISDIR(st.st_mode) ? kFileAttrFolder : kFileAttrNormal;
  if (::access(p.c_str(), W_OK) != 0) a |= kFileAttrReadOnly;
  return a;
}

bool CopyFileNarrow(const char* from, const char* to, bool fail_if_exists) {
  const std::string src = Os(from), dst = Os(to);
  struct stat st;
  if (!StatOs(src, &st) || S_ISDIR(st.st_mode)) return false;
  // An early answer that saves copying the data for nothing. The binding test is link() at the
  // end, which also catches a name that appears during the copy.
  if (fail_if_exists && ::access(dst.c_str(), F_OK) == 0) return false;
  const int in = OpenRegularFile(src, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  // Beside the destination, because neither link() nor rename() works across file systems.
  const std::string tmp = dst + ".cpy~";
  const int out = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(in, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    // write() may take only part of the block, so the rest is offered again from where it stopped.
    ssize_t done = 0;
    while (done < n) {
      const ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  ::close(in);
  // The data must reach the disk before the file gets its final name; otherwise a crash could
  // leave that name on incomplete contents.
  if (::fsync(out) != 0) ok = false;
  // Some file systems report a failed write only on closing, so this result counts as well.
  if (::close(out) != 0) ok = false;
  if (ok && fail_if_exists) {
    // link() refuses an existing name, which keeps the no-overwrite promise.
    ok = ::link(tmp.c_str(), dst.c_str()) == 0;
    ::unlink(tmp.c_str());
    // The temporary name is gone in both cases. After a successful link() the data lives on under
    // dst, the second name of the same file.
    return ok;
  }
  // Replaces an existing destination in one step, so other processes see either the old file or
  // the complete new one.
  if (ok) ok = ::rename(tmp.c_str(), dst.c_str()) == 0;
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

bool MoveFileNarrow(const char* from, const char* to) {
  const std::string a = Os(from), b = Os(to);
  if (a.empty() || b.empty()) return false;
  // The kernel tests for the new name and renames in one step, so no other process can create that
  // name in between.
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) == 0) return true;
  // These two errors mean that the file system or the kernel lacks the flag. Any other, such as
  // EEXIST, is the final answer.
  if (errno != EINVAL && errno != ENOSYS) return false;
  // File systems without RENAME_NOREPLACE: test first.
  if (::access(b.c_str(), F_OK) == 0) return false;
  return ::rename(a.c_str(), b.c_str()) == 0;
}

// Resolves links only in the last part of the path, one per round; links among the parent folders
// stay for the kernel to follow. The result need not exist: a dangling link yields its target, so
// a save can create that file.
std::string FollowLinks(const std::string& os_path) {
  std::string p = os_path;
  for (int depth = 0; depth < 40; ++depth) {  // the kernel's own limit of a chain
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    char buf[4096];
    const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf);
    // A completely filled buffer may hold a cut-off target, so it is refused with an errno of its
    // own. When readlink itself fails, its errno stands.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buf) {
      if (n > 0) errno = ENAMETOOLONG;
      return std::string();
    }
    std::string target(buf, static_cast<size_t>(n));
    // A relative target counts from the folder of the link, not from the working folder: /a/b/link
    // pointing to ../c becomes /a/b/../c. A link named without any '/' lies in the working folder,
    // so its target stands as it is.
    if (target[0] != '/') {
      const size_t slash = p.rfind('/');
      if (slash != std::string::npos) target.insert(0, p, 0, slash + 1);
    }
    p = std::move(target);
  }
  // A loop, or a chain longer than the kernel follows: no file to write.
  errno = ELOOP;
  return std::string();
}

std::string SaveTargetNarrow(const char* path) {
  const std::string p = Os(path);
  // An empty result from here leaves errno alone, whereas one from FollowLinks sets it.
  if (p.empty()) return std::string(path ? path : "");
  const std::string target = FollowLinks(p);
  return target.empty() ? target : Ansi(target.c_str());
}

// Both names must lie on one file system, or the rename fails; SaveTargetNarrow gives the place
// beside which to write `from`.
bool ReplaceFileNarrow(const char* from, const char* to) {
  const std::string a = Os(from), b = FollowLinks(Os(to));
  if (a.empty() || b.empty()) return false;
  struct stat old;
  // The bits are set before the rename, so the file never appears under its final name with the
  // wrong ones. If that fails, nothing has been replaced yet. Without an old regular file the new
  // one keeps its own bits.
  if (::stat(b.c_str(), &old) == 0 && S_ISREG(old.st_mode) && ::chmod(a.c_str(), old.st_mode & 07777) != 0)
    return false;
  return ::rename(a.c_str(), b.c_str()) == 0;
}

bool SameFileContent(const char* a, const char* b) {
  const std::string pa = Os(a), pb = Os(b);
  struct stat sa, sb;
  if (!StatOs(pa, &sa) || !StatOs(pb, &sb) || S_ISDIR(sa.st_mode) || S_ISDIR(sb.st_mode)) return false;
  // Differing sizes settle the answer without reading any data.
  if (sa.st_size != sb.st_size) return false;
  const int fa = OpenRegularFile(pa, O_RDONLY | O_CLOEXEC);
  if (fa < 0) return false;
  const int fb = OpenRegularFile(pb, O_RDONLY | O_CLOEXEC);
  if (fb < 0) {
    ::close(fa);
    return false;
  }
  // Reads `n` bytes unless the file ends or fails first.
  auto lee = [](int fd, char* buf, size_t n) {
    size_t hecho = 0;
    // A read may return fewer bytes than asked. Filling the block keeps both files in step, so
    // that the counts and bytes compared below belong to the same offsets.
    while (hecho < n) {
      const ssize_t r = ::read(fd, buf + hecho, n - hecho);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      hecho += static_cast<size_t>(r);
    }
    return hecho;
  };
  bool igual = true;
  static constexpr size_t kBloque = 65536;
  std::vector<char> ba(kBloque), bb(kBloque);
  for (;;) {
    const size_t na = lee(fa, ba.data(), kBloque), nb = lee(fb, bb.data(), kBloque);
    // The counts can still differ after the size test if a file changes meanwhile; memcmp runs
    // only when they agree.
    if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0) {
      igual = false;
      break;
    }
    // A short block is the last one. Files of exactly 65536 bytes need a second round, which reads
    // 0 bytes from both and ends here.
    if (na < kBloque) break;
  }
  ::close(fa);
  ::close(fb);
  return igual;
}

// Removes the name itself: for a symbolic link the link goes and its target stays.
bool DeleteFileNarrow(const char* path) {
  const std::string p = Os(path);
  return !p.empty() && ::unlink(p.c_str()) == 0;
}

// The umask narrows 0777, and a name that already exists gives false, even if it is a folder.
bool CreateDirectoryNarrow(const char* path) {
  const std::string p = Os(path);
  return !p.empty() && ::mkdir(p.c_str(), 0777) == 0;
}

std::string MakePrivateTempFolder() {
  const char* base = std::getenv("TMPDIR");
  // mkdtemp overwrites the six X in place, so this string is both the template and the result. An
  // empty TMPDIR counts as unset.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tarvolin-XXXXXX";
  if (!::mkdtemp(pattern.data())) return std::string();
  return pattern;
}

bool RemoveFolderNarrow(const char* path) {
  const std::string p = Os(path);
  return !p.empty() && ::rmdir(p.c_str()) == 0;
}

// Leaves out untouched on failure. Links are followed, so all fields describe the target.
bool GetFileStatus(const char* path, FileStatus* out) {
  struct stat st;
  const std::string p = Os(path);
  if (p.empty() || !StatOs(p, &st)) return false;
  out->is_folder = S_ISDIR(st.st_mode);
  out->size = out->is_folder ? 0 : static_cast<int64_t>(st.st_size);
  out->mtime = MTime(st);
  out->device = static_cast<uint64_t>(st.st_dev);
  out->inode = static_cast<uint64_t>(st.st_ino);
  return true;
}

PathKind GetPathKind(const char* path, bool follow_links) {
  const std::string p = Os(path);
  struct stat st;
  if (p.empty() || (follow_links ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st)) != 0) return PathKind::kNone;
  if (S_ISREG(st.st_mode)) return PathKind::kFile;
  if (S_ISDIR(st.st_mode)) return PathKind::kFolder;
  // Reached only through lstat, since stat reports the target and never a link.
  if (S_ISLNK(st.st_mode)) return PathKind::kLink;
  return PathKind::kOther;
}

std::string RealPathNarrow(const char* path) {
  const std::string p = Os(path);
  if (p.empty()) return std::string();
  // With a null buffer realpath allocates the result itself, hence the free() below once it has
  // been copied.
  char* real = ::realpath(p.c_str(), nullptr);
  if (real == nullptr) return std::string();
  std::string out = Ansi(real);
  std::free(real);
  return out;
}

bool CanReadNarrow(const char* path) {
  const std::string p = Os(path);
  return !p.empty() && ::access(p.c_str(), R_OK) == 0;
}

bool SetFileTime(const char* path, int64_t mtime) {
  const std::string p = Os(path);
  struct timespec ts[2];
  ts[0].tv_sec = 0;
  // Leaves the access time as it is; tv_sec beside this value is ignored.
  ts[0].tv_nsec = UTIME_OMIT;
  ts[1].tv_sec = static_cast<time_t>(mtime);
  ts[1].tv_nsec = 0;
  return !p.empty() && ::utimensat(AT_FDCWD, p.c_str(), ts, 0) == 0;
}

bool WildcardMatch(const char* mask, const char* name) {
  if (!mask || !name) return false;
  // Match would demand a dot, so "README" would fail without this case.
  if (std::strcmp(mask, "*.*") == 0) return true;
  return Match(mask, name);
}

bool ListFolder(const char* folder, const char* mask, std::vector<FolderEntry>* out) {
  // Emptied before the folder is opened, so a failure never leaves entries of an earlier listing.
  out->clear();
  std::string base = Os(folder);
  if (base.empty()) base.assign(1, '.');
  DIR* d = ::opendir(base.c_str());
  if (!d) return false;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    FolderEntry fe;
    fe.name = Ansi(e->d_name);
    // The name is tested first, so entries the mask rejects cost no system call.
    if (!WildcardMatch(mask, fe.name.c_str())) continue;
    struct stat st;
    // Relative to the open folder: the kernel does not walk the folder's path
    // again for every entry (a scan of thousands of files pays it each time).
    if (::fstatat(::dirfd(d), e->d_name, &st, 0) == 0) {
      // Only files and folders: opening a FIFO found by a scan would block.
      if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
      fe.is_folder = S_ISDIR(st.st_mode);
      fe.size = fe.is_folder ? 0 : static_cast<int64_t>(st.st_size);
      fe.mtime = MTime(st);
      fe.device = static_cast<uint64_t>(st.st_dev);
      fe.inode = static_cast<uint64_t>(st.st_ino);
      struct stat lst;
      // The entry type from readdir normally settles this without another call. Some file systems
      // give DT_UNKNOWN, and only then is the entry itself examined.
      fe.is_link = e->d_type == DT_LNK ||
                   (e->d_type == DT_UNKNOWN && ::fstatat(::dirfd(d), e->d_name, &lst, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISLNK(lst.st_mode));
    } else if (e->d_type == DT_DIR) {
      // The details could not be had, but the type is known: the folder is still listed, with
      // size, time, device and inode left at 0.
      fe.is_folder = true;
    } else {
      // Ends here for a dangling link or a file deleted since readdir returned it.
      continue;
    }
    out->push_back(std::move(fe));
  }
  ::closedir(d);
  std::sort(out->begin(), out->end(), [](const FolderEntry& a, const FolderEntry& b) {
    const int c = CompareNoCase(a.name, b.name);
    // Names that differ only in case compare equal above. The byte order puts "A" before "a", so
    // the result does not depend on the order readdir gives.
    return c != 0 ? c < 0 : a.name < b.name;
  });
  return true;
}

std::vector<std::string> StorageCards() {
  std::vector<std::string> out;
  // Once the variable is set, even to an empty text, the mounted volumes are not searched.
  if (const char* list = std::getenv("TARVOLIN_STORAGE_CARDS")) {
    std::string s(list);
    size_t start = 0;
    // With "/a:/b" (5 bytes) the items start at 0 and 3, then start becomes 6 and the loop ends.
    while (start <= s.size()) {
      size_t end = s.find(':', start);
      if (end == std::string::npos) end = s.size();
      std::string item = s.substr(start, end - start);
      while (item.size() > 1 && item.back() == '/') item.pop_back();
      struct stat st;
      if (!item.empty() && StatOs(item, &st) && S_ISDIR(st.st_mode)) out.push_back(Ansi(item.c_str()));
      start = end + 1;
    }
  } else {
    const char* user = std::getenv("USER");
    // A '/' in the name would lead the search out of the two media folders.
    if (user && *user && std::strchr(user, '/') == nullptr) {
      AddMountedFolders(std::string("/media/") + user, &out);
      AddMountedFolders(std::string("/run/media/") + user, &out);
    }
  }
  std::sort(out.begin(), out.end());
  // unique() drops only neighbouring duplicates, so the sort must come first.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// The result of this Close is lost; a caller that must know whether its data arrived calls Close
// itself first.
File::~File() { Close(); }

bool File::Open(const char* path, Access access, Disposition disp, bool append, int mode) {
  // A second Open is refused and the file already open stays usable; Close must come first.
  if (fd_ >= 0) {
    err_ = EBUSY;
    return false;
  }
  int flags = O_CLOEXEC;
  flags |= access == kRead ? O_RDONLY : access == kWrite ? O_WRONLY : O_RDWR;
  // O_TRUNC empties an existing file during the open itself, whereas kOpenAlways keeps its
  // contents.
  if (disp == kCreateAlways) flags |= O_CREAT | O_TRUNC;
  if (disp == kOpenAlways) flags |= O_CREAT;
  if (append) flags |= O_APPEND;
  const std::string p = Os(path);
  if (p.empty()) {
    err_ = ENOENT;
    return false;
  }
  fd_ = OpenRegularFile(p, flags, mode, &size_at_open_);
  if (fd_ < 0) {
    err_ = errno;
    return false;
  }
  err_ = 0;
  return true;
}

int OpenRegularFile(const std::string& os_path, int flags, int mode, int64_t* size) {
  int fd;
  do {
    // Without O_NONBLOCK, opening a FIFO would wait for its other end before fstat could refuse
    // it. The type is checked on the descriptor, so it is that of the very file opened, even if
    // the path is renamed meanwhile.
    fd = ::open(os_path.c_str(), flags | O_NONBLOCK, static_cast<mode_t>(mode));
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat st;
  int refused = 0;
  if (::fstat(fd, &st) != 0) refused = errno;
  else if (S_ISDIR(st.st_mode)) refused = EISDIR;
  else if (!S_ISREG(st.st_mode)) refused = EINVAL;
  // A regular file is written as the caller asked: blocking. Reading one, the
  // flag changes nothing (the OS never makes a read of a regular file wait
  // for data), and a scan that opens thousands of files saves two calls each.
  if (refused == 0 && (flags & O_NONBLOCK) == 0 && (flags & O_ACCMODE) != O_RDONLY) {
    const int now = ::fcntl(fd, F_GETFL);
    if (now < 0 || ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0) refused = errno;
  }
  if (refused != 0) {
    ::close(fd);
    // Set again because close() may have overwritten errno.
    errno = refused;
    return -1;
  }
  if (size != nullptr) *size = static_cast<int64_t>(st.st_size);
  return fd;
}

// Reads until n bytes or the end; at the current position when pos < 0.
// The count read, -1 on an error (errno in err).
static int64_t ReadFully(int fd, int64_t pos, void* data, size_t n, int& err) {
  size_t done = 0;
  char* p = static_cast<char*>(data);
  while (done < n) {
    // pread leaves the file position alone, so the offset is advanced by hand: from pos 100, after
    // a first 30 bytes, the next call reads at 130.
    const ssize_t r = pos < 0 ? ::read(fd, p + done, n - done)
                              : ::pread(fd, p + done, n - done,
                                        static_cast<off_t>(pos + static_cast<int64_t>(done)));
    if (r < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return -1;
    }
    if (r == 0) break;
    done += static_cast<size_t>(r);
  }
  return static_cast<int64_t>(done);
}

int64_t File::Read(void* data, size_t n) {
  if (fd_ < 0) return -1;
  return ReadFully(fd_, -1, data, n, err_);
}

int64_t File::ReadAt(int64_t pos, void* data, size_t n) {
  // A negative position must stop here, because ReadFully takes one to mean the current position.
  // Neither refusal changes err_.
  if (fd_ < 0 || pos < 0) return -1;
  return ReadFully(fd_, pos, data, n, err_);
}

bool File::Write(const void* data, size_t n) {
  if (fd_ < 0) return false;
  size_t done = 0;
  const char* p = static_cast<const char*>(data);
  while (done < n) {
    const ssize_t w = ::write(fd_, p + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      err_ = errno;
      return false;
    }
    // Taken as an error, since trying again might loop forever without progress.
    if (w == 0) {
      err_ = EIO;
      return false;
    }
    done += static_cast<size_t>(w);
  }
  return true;
}

int64_t File::Seek(int64_t offset, int whence) {
  if (fd_ < 0) return -1;
  // Any whence other than 1 or 2 counts from the start.
  const int w = whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
  const off_t r = ::lseek(fd_, static_cast<off_t>(offset), w);
  if (r < 0) {
    err_ = errno;
    return -1;
  }
  return static_cast<int64_t>(r);
}

int64_t File::Size() {
  struct stat st;
  // Asks the system each time, so growth since opening shows here but not in SizeAtOpen. A failure
  // leaves err_ as it was.
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool File::Sync() {
  if (fd_ < 0) return false;
  // Earlier background syncs are awaited first: a failure of theirs must surface even if the fsync
  // below succeeds.
  if (!SyncedWell(true)) return false;
  // EINVAL and EROFS mean that this file cannot be synced at all, not that data was lost, so they
  // pass as success.
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    err_ = errno;
    return false;
  }
  return true;
}

// A size beyond the end extends the file with zero bytes. The file position does not move.
bool File::Truncate(int64_t size) {
  if (fd_ < 0 || ::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
    if (fd_ >= 0) err_ = errno;
    return false;
  }
  return true;
}

bool File::Close() {
  if (fd_ < 0) return true;
  const int r = ::close(fd_);
  // Cleared whatever close() returned: Linux frees the descriptor even on an error, and a second
  // close could hit a file another thread has just opened. It also makes repeated Close calls
  // harmless.
  fd_ = -1;
  if (r != 0 && errno != EINTR) {
    err_ = errno;
    return false;
  }
  return true;
}

std::string ErrorText(int err) {
  char buf[256];
  // GNU strerror_r returns the text, which may or may not be buf.
  return std::string(strerror_r(err, buf, sizeof buf));
}

}  // namespace platform
