/*
 * Gives the fuzz targets a private folder and a quiet, loaded environment. Function-local statics
 * run each setup once per process: the first call to Scratch makes the folder and sets the
 * environment variables, and LoadEnvironment makes that call before it reads the datums.
 */
#include "fuzz/fuzz_util.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "elements/baliza.h"
#include "elements/balizas.h"
#include "geodesy/datum.h"
#include "services/shell_hooks.h"

namespace fuzz {

const std::string& Scratch() {
  static const std::string folder = [] {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "tarvolin-fuzz-XXXXXX").string();
    // Replaces the six X's in place, so from here tmpl holds the real folder name.
    if (mkdtemp(tmpl.data()) == nullptr) std::abort();
    fs::create_directories(tmpl + "/config");
    fs::create_directories(tmpl + "/home");
    setenv("TARVOLIN_CONFIG_DIR", (tmpl + "/config").c_str(), 1);
    setenv("TARVOLIN_HOME", (tmpl + "/home").c_str(), 1);
    // The exit handler can capture nothing, so the path is static; built before the handler is
    // registered, it is destroyed only after that has run.
    static const std::string removed_at_exit = tmpl;
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(removed_at_exit, ec);
    });
    return tmpl + "/";
  }();
  return folder;
}

void SilenceMessages() {
  SetMessageFunction([](void*, const char*, const char*, unsigned) { return kMessageAnswerOk; });
}

void LoadEnvironment() {
  static const bool loaded = [] {
    Scratch();
    SilenceMessages();
    DString error;
    if (!ListaDatums().Lee_Datums(error)) std::abort();
    return true;
  }();
  (void)loaded;
}

std::string WriteInput(const char* name, const uint8_t* data, size_t size) {
  const std::string path = Scratch() + name;
  // The temporary stream closes as this statement ends, so the bytes are flushed before a reader
  // opens the path.
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                 static_cast<std::streamsize>(size));
  return path;
}

TBalizas* Named_Waypoints(std::initializer_list<const char*> names) {
  auto* set = new TBalizas();
  for (const char* name : names) {
    auto* b = new TBaliza();
    b->nombre = name;
    set->Anyade_Baliza(b, -1, false);
  }
  return set;
}

}  // namespace fuzz
