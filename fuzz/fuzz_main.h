#pragma once
// The fuzz targets linked into one program (fuzz/CMakeLists.txt): each is run
// by the program's name, fuzz_<name>, a link to it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzz {

struct Target {
  const char* name;
  int (*one_input)(const uint8_t* data, size_t size);
};

// Every target, generated with the build.
const std::vector<Target>& Targets();

}  // namespace fuzz
