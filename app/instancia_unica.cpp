/*
 * Hands the arguments of a later start to the main window as messages. Recibe and Asigna_Ventana
 * both end in Entrega, so early and direct hand-overs are posted by the same rules.
 */
#include "app/instancia_unica.h"

#include "platform/ui_queue.h"

std::vector<std::string> Argumentos_Para_Entrega(const std::vector<std::string>& argumentos,
                                                 const std::string& carpeta) {
  std::vector<std::string> out = argumentos;
  if (carpeta.empty()) return out;
  for (std::string& a : out) {
    // With the folder "/home/u/", "a.gpx" becomes "/home/u/a.gpx", while "/reloadmenu" passes
    // unaltered and Entrega still recognises it.
    if (!a.empty() && a[0] != '/') a = carpeta + a;
  }
  return out;
}

void TEntregaInstancia::Recibe(std::vector<std::string> argumentos) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (cola_ == nullptr || ventana_ == 0) {
    if (pendientes_.size() < kMaxPendientes) pendientes_.push_back(std::move(argumentos));
    return;
  }
  Entrega(std::move(argumentos));
}

void TEntregaInstancia::Asigna_Ventana(platform::UiQueue* cola, platform::WinHandle ventana) {
  std::lock_guard<std::mutex> lock(mutex_);
  cola_ = cola;
  ventana_ = ventana;
  if (cola_ == nullptr || ventana_ == 0) return;
  // The lock is held through the whole emptying, so a hand-over arriving meanwhile cannot be
  // posted ahead of older ones.
  while (!pendientes_.empty()) {
    Entrega(std::move(pendientes_.front()));
    pendientes_.pop_front();
  }
}

size_t TEntregaInstancia::Pendientes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return pendientes_.size();
}

// Called with the lock held.
void TEntregaInstancia::Entrega(std::vector<std::string> argumentos) {
  if (argumentos.size() == 1 && argumentos[0] == "/reloadmenu") {
    cola_->Post(ventana_, kMsgRecargaMenus, 0, 0);
    return;
  }
  cola_->Post(ventana_, kMsgArgumentosInstancia, 0, 0, platform::MakePayload(std::move(argumentos)));
}
