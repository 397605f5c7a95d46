/*
 * Keeps one dlopen handle per object and answers questions about files and folders from lstat and
 * realpath. Both openers check the form of the name and then go through Load, which drops the
 * object held before, so a failed or refused open leaves nothing loaded. The path checks look at
 * the last part of a path itself and not at what a link there points to.
 */
#include "platform/shared_library.h"

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/codepage.h"

namespace platform {
namespace {

std::string Os(const char* path) { return path ? std::string(path) : std::string(); }

// The canonical form of an existing path; empty when it cannot be resolved.
std::string Resolved(const std::string& path) {
  char* full = ::realpath(path.c_str(), nullptr);
  if (!full) return std::string();
  std::string out(full);
  std::free(full);
  return out;
}

}  // namespace

SharedLibrary::~SharedLibrary() { Close(); }

bool SharedLibrary::Open(const char* path, std::string& error) {
  const std::string p = Os(path);
  // Null arrives here as an empty string through Os. A refused path closes the former object too,
  // just as a failed load does.
  if (p.empty() || p[0] != '/') {
    Close();
    error = "not an absolute path";
    return false;
  }
  return Load(p.c_str(), error);
}

bool SharedLibrary::OpenSystem(const char* soname, std::string& error) {
  const std::string n = Os(soname);
  // With a slash in it dlopen would take the text as a path instead of searching for it:
  // "libz.so.1" passes, "./libz.so.1" does not.
  if (n.empty() || n.find('/') != std::string::npos) {
    Close();
    error = "not a library name";
    return false;
  }
  return Load(n.c_str(), error);
}

bool SharedLibrary::Load(const char* name, std::string& error) {
  // Pointers got from Symbol must not be used after this, even when the new load fails. The
  // dlerror call that follows clears an older message, so the one read below belongs to this
  // dlopen.
  Close();
  ::dlerror();
  handle_ = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* message = ::dlerror();
    error = message ? std::string(message) : std::string("cannot be loaded");
    return false;
  }
  return true;
}

void* SharedLibrary::Symbol(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

void SharedLibrary::Close() {
  if (handle_) ::dlclose(handle_);
  // A second Close, such as the destructor's after an explicit one, then does nothing.
  handle_ = nullptr;
}

bool IsTrustedCodePath(const char* path, bool folder, std::string& reason) {
  struct stat st;
  const std::string p = Os(path);
  if (p.empty() || ::lstat(p.c_str(), &st) != 0) {
    reason = "does not exist";
    return false;
  }
  // Works because lstat describes the link itself; stat would report its target.
  if (S_ISLNK(st.st_mode)) {
    reason = "is a symbolic link";
    return false;
  }
  if (folder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) {
    reason = folder ? "is not a folder" : "is not a regular file";
    return false;
  }
  if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
    reason = "is owned by another user";
    return false;
  }
  // Mode 0755 passes, 0775 and 0757 are refused.
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    reason = "is writable by its group or by others";
    return false;
  }
  return true;
}

namespace {

// Whether `p` lies directly in the resolved folder `f` (the name part itself
// is not resolved) and is neither "." nor "..".
bool DirectlyIn(const std::string& f, const std::string& p) {
  // "/a/b/x.txt" gives the name "x.txt" and the folder "/a/b", which is resolved and compared with
  // `f`.
  const std::size_t slash = p.rfind('/');
  // An empty `f` is a folder that could not be resolved. Without this test it would equal a parent
  // that cannot be resolved either.
  if (f.empty() || slash == std::string::npos) return false;
  const std::string name = p.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;
  return Resolved(slash == 0 ? std::string("/") : p.substr(0, slash)) == f;
}

}  // namespace

bool IsPlainFileIn(const char* folder, const char* path) {
  const std::string p = Os(path);
  struct stat st;
  if (p.empty() || ::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return DirectlyIn(Resolved(Os(folder)), p);
}

bool IsNewOrPlainFileIn(const char* folder, const char* path) {
  const std::string p = Os(path);
  struct stat st;
  if (p.empty()) return false;
  // ENOENT alone counts as new; after another error, such as EACCES, it is unknown what is there.
  if (::lstat(p.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return false;
  } else if (errno != ENOENT) {
    return false;
  }
  return DirectlyIn(Resolved(Os(folder)), p);
}

void RemoveOwnFolder(const char* folder) {
  const std::string f = Os(folder);
  if (f.empty()) return;
  if (DIR* dir = ::opendir(f.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      const std::string full = f + "/" + name;
      struct stat st;
      // A link is removed itself, its target stays. Sub-folders are left, and then the rmdir below
      // fails and the folder remains.
      if (::lstat(full.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink(full.c_str());
    }
    ::closedir(dir);
  }
  ::rmdir(f.c_str());
}

}  // namespace platform
