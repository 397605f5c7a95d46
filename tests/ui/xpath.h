#pragma once
// What xmllint finds at an XPath of a file the window saved, for the tests that
// read a saved GPX file back through an independent reader.
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/xvfb.h"

namespace guitest {

// The result of `camino` in `fichero` (write names as local-name() to leave the
// namespace aside), its final line breaks put aside.
inline std::string XPath(const std::string& fichero, const std::string& camino) {
  std::string v;
  EXPECT_TRUE(RunCapture({"xmllint", "--xpath", camino, fichero}, v)) << fichero << " " << camino;
  while (!v.empty() && v.back() == '\n') v.pop_back();
  return v;
}

}  // namespace guitest
