#pragma once
// What the fuzz targets share: a private scratch folder (the program's settings
// and user folders point into it, as in the tests), and the input written to a
// file there for the readers that open files by name.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/error_pr.h"

class TBalizas;

namespace fuzz {

// The scratch folder, ending in '/'; made on first use, removed at exit.
const std::string& Scratch();
// Message boxes (of a failed language load) answer OK without a word.
void SilenceMessages();
// Scratch folders, silent messages and the built-in datum list, once: what
// the element, track and device readers need around them.
void LoadEnvironment();
// Writes the bytes to Scratch() + name and answers the path.
std::string WriteInput(const char* name, const uint8_t* data, size_t size);

// A waypoint set of these names (made once per target and kept: the route readers
// look stops up in it).
TBalizas* Named_Waypoints(std::initializer_list<const char*> names);

// Runs a decoder on fuzz input: its refusal (an error record thrown) is a fine answer.
template <class F>
void Refusable(F&& f) {
  try {
    f();
  } catch (const TErrorPr&) {
  }
}

}  // namespace fuzz
