#pragma once
// A shared library loaded at run time by its file name (the dynamic loader's
// search), for a library that only a rarely used feature needs: a program
// that never uses the feature never pays for loading it.
#include <string>

namespace platform {

class SharedLibrary {
 public:
  SharedLibrary() = default;
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Loads the library (e.g. "libzip.so.4"); false with the loader's reason in
  // *error when it cannot be found or loaded.
  bool Open(const char* name, std::string* error);
  // The address of a symbol of the loaded library; null when it has none (or
  // nothing is loaded).
  void* Symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
};

}  // namespace platform
