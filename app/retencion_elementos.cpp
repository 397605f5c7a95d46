/*
 * An element has a table entry exactly while its hold count is above zero, so Cierra either finds
 * one and only marks it, or deletes at once.
 */
#include "app/retencion_elementos.h"

#include "elements/elemento_gps.h"

TRetencionElementos& TRetencionElementos::Global() {
  static TRetencionElementos tabla;
  return tabla;
}

std::shared_ptr<void> TRetencionElementos::Retiene(TElementoGPS* elemento) {
  if (elemento == nullptr) return nullptr;
  {
    std::lock_guard<std::mutex> l(cerrojo_);
    ++tabla_[elemento].retenciones;
  }
  // The deleter frees nothing itself but calls Libera; copies share one hold, while each Retiene
  // call adds another.
  return std::shared_ptr<void>(static_cast<void*>(elemento), [this](void* e) { Libera(static_cast<TElementoGPS*>(e)); });
}

void TRetencionElementos::Cierra(TElementoGPS* elemento) {
  {
    std::lock_guard<std::mutex> l(cerrojo_);
    auto it = tabla_.find(elemento);
    if (it != tabla_.end()) {
      it->second.cerrado = true;
      return;
    }
  }
  delete elemento;
}

void TRetencionElementos::Libera(TElementoGPS* elemento) {
  bool borrar = false;
  {
    std::lock_guard<std::mutex> l(cerrojo_);
    auto it = tabla_.find(elemento);
    if (it == tabla_.end()) return;
    if (--it->second.retenciones > 0) return;
    borrar = it->second.cerrado;
    tabla_.erase(it);
  }
  // Runs after the lock is released, since a destructor that came back to this table would
  // otherwise block on the non-recursive mutex.
  if (borrar) delete elemento;
}

int TRetencionElementos::Retenciones(const TElementoGPS* elemento) const {
  std::lock_guard<std::mutex> l(cerrojo_);
  auto it = tabla_.find(elemento);
  return it == tabla_.end() ? 0 : it->second.retenciones;
}
