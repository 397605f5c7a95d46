#pragma once
// What a later start of the program hands to the first one. "/reloadmenu"
// alone posts 6050 (rebuild the menus and bars) to the main window; any other
// list of arguments, the empty one included, is posted as kMsgArgumentosInstancia
// with the texts as its payload (a std::vector<std::string>): the main window
// brings itself forward and gives each text to the file opener, which applies
// its refusals. Nothing received is run here.
//
// Hand-overs that arrive before the main window exists wait (at most
// kMaxPendientes, later ones are dropped) and are posted when it is assigned.
//
// Threads: Recibe is called on the listener's thread, Asigna_Ventana on the UI
// thread; one mutex guards the target and the waiting list.
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gui_types.h"

namespace platform {
class UiQueue;
}

constexpr uint32_t kMsgRecargaMenus = 6050;
constexpr uint32_t kMsgArgumentosInstancia = 6051;

// The arguments of this start as the first start must see them: a file name
// relative to this start's working folder `carpeta` (ending in '/') gets that
// folder put before it, as the first start runs in a folder of its own. Names
// that begin with '/' and empty texts stay as they are; so do all of them
// when the working folder is unknown (empty).
std::vector<std::string> Argumentos_Para_Entrega(const std::vector<std::string>& argumentos,
                                                 const std::string& carpeta);

class TEntregaInstancia {
 public:
  static constexpr size_t kMaxPendientes = 16;

  void Recibe(std::vector<std::string> argumentos);
  // The main window that receives (a null queue or window 0: none yet).
  void Asigna_Ventana(platform::UiQueue* cola, platform::WinHandle ventana);
  size_t Pendientes() const;

 private:
  void Entrega(std::vector<std::string> argumentos);

  mutable std::mutex mutex_;
  platform::UiQueue* cola_ = nullptr;
  platform::WinHandle ventana_ = 0;
  std::deque<std::vector<std::string>> pendientes_;
};
