#pragma once
// A folder of waypoint files named in several scripts, with an emoji, and one
// name in Latin-1 bytes that is not valid UTF-8: what the file browser lists,
// opens and saves back under the same bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/files.h"

namespace uitest {

// The file names, in the order the browser lists them (by character, ignoring
// case).
inline const std::vector<std::string>& ScriptNames() {
  static const std::vector<std::string> names = {
      "caf\xE9.gpx",                                            // Latin-1: no valid UTF-8
      "M\xC3\xBCnchen.gpx",                                     // Munich, u with diaeresis
      "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1.gpx",  // "Greece" in Greek
      "\xD0\xBA\xD0\xB0\xD1\x80\xD1\x82\xD0\xB0.gpx",          // "map" in Russian
      "\xE5\x8C\x97\xE4\xBA\xAC.gpx",                          // Beijing in Chinese
      "\xF0\x9F\x8F\x94 summit.gpx",                           // a mountain emoji
  };
  return names;
}

// One waypoint; every file holds the same, so sizes and dates stay put.
inline const char* kScriptNamedGpx =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
    "<wpt lat=\"43.5\" lon=\"1.25\"><name>P1</name></wpt>\n"
    "</gpx>\n";

// Writes the files into `folder` (which ends in '/' and exists), all dated 2024-06-10.
inline void WriteScriptNamedFiles(const std::string& folder) {
  for (const std::string& name : ScriptNames()) {
    const std::string path = folder + name;
    std::ofstream(path, std::ios::binary) << kScriptNamedGpx;
    EXPECT_TRUE(platform::SetFileTime(path.c_str(), 1718000000)) << path;
  }
}

}  // namespace uitest
