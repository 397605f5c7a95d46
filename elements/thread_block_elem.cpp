#include "elements/thread_block_elem.h"

#include <chrono>
#include <thread>

#include "elements/elemento_gps.h"
#include "services/registra.h"

TThreadBlockElem::TThreadBlockElem(TElementoGPS* elemento, bool exclusivo, int espera_ms)
    : elemento_(elemento), exclusivo_(exclusivo) {
  if (elemento_ == nullptr) return;
  std::shared_timed_mutex& m = elemento_->Cerrojo().Mutex();
  // The uncontended case costs one attempt; only a busy element waits.
  adquirido_ = exclusivo_ ? m.try_lock() : m.try_lock_shared();
  if (!adquirido_) Espera(espera_ms);
}

void TThreadBlockElem::Espera(int espera_ms) {
  std::shared_timed_mutex& m = elemento_->Cerrojo().Mutex();
  // Attempts a millisecond apart rather than the timed lock calls: those go through
  // pthread_rwlock_clock*lock, which ThreadSanitizer does not see, so every wait
  // would show up as a race in the threaded tests.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(espera_ms > 0 ? espera_ms : 0);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    adquirido_ = exclusivo_ ? m.try_lock() : m.try_lock_shared();
    if (adquirido_) return;
  } while (std::chrono::steady_clock::now() < limite);
  DString linea("Element lock: time-out after ");
  linea.AppendInt(espera_ms);
  linea.Append(exclusivo_ ? " ms waiting to write element of kind " : " ms waiting to read element of kind ");
  linea.AppendInt(static_cast<int>(elemento_->Tipo()));
  if (!elemento_->Nombre().IsEmpty()) {
    linea.Append(" (");
    linea.Append(elemento_->Nombre());
    linea.Append(")");
  }
  LogGlobal(linea.Text());
}

TThreadBlockElem::~TThreadBlockElem() {
  if (!adquirido_) return;
  std::shared_timed_mutex& m = elemento_->Cerrojo().Mutex();
  if (exclusivo_)
    m.unlock();
  else
    m.unlock_shared();
}
