#pragma once
// Popup menus built from command lists. Every menu the program shows (the
// drop-down menus of the menu bar, the tap-and-hold menu of the map window, the
// panels window's menu, the menus of list forms and dialogs) is built here from
// a TVectorComandas: each item asks its command state, redundant separators are
// skipped, the recent-files submenu is filled, and the menu is registered so
// that the interface refresh can update its items later.
//
// Commands that carry a text parameter (a file name, ...) cannot be told apart
// by their id: each (command, text) pair gets a dynamic menu id, from 20000 on,
// kept for the whole run; Comando_De_Id turns a chosen id back into both.
//
// Lifetime: the registry never keeps a menu alive. It holds each menu weakly;
// once the last holder lets a menu go, the registry forgets it at its next walk
// and a refresh never reaches it.
//
// Threads: the UI thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/command_ids.h"
#include "app/estado_comandos.h"
#include "core/dstring.h"
#include "elements/vector_comandas.h"
#include "platform/menu.h"
#include "services/config_puertos.h"

class TConfig;
class TIdiomaDef;

// The dynamic menu ids of (command, text parameter) pairs.
class TTablaComParam {
 public:
  static constexpr int kPrimerId = 20000;

  // A null or empty text: the command itself. Otherwise the id of that command
  // with an equal text (exact comparison), given the next free id when new.
  int Id_Dinamico(int comando, const char* texto);
  // The command of a dynamic id, with its text copied into `texto`; any other id
  // is returned as it is, the text unchanged.
  int Comando_De_Id(int id, DString& texto) const;

 private:
  struct TComParam {
    int32_t comando;
    DString parametro;
    int32_t id;
  };
  std::vector<TComParam> entradas_;  // in id order: entry i holds kPrimerId + i
};

// One registered menu: its handle and the command id of every item in item
// order (separators, submenu headers and the recent-files item included).
struct TPopupMen {
  intptr_t handle = 0;
  std::weak_ptr<platform::Menu> menu;
  std::vector<int> ids;
};

class TRegistroMenus {
 public:
  // Registers a menu: its handle (never 0, never reused).
  intptr_t Registra(const platform::MenuRef& menu);
  // Appends a command id to a registered menu's list.
  void Anyade_Id(intptr_t handle, int id);
  // The menu of a handle; null when unknown or destroyed.
  platform::MenuRef Menu(intptr_t handle) const;
  // The menus still alive (the destroyed ones forgotten first).
  int Num_Menus();
  // The interface refresh: every item of every live menu whose command id is on
  // the menu's list is greyed or enabled and checked or unchecked as its command
  // state says; an item that is not visible counts as not enabled. Items shown
  // under a dynamic id are not reached.
  void Actualiza_Estados(const TEstadoComandos& estados);

 private:
  void Olvida_Destruidos();

  std::vector<TPopupMen> menus_;
  intptr_t siguiente_ = 1;
};

class TMenusPopup {
 public:
  static constexpr int kPrimerReciente = kCmdFicheroReciente;

  // `config` gives the recent-files list, `idioma` the captions; neither is
  // owned. While this object lives, the recent-file lists fill their menus
  // through its registry.
  TMenusPopup(TConfig& config, TIdiomaDef& idioma);
  ~TMenusPopup();
  TMenusPopup(const TMenusPopup&) = delete;
  TMenusPopup& operator=(const TMenusPopup&) = delete;

  // Builds and registers a menu (and each submenu) from the list. With
  // `solo_visibles` the items whose command is not visible are left out.
  platform::MenuRef BuildPopupMenu(const TVectorComandas& lista, const TEstadoComandos& estados, bool solo_visibles);

  int Id_Dinamico(int comando, const char* texto) { return tabla_.Id_Dinamico(comando, texto); }
  int Comando_De_Id(int id, DString& texto) const { return tabla_.Comando_De_Id(id, texto); }
  TRegistroMenus& Retorna_Registro_Menus() { return registro_; }
  // The recent-file lists' menu calls on this registry's menus; the start
  // installs them (InstallRecentMenuUi).
  RecentMenuUi& Menu_Recientes() { return recientes_; }

 private:
  // The recent-file lists' menu calls, on the registry's menus.
  class TMenuRecientes : public RecentMenuUi {
   public:
    explicit TMenuRecientes(const TRegistroMenus& registro) : registro_(registro) {}
    void RemoveItem(intptr_t menu, int command_id) override;
    void AppendItem(intptr_t menu, int command_id, const char* text, bool enabled) override;

   private:
    const TRegistroMenus& registro_;
  };

  void Anyade_Recientes(platform::Menu& menu, const DString& texto);

  TConfig& config_;
  TIdiomaDef& idioma_;
  TTablaComParam tabla_;
  TRegistroMenus registro_;
  TMenuRecientes recientes_{registro_};
};

// The program's menus, over the program's settings and language.
TMenusPopup& MenusPopup();
