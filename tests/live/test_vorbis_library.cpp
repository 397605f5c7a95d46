// The Vorbis decoder loaded at its first use: what a run is told when it cannot
// be used (the Ogg sound tests play through the system's library loaded this way).
#include <gtest/gtest.h>

#include <string>

#include "live/vorbis_library.h"

namespace {

TEST(VorbisFileLibrary, ALibraryThatCannotServeSaysWhyAndKeepsNothing) {
  const struct {
    const char* soname;
    const char* message;  // the start of the error
  } cases[] = {
      {"libtarvolin-absent.so.3", "Sound decoder not available: libtarvolin-absent.so.3: cannot open shared object"},
      // A library that loads but is not the decoder.
      {"libz.so.1", "Sound decoder not available: libz.so.1 has no ov_open_callbacks"},
      // Only a name: a path would bypass where the system keeps its libraries.
      {"/tmp/libvorbisfile.so.3", "Sound decoder not available: not a library name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.soname);
    platform::SharedLibrary library;
    VorbisFileLibrary api;
    std::string error;
    EXPECT_FALSE(LoadVorbisFileLibrary(c.soname, library, &api, &error));
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    EXPECT_FALSE(library.IsOpen());
    EXPECT_EQ(api.open_callbacks, nullptr);
    EXPECT_EQ(api.read, nullptr);
  }
  // The system's decoder, as a sound's first play loads it.
  std::string error;
  EXPECT_NE(VorbisFile(&error), nullptr) << error;
}

}  // namespace
