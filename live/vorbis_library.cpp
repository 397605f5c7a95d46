#include "live/vorbis_library.h"

namespace {

constexpr char kNotAvailable[] = "Sound decoder not available: ";

struct LoadedVorbisFile {
  platform::SharedLibrary library;
  VorbisFileLibrary api;
  std::string error;
  bool ready = false;
};

}  // namespace

bool LoadVorbisFileLibrary(const char* soname, platform::SharedLibrary& library, VorbisFileLibrary* api,
                           std::string* error) {
  std::string why;
  if (!library.OpenSystem(soname, why)) {
    *error = kNotAvailable + why;
    return false;
  }
  std::string missing;
  platform::FindFunction(library, "ov_open_callbacks", &api->open_callbacks, missing);
  platform::FindFunction(library, "ov_info", &api->info, missing);
  platform::FindFunction(library, "ov_read", &api->read, missing);
  platform::FindFunction(library, "ov_clear", &api->clear, missing);
  if (missing.empty()) return true;
  *error = kNotAvailable + std::string(soname) + " has no " + missing;
  library.Close();
  *api = VorbisFileLibrary();
  return false;
}

const VorbisFileLibrary* VorbisFile(std::string* error) {
  // Made once, by whichever thread comes first, and never unloaded.
  static const LoadedVorbisFile* const loaded = [] {
    auto* l = new LoadedVorbisFile;
    l->ready = LoadVorbisFileLibrary("libvorbisfile.so.3", l->library, &l->api, &l->error);
    return l;
  }();
  if (loaded->ready) return &loaded->api;
  if (error != nullptr) *error = loaded->error;
  return nullptr;
}
