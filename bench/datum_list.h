#pragma once
// The datum list the coordinate benchmarks read before they run (and the language
// texts the device and drawing benchmarks need besides: a view that draws asks
// for its texts).
#include <cstdio>

#include "core/dstring.h"
#include "geodesy/datum.h"
#include "services/idioma.h"

namespace bench {

// Reads the datum list; false, with the reason on stderr, when it cannot be read.
inline bool LoadDatums() {
  DString error;
  if (ListaDatums().Lee_Datums(error)) return true;
  std::fprintf(stderr, "%s\n", error.Text());
  return false;
}

// The device and drawing benchmarks' set-up: the language texts (their messages; a file that
// cannot be read is only reported) and the datum list (false when it cannot be read).
inline bool LoadTextsAndDatums() {
  DString error;
  if (!Idioma().Configure(0, error)) std::fprintf(stderr, "language file: %s\n", error.Text());
  return LoadDatums();
}

}  // namespace bench
