#pragma once
// The datum list the coordinate benchmarks read before they run.
#include <cstdio>

#include "core/dstring.h"
#include "geodesy/datum.h"

namespace bench {

// Reads the datum list; false, with the reason on stderr, when it cannot be read.
inline bool LoadDatums() {
  DString error;
  if (ListaDatums().Lee_Datums(error)) return true;
  std::fprintf(stderr, "%s\n", error.Text());
  return false;
}

}  // namespace bench
