#include "devices/evento_gps.h"

bool TColaEventosGPS::Envia(int codigo, intptr_t wparam, intptr_t lparam) {
  std::lock_guard<std::mutex> lock(mutex_);
  cola_.push_back({codigo, wparam, lparam});
  return true;
}

bool TColaEventosGPS::Envia_Si_No_Hay(int codigo, intptr_t wparam, intptr_t lparam) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Mensaje& m : cola_)
    if (m.codigo == codigo) return true;
  cola_.push_back({codigo, wparam, lparam});
  return true;
}

bool TColaEventosGPS::Toma(Mensaje& m) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (cola_.empty()) return false;
  m = cola_.front();
  cola_.pop_front();
  return true;
}
