#pragma once
// Work on a large picture spread over the processor's cores: the rows 0 to
// `filas` - 1 cut into bands of at least `minimo` rows, at most one band per
// core the process may run on (its affinity) and at most four, each band run
// by `trabajo(desde, hasta)` (hasta outside); the calling thread runs the
// first band and returns when every band is done. `trabajo` must not throw
// and must leave other bands' rows alone.
#include <functional>

void EnBandas(int filas, int minimo, const std::function<void(int desde, int hasta)>& trabajo);
