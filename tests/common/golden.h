#pragma once
// Golden pictures of the drawing tests: a picture is compared exactly, pixel by
// pixel, with tests/data/<name>.png. On a mismatch the picture is written beside
// it as <name>.actual.png. With TARVOLIN_REGENERATE_GOLDEN=1 in the environment the
// golden file is rewritten instead (tests/data/graphics/regenerate.sh does this);
// look at every rewritten picture before checking it in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/common/test_env.h"
#include "graphics/dib.h"
#include "graphics/png_codec.h"

namespace golden {

inline bool Regenerating() {
  const char* v = std::getenv("TARVOLIN_REGENERATE_GOLDEN");
  return v && *v && std::string(v) != "0";
}

// The colour of screen pixel (x, y), whatever the row order.
inline TColorIG ScreenPixel(const TDibIG& b, int x, int y) {
  return b.GetPixel(x, b.IsTopDown() ? y : std::abs(b.GetHeight()) - 1 - y);
}

inline ::testing::AssertionResult MatchesGolden(const TDibIG& picture, const std::string& name) {
  const std::string path = testenv::FixtureDir() + name + ".png";
  DString error;
  if (Regenerating()) {
    if (!SavePng(path.c_str(), picture, error))
      return ::testing::AssertionFailure() << "cannot write " << path << ": " << error.Text();
    return ::testing::AssertionSuccess() << "regenerated " << path;
  }
  TDibIG expected;
  if (!LoadPng(path.c_str(), expected, error))
    return ::testing::AssertionFailure() << "cannot read golden " << path << ": " << error.Text()
                                         << " (TARVOLIN_REGENERATE_GOLDEN=1 writes it)";
  const int w = picture.GetWidth(), h = std::abs(picture.GetHeight());
  long differing = 0;
  std::string first;
  if (w != expected.GetWidth() || h != std::abs(expected.GetHeight())) {
    differing = -1;
  } else {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const TColorIG a = ScreenPixel(picture, x, y), e = ScreenPixel(expected, x, y);
        if (a == e) continue;
        if (differing++ == 0)
          first = "first at (" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(a.Value()) +
                  " instead of " + std::to_string(e.Value());
      }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  const std::string actual = testenv::FixtureDir() + name + ".actual.png";
  SavePng(actual.c_str(), picture, error);
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  if (differing < 0)
    failure << name << ": size " << w << "x" << h << " instead of " << expected.GetWidth() << "x"
            << std::abs(expected.GetHeight());
  else
    failure << name << ": " << differing << " pixels differ, " << first;
  return failure << "; the picture drawn is " << actual;
}

}  // namespace golden
