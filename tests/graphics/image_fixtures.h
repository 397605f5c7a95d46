#pragma once
// Image fixtures of the graphics tests: tests/data/graphics/images/ and the
// reference pixels ImageMagick wrote beside them as binary PPM files.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/color.h"
#include "tests/common/test_env.h"

namespace imagetest {

inline std::string ImagePath(const std::string& name) {
  return testenv::FixtureDir() + "graphics/images/" + name;
}

// A picture as rows of colours, top row first.
struct RgbPicture {
  int width = 0;
  int height = 0;
  std::vector<TColorIG> pixels;
  TColorIG At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Reads a binary PPM (P6, maximum 255); width 0 when it cannot.
inline RgbPicture ReadPpm(const std::string& path) {
  RgbPicture p;
  std::ifstream f(path, std::ios::binary);
  std::string magic;
  int maxval = 0;
  f >> magic >> p.width >> p.height >> maxval;
  f.get();
  if (magic != "P6" || maxval != 255 || !f) return RgbPicture();
  std::vector<unsigned char> bytes(static_cast<std::size_t>(p.width) * p.height * 3);
  f.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) return RgbPicture();
  for (std::size_t i = 0; i < bytes.size(); i += 3) p.pixels.emplace_back(bytes[i], bytes[i + 1], bytes[i + 2]);
  return p;
}

inline std::string FileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace imagetest
