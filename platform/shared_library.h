#pragma once
// Shared objects loaded at run time (the plug-ins, and system libraries only
// some runs use), and the checks that decide
// whether a file or folder may be trusted to hold code the program runs. Paths
// go to the system as they are, like every path of the program.
#include <string>

namespace platform {

// One loaded shared object. Loading resolves every symbol at once and keeps
// the object's symbols to itself (they never satisfy another object's needs).
// Not copyable; closing (or destroying) unloads it.
class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Loads the object at an absolute path; false with the loader's message in
  // `error` (a relative path is refused, so no search path is ever used).
  bool Open(const char* path, std::string& error);
  // Loads a library of the system by its versioned name ("libz.so.1"), found
  // where the loader finds the program's own libraries.
  bool OpenSystem(const char* soname, std::string& error);
  bool IsOpen() const { return handle_ != nullptr; }
  // The address of an exported symbol; null when there is none (or not open).
  void* Symbol(const char* name) const;
  void Close();

 private:
  bool Load(const char* name, std::string& error);
  void* handle_ = nullptr;
};

// Sets *function to the address of `name` in `library` as a function of type F
// (null when there is none); the first name found missing is kept in `missing`.
template <class F>
void FindFunction(const SharedLibrary& library, const char* name, F* function, std::string& missing) {
  *function = reinterpret_cast<F>(library.Symbol(name));
  if (*function == nullptr && missing.empty()) missing = name;
}

// Whether `path` may hold code the program runs: it exists, is no symbolic link,
// is owned by root or by the user running the program, and neither its group
// nor others may write it. A folder must be a folder, a file a regular file.
// False with the reason in `reason` (e.g. "is a symbolic link", "is writable by
// its group or by others", "is owned by another user").
bool IsTrustedCodePath(const char* path, bool folder, std::string& reason);

// Whether `path` names a regular file (not a symbolic link) lying directly in
// `folder` once both are resolved; a plug-in's hand-over files are taken only
// from the private folder the program gave it.
bool IsPlainFileIn(const char* folder, const char* path);
// The same for a file about to be written: it may also not exist yet.
bool IsNewOrPlainFileIn(const char* folder, const char* path);

// Deletes a folder the program made for itself and every plain file in it
// (nothing below a sub-folder or through a link is followed).
void RemoveOwnFolder(const char* folder);

}  // namespace platform
