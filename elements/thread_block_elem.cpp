#include "elements/thread_block_elem.h"

#include <chrono>
#include <thread>
#include <vector>

#include "elements/elemento_gps.h"
#include "services/registra.h"

namespace {

// The shared locks this thread holds, one entry per taking: a reader that takes an
// element's lock again must not hold back for a waiting writer, which would wait
// for that same reader.
thread_local std::vector<const void*> compartidos_del_hilo;

bool Lo_Comparte_Este_Hilo(const void* m) {
  for (const void* c : compartidos_del_hilo)
    if (c == m) return true;
  return false;
}

void Suelta_Compartido(const void* m) {
  for (size_t i = compartidos_del_hilo.size(); i-- > 0;)
    if (compartidos_del_hilo[i] == m) {
      compartidos_del_hilo.erase(compartidos_del_hilo.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
}

}  // namespace

TThreadBlockElem::TThreadBlockElem(TElementoGPS* elemento, bool exclusivo, int espera_ms)
    : elemento_(elemento), exclusivo_(exclusivo) {
  if (elemento_ == nullptr) return;
  // The uncontended case costs one attempt; only a busy element waits.
  adquirido_ = Intenta();
  if (!adquirido_) Espera(espera_ms);
  if (adquirido_ && !exclusivo_) compartidos_del_hilo.push_back(&elemento_->Cerrojo().Mutex());
}

bool TThreadBlockElem::Intenta() {
  const TCerrojoElemento& c = elemento_->Cerrojo();
  std::shared_timed_mutex& m = c.Mutex();
  if (exclusivo_) return m.try_lock();
  // Writers first: a new reader holds back while a writer waits, so readers that
  // follow one another never keep a writer out until its time-out.
  if (c.Escritores_Esperando().load(std::memory_order_acquire) > 0 && !Lo_Comparte_Este_Hilo(&m)) return false;
  return m.try_lock_shared();
}

void TThreadBlockElem::Espera(int espera_ms) {
  std::atomic<int>& esperando = elemento_->Cerrojo().Escritores_Esperando();
  if (exclusivo_) esperando.fetch_add(1, std::memory_order_acq_rel);
  // Attempts a millisecond apart rather than the timed lock calls: those go through
  // pthread_rwlock_clock*lock, which ThreadSanitizer does not see, so every wait
  // would show up as a race in the threaded tests.
  const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(espera_ms > 0 ? espera_ms : 0);
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    adquirido_ = Intenta();
  } while (!adquirido_ && std::chrono::steady_clock::now() < limite);
  if (exclusivo_) esperando.fetch_sub(1, std::memory_order_acq_rel);
  if (adquirido_) return;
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
  if (exclusivo_) {
    m.unlock();
  } else {
    Suelta_Compartido(&m);
    m.unlock_shared();
  }
}
