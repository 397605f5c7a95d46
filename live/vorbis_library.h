#pragma once
// The Vorbis file decoder (libvorbisfile), loaded when a run first plays an
// Ogg Vorbis sound rather than at every start: most runs play none, and a
// start maps only the libraries its first picture needs. Only the Ogg reader
// uses it; its header gives the types.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <string>

#include "platform/shared_library.h"

// The decoder's functions the reader calls.
struct VorbisFileLibrary {
  decltype(&::ov_open_callbacks) open_callbacks = nullptr;
  decltype(&::ov_info) info = nullptr;
  decltype(&::ov_read) read = nullptr;
  decltype(&::ov_clear) clear = nullptr;
};

// The system's decoder, loaded by the first call of the process and kept to
// its end (a sound thread may be decoding). Null when it cannot be used, with
// *error (when given) set to "Sound decoder not available: " and the reason.
const VorbisFileLibrary* VorbisFile(std::string* error = nullptr);

// Loads the library of the given name into `library` and finds every function
// of `api` in it; false with the same kind of message, nothing kept.
// VorbisFile() loads the system's; any other name is for checking the messages.
bool LoadVorbisFileLibrary(const char* soname, platform::SharedLibrary& library, VorbisFileLibrary* api,
                           std::string* error);
