#pragma once
// File-system calls with 8-bit paths. Paths are the program's UTF-8 text and go
// to the OS as they are; names the OS gives back are kept byte for byte, even
// those that are not valid UTF-8, so every name listed opens.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Attribute bits in the program's own notation.
constexpr int kFileAttrReadOnly = 0x01;
constexpr int kFileAttrFolder = 0x10;
constexpr int kFileAttrNormal = 0x80;

// -1 when the path does not exist; otherwise a bit set (kFileAttrFolder for a
// folder, kFileAttrNormal for anything else, kFileAttrReadOnly when the user
// may not write it).
int GetFileAttributesNarrow(const char* path);

// Copies a file (contents and permission bits). With fail_if_exists an
// existing destination is left alone and the copy fails. The destination is
// written under a temporary name and renamed, so it is never left half-copied.
bool CopyFileNarrow(const char* from, const char* to, bool fail_if_exists);

// Whether two regular files hold the same bytes; false when either cannot be
// read whole.
bool SameFileContent(const char* a, const char* b);

// Renames a file or folder; fails when the new name already exists.
bool MoveFileNarrow(const char* from, const char* to);

// Renames a file over an existing one in one atomic step. The new file takes
// the permission bits of the one it replaces, and a symbolic link at `to` is
// followed: the file it points to is replaced, the link stays (links that lead
// round in a loop fail).
bool ReplaceFileNarrow(const char* from, const char* to);

// Where a save of `path` must write: the file that a symbolic link (or a chain
// of them) points to, else the path itself. A temporary file for the save
// belongs beside it, so that the final rename stays on one file system. Empty,
// with errno set (ELOOP for a loop), when the links lead to no file: such a
// save must fail rather than replace the link.
std::string SaveTargetNarrow(const char* path);
// The same for a path in the OS's encoding.
std::string FollowLinks(const std::string& os_path);

// Deletes a file (not a folder).
bool DeleteFileNarrow(const char* path);

// Creates one folder (its parent must exist).
bool CreateDirectoryNarrow(const char* path);

// A new folder that only this user may enter (mode 0700), with a generated name
// under the system's temporary folder ($TMPDIR, else /tmp): the 8-bit path
// without a trailing '/', or "" when it cannot be made.
std::string MakePrivateTempFolder();
// Removes an empty folder.
bool RemoveFolderNarrow(const char* path);

// Size and last-write time of a path.
struct FileStatus {
  bool is_folder = false;
  int64_t size = 0;
  int64_t mtime = 0;  // seconds since 1970-01-01 00:00:00 UTC
  // Which file it is: the same pair names the same file, whatever the path
  // (a folder reached again through a link gives the pair it had).
  uint64_t device = 0;
  uint64_t inode = 0;
};
bool GetFileStatus(const char* path, FileStatus* out);

// What a path names. With follow_links false a symbolic link is kLink whatever
// it points to; with it true a link is judged by its target (kNone when it
// dangles). kOther: a device, a FIFO or a socket.
enum class PathKind { kNone, kFile, kFolder, kLink, kOther };
PathKind GetPathKind(const char* path, bool follow_links);
// The absolute path with every link, "." and ".." resolved (realpath(3));
// empty when some part of it does not exist.
std::string RealPathNarrow(const char* path);
// Whether this user may read the file (access(2), R_OK).
bool CanReadNarrow(const char* path);

// Sets the last-write time (seconds since 1970, UTC).
bool SetFileTime(const char* path, int64_t mtime);

// One entry of a folder listing; name is the bare 8-bit name.
struct FolderEntry {
  std::string name;
  bool is_folder = false;
  int64_t size = 0;   // 0 for a folder
  int64_t mtime = 0;  // seconds since 1970, UTC
  uint64_t device = 0;  // with inode, which file it is (as in FileStatus)
  uint64_t inode = 0;
  bool is_link = false;  // the entry is a symbolic link (the rest describes its target)
};

// Whether name matches mask: '*' any run, '?' one character (a byte that is no
// valid UTF-8 counts as one), case ignored for ASCII and the Latin-1 letters;
// "*.*" matches every name, dot or not.
bool WildcardMatch(const char* mask, const char* name);

// The entries of folder whose names match mask, sorted by name ignoring case
// (ties by byte order); "." and ".." are left out, and so is anything that is
// neither a regular file nor a folder (a FIFO, a device, a socket, a dangling
// link). False when the folder cannot be read.
bool ListFolder(const char* folder, const char* mask, std::vector<FolderEntry>* out);

// Storage cards: the folders of removable volumes. TARVOLIN_STORAGE_CARDS
// (folders separated by ':') when set, else the volumes mounted under
// /media/<user>/ and /run/media/<user>/. Each is an absolute 8-bit path
// without a trailing '/', in sorted order.
std::vector<std::string> StorageCards();

// An open file of the OS with 64-bit positions. Reads and writes move all the
// bytes asked for unless the end of the file or an error stops them; errors
// are remembered in Error().
class File {
 public:
  enum Access { kRead = 1, kWrite = 2, kReadWrite = 3 };
  enum Disposition { kOpenExisting, kCreateAlways, kOpenAlways };

  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // mode: permission bits of a file that is created (the umask applies).
  // With append, every write goes to the end of the file.
  bool Open(const char* path, Access access, Disposition disp, bool append = false,
            int mode = 0666);
  bool IsOpen() const { return fd_ >= 0; }
  // Bytes read (less than n only at the end of the file), or -1 on error.
  int64_t Read(void* data, size_t n);
  // Reads at an absolute position without moving the file position.
  int64_t ReadAt(int64_t pos, void* data, size_t n);
  // True when all n bytes were written.
  bool Write(const void* data, size_t n);
  // New position from the start, or -1. whence: 0 start, 1 current, 2 end.
  int64_t Seek(int64_t offset, int whence = 0);
  int64_t Size();
  // The size the OS gave when the file was opened (the check that it is a
  // regular file asks for it): a reader that just opened the file needs no
  // second question.
  int64_t SizeAtOpen() const { return size_at_open_; }
  // Waits for the syncs SyncSoon started, then syncs; false when any failed.
  bool Sync();
  // Starts a sync and returns at once, for a thread that must not wait for the
  // disk: the process's sync thread syncs what was written so far. A sync that
  // fails is reported by the next SyncedWell or Sync.
  void SyncSoon();
  // False, with Error() set, when a sync SyncSoon started has failed since the
  // last answer; with `wait`, once the running ones have ended.
  bool SyncedWell(bool wait = false);
  // What a file and the sync thread share (file_sync.cpp).
  struct Syncs;
  bool Truncate(int64_t size);
  // False when the OS reports an error on closing (data may be lost).
  bool Close();
  // errno of the last failure, 0 when none.
  int Error() const { return err_; }

 private:
  int fd_ = -1;
  int err_ = 0;
  int64_t size_at_open_ = 0;
  // Syncs of SyncSoon running and their failure, shared with the sync thread.
  std::shared_ptr<Syncs> syncs_;
};

// open(2) for a path in the OS's encoding that never blocks: anything but a
// regular file (a FIFO, a device, a socket) is refused with EINVAL, a folder
// with EISDIR. The descriptor, or -1 with errno set; size, when given, gets
// the file's size.
int OpenRegularFile(const std::string& os_path, int flags, int mode = 0, int64_t* size = nullptr);

// The text of an OS error number.
std::string ErrorText(int err);

}  // namespace platform
