#pragma once
// TFicheroThreaded: a data file with a lock of its own, so that threads that
// read the same vector map file (cells of a fast vector map) never interleave
// their seeks and reads: each holds the lock around one whole read.
#include "core/thread.h"
#include "services/fichero.h"

class TFicheroThreaded : public TFicheroQJX {
 public:
  TFicheroThreaded() = default;
  ~TFicheroThreaded() override = default;
  CriticalSection& Seccion() { return seccion_; }

 private:
  CriticalSection seccion_;
};
