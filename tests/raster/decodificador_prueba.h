#pragma once
// A decoder viewer for the tile tests: a synthetic 32-bit image whose pixel
// (x, y) is Prueba_Color(x, y), read with nearest sampling at the destination
// size. It counts its reads and the most running at once, can hold every read
// (or the reads a test chooses) at a gate until the test opens it, answers a
// cancelled monitor with a failure, and fails the reads of chosen tiles with a
// chosen text.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>

#include "graphics/dib.h"
#include "raster/visor_grandes_bitmaps.h"
#include "services/monitor.h"
#include "tests/common/wait.h"

namespace teselas {

inline TColorIG Prueba_Color(int x, int y) { return TColorIG(x % 251, y % 241, (x / 64 * 37 + y / 64 * 11) % 256); }

struct Estadisticas {
  std::atomic<int> lecturas{0};
  std::atomic<int> en_curso{0};
  std::atomic<int> maximo{0};
  std::atomic<int> canceladas{0};
};

class DecodificadorPrueba : public TVisorGrandesBitmaps {
 public:
  DecodificadorPrueba(int w, int h, Estadisticas* e) : w_(w), h_(h), e_(e) {}

  bool Abre(const char*, DString&, int) override {
    width = w_;
    height = h_;
    return true;
  }
  void Cierra() override {}
  int Bits_Pixel() const override { return 32; }

  // Reads wait here while the gate is closed.
  void Cierra_Puerta() {
    std::lock_guard<std::mutex> l(m_);
    abierta_ = false;
  }
  void Abre_Puerta() {
    {
      std::lock_guard<std::mutex> l(m_);
      abierta_ = true;
    }
    cv_.notify_all();
  }
  // Reads whose source rectangle starts at a full-resolution pixel for which
  // this answers a text fail with that text.
  std::function<const char*(const RectI&)> falla;
  // While the gate is closed, the reads for which this answers true wait at
  // it (all of them without it). Called on the reading thread.
  std::function<bool(const RectI&)> retiene;
  // Reads for which this answers true succeed with no pixels (no data there).
  std::function<bool(const RectI&)> vacia;

  int Lee_Zona(const RectI& s, const RectI& d, TParamsLeeRaster& p) override {
    const int ahora = ++e_->en_curso;
    int mayor = e_->maximo;
    while (ahora > mayor && !e_->maximo.compare_exchange_weak(mayor, ahora)) {
    }
    ++e_->lecturas;
    if (!retiene || retiene(s)) {
      std::unique_lock<std::mutex> l(m_);
      cv_.wait_for(l, testenv::kWaitBound, [&] { return abierta_; });
    }
    int ok = 0;
    if (p.monitor != nullptr && p.monitor->IsCancelled()) {
      ++e_->canceladas;
      p.text = "Canceled!";
    } else if (const char* t = falla ? falla(s) : nullptr) {
      p.text = t;
    } else if (vacia && vacia(s)) {
      if (p.target != nullptr) p.target->Free();
      ok = 1;
    } else if (p.target != nullptr && p.target->Create(d.Width(), h_ < 0 ? -d.Height() : d.Height(), 32)) {
      const double fx = double(s.Width()) / d.Width(), fy = double(s.Height()) / d.Height();
      for (int y = 0; y < d.Height(); ++y)
        for (int x = 0; x < d.Width(); ++x)
          p.target->SetPixel(x, y, Prueba_Color(s.left + static_cast<int>(x * fx), s.top + static_cast<int>(y * fy)));
      ok = 1;
    }
    --e_->en_curso;
    return ok;
  }

 private:
  int w_, h_;
  Estadisticas* e_;
  std::mutex m_;
  std::condition_variable cv_;
  bool abierta_ = true;
};

}  // namespace teselas
