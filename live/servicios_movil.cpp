/*
 * Holds the process-wide sender, built on the first Emisor call under a mutex so that two threads
 * cannot make two, and the installed route prompter, a plain atomic pointer that is never deleted
 * here.
 */
#include "live/servicios_movil.h"

#include <atomic>
#include <mutex>

namespace {

std::mutex cerrojo_emisor;
TEmisorPosiciones::Fabrica fabrica_emisor = nullptr;
TEmisorPosiciones* emisor = nullptr;
std::atomic<TAvisadorRuta*> avisador{nullptr};

}  // namespace

void TEmisorPosiciones::Instala_Fabrica(Fabrica f) {
  std::lock_guard<std::mutex> l(cerrojo_emisor);
  fabrica_emisor = f;
}

TEmisorPosiciones* TEmisorPosiciones::Emisor() {
  std::lock_guard<std::mutex> l(cerrojo_emisor);
  if (emisor == nullptr && fabrica_emisor != nullptr) emisor = fabrica_emisor();
  return emisor;
}

TEmisorPosiciones* TEmisorPosiciones::Existente() {
  std::lock_guard<std::mutex> l(cerrojo_emisor);
  return emisor;
}

void TEmisorPosiciones::Libera() {
  std::lock_guard<std::mutex> l(cerrojo_emisor);
  delete emisor;
  // Cleared so that the next Emisor call builds a fresh sender; pointers handed out earlier are no
  // longer valid.
  emisor = nullptr;
}

void TAvisadorRuta::Instala(TAvisadorRuta* a) { avisador.store(a); }

TAvisadorRuta* TAvisadorRuta::Instalado() { return avisador.load(); }
