// The attribute table beside a vector map's file. The table reader is not
// part of this build yet: a map opens without attributes, as one whose file
// has no table beside it.
#include "vector/mapa_vectorial.h"

void TMapaVectorial::Paso_DBF(const char*, TMonitorProc*) {}
