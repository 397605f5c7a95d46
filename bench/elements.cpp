// The element layer against bare references on the same work: taking and
// releasing the element lock uncontended against a bare std::shared_mutex, and
// formatting a distance field value against snprintf of the same number. Prints,
// for each pair, the reference time divided by ours (above 1: ours is faster).
// The field texts are compared with snprintf's before timing; the locks have no
// output to compare.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <shared_mutex>

#include "bench/ratio_report.h"
#include "elements/elemento_gps.h"
#include "elements/thread_block_elem.h"
#include "elements/valcampo.h"

namespace {

class Elemento : public TElementoGPS {
 public:
  Elemento() : TElementoGPS(kTipoTrack, nullptr) {}
};

void ElementLockShared(benchmark::State& state) {
  Elemento e;
  for (auto _ : state) {
    TThreadBlockElem bloqueo(&e, false);
    benchmark::DoNotOptimize(bloqueo.Adquirido());
  }
}

void SharedMutexShared(benchmark::State& state) {
  std::shared_mutex m;
  for (auto _ : state) {
    m.lock_shared();
    benchmark::DoNotOptimize(&m);
    m.unlock_shared();
  }
}

void ElementLockExclusive(benchmark::State& state) {
  Elemento e;
  for (auto _ : state) {
    TThreadBlockElem bloqueo(&e, true);
    benchmark::DoNotOptimize(bloqueo.Adquirido());
  }
}

void SharedMutexExclusive(benchmark::State& state) {
  std::shared_mutex m;
  for (auto _ : state) {
    m.lock();
    benchmark::DoNotOptimize(&m);
    m.unlock();
  }
}

// Distances in metres as a track reports them (field 14, shown in km).
const double kDistancias[] = {12345.6, 850.0, 123456.7, 2.5, 99999.9, 1500.0, 43210.0};
// The decimals the field shows for each (four significant digits above 1 km,
// three below), given to snprintf ready made.
const int kDecimales[] = {2, 3, 1, 3, 2, 3, 2};

void FormatFieldValueDistance(benchmark::State& state) {
  TValCampo v;
  for (auto _ : state) {
    for (double d : kDistancias) {
      v.valor = d;
      FormatFieldValue(14, v, false, false);
      benchmark::DoNotOptimize(v.texto.Text());
    }
  }
}

void SnprintfDistance(benchmark::State& state) {
  char buf[64];
  for (auto _ : state) {
    for (int i = 0; i < 7; ++i) {
      std::snprintf(buf, sizeof buf, "%.*f", kDecimales[i], kDistancias[i] / 1000.0);
      benchmark::DoNotOptimize(buf);
    }
  }
}

// The field texts against snprintf's before timing (the locks have no output:
// both sides only take and release them).
bool SameTexts() {
  bool same = true;
  for (int i = 0; i < 7; ++i) {
    TValCampo v;
    v.valor = kDistancias[i];
    FormatFieldValue(14, v, false, false);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", kDecimales[i], kDistancias[i] / 1000.0);
    if (std::strcmp(v.texto.Text(), buf) != 0) {
      std::fprintf(stderr, "distance %.1f m: ours \"%s\", snprintf \"%s\": not timed\n", kDistancias[i],
                   v.texto.Text(), buf);
      same = false;
    }
  }
  return same;
}

BENCHMARK(ElementLockShared);
BENCHMARK(SharedMutexShared);
BENCHMARK(ElementLockExclusive);
BENCHMARK(SharedMutexExclusive);
BENCHMARK(FormatFieldValueDistance);
BENCHMARK(SnprintfDistance);

}  // namespace

int main(int argc, char** argv) {
  if (!SameTexts()) return 1;
  return bench::RunWithRatios(argc, argv,
                              {{"ElementLockShared", "SharedMutexShared"},
                               {"ElementLockExclusive", "SharedMutexExclusive"},
                               {"FormatFieldValueDistance", "SnprintfDistance"}});
}
