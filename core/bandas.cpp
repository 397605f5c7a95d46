#include "core/bandas.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "platform/thread.h"

void EnBandas(int filas, int minimo, const std::function<void(int, int)>& trabajo) {
  if (filas <= 0) return;
  // The cores this process may run on: a run pinned to fewer cores gets no more bands.
  const int nucleos = platform::UsableProcessors();
  const int bandas = std::clamp(std::min(nucleos, filas / std::max(1, minimo)), 1, 4);
  auto limite = [&](int i) { return static_cast<int>(static_cast<long long>(filas) * i / bandas); };
  std::vector<std::thread> hilos;
  for (int i = 1; i < bandas; ++i) {
    try {
      hilos.emplace_back([&, i] { trabajo(limite(i), limite(i + 1)); });
    } catch (...) {
      trabajo(limite(i), limite(i + 1));  // no thread to be had: this one does it
    }
  }
  trabajo(0, limite(1));
  for (std::thread& h : hilos) h.join();
}
