/*
 * Turns command lists into platform menus and keeps them reachable for later updates.
 * BuildPopupMenu creates a menu, registers it for a handle, then appends the items while recording
 * their command ids under that handle. Actualiza_Estados walks those records to refresh live
 * menus, and the recent-files code reaches its submenu through the same handles. A menu must
 * therefore be registered before its ids are recorded or its recent files are filled in.
 */
#include "app/menus_popup.h"

#include <algorithm>
#include <cstring>

#include "app/command_catalogue.h"
#include "app/command_files.h"
#include "services/config.h"
#include "services/idioma.h"

// ---- Dynamic ids ----

int TTablaComParam::Id_Dinamico(int comando, const char* texto) {
  if (texto == nullptr || texto[0] == '\0') return comando;
  for (const TComParam& e : entradas_)
    if (e.comando == comando && std::strcmp(e.parametro.Text(), texto) == 0) return e.id;
  // The id encodes the position: the first pair gets 20000, the third 20002. Comando_De_Id indexes
  // by that position, so entries must not be removed or reordered.
  const int id = kPrimerId + static_cast<int>(entradas_.size());
  entradas_.push_back(TComParam{comando, DString(texto), id});
  return id;
}

int TTablaComParam::Comando_De_Id(int id, DString& texto) const {
  // Widened to 64 bits so that the subtraction cannot overflow for a very low id. For example,
  // 20002 gives index 2, while 510 gives a negative index and comes back unchanged.
  const int64_t i = static_cast<int64_t>(id) - kPrimerId;
  if (i < 0 || i >= static_cast<int64_t>(entradas_.size())) return id;
  const TComParam& e = entradas_[static_cast<size_t>(i)];
  texto = e.parametro;
  return e.comando;
}

// ---- The registry ----

intptr_t TRegistroMenus::Registra(const platform::MenuRef& menu) {
  // Dropping dead menus at each registration keeps the list from growing with every menu opened
  // and closed.
  Olvida_Destruidos();
  menus_.push_back(TPopupMen{siguiente_, menu, {}});
  return siguiente_++;
}

void TRegistroMenus::Anyade_Id(intptr_t handle, int id) {
  for (TPopupMen& m : menus_)
    if (m.handle == handle) {
      m.ids.push_back(id);
      return;
    }
}

platform::MenuRef TRegistroMenus::Menu(intptr_t handle) const {
  // The lock gives the caller a strong reference, so the menu stays alive while it is being used.
  for (const TPopupMen& m : menus_)
    if (m.handle == handle) return m.menu.lock();
  return nullptr;
}

int TRegistroMenus::Num_Menus() {
  Olvida_Destruidos();
  return static_cast<int>(menus_.size());
}

void TRegistroMenus::Olvida_Destruidos() {
  menus_.erase(std::remove_if(menus_.begin(), menus_.end(), [](const TPopupMen& m) { return m.menu.expired(); }),
               menus_.end());
}

void TRegistroMenus::Actualiza_Estados(const TEstadoComandos& estados) {
  Olvida_Destruidos();
  for (const TPopupMen& m : menus_) {
    const platform::MenuRef menu = m.menu.lock();
    if (!menu) continue;
    for (int id : m.ids) {
      const TEstadoComando e = estados.CommandState(id);
      menu->Enable(id, e.enabled && e.visible);
      menu->Check(id, e.checked);
    }
  }
}

// ---- The recent files ----

void TMenusPopup::TMenuRecientes::RemoveItem(intptr_t menu, int command_id) {
  if (const platform::MenuRef m = registro_.Menu(menu)) m->Remove(command_id);
}

void TMenusPopup::TMenuRecientes::AppendItem(intptr_t menu, int command_id, const char* text, bool enabled) {
  if (const platform::MenuRef m = registro_.Menu(menu))
    m->Append(platform::kMenuString | (enabled ? 0u : platform::kMenuGrayed), command_id, text);
}

TMenusPopup::TMenusPopup(TConfig& config, TIdiomaDef& idioma) : config_(config), idioma_(idioma) {}

TMenusPopup::~TMenusPopup() = default;

// The recent-files submenu, whatever the item's own texts: one entry per
// stored file, ids 510 upward.
void TMenusPopup::Anyade_Recientes(platform::Menu& menu, const DString& texto) {
  // The registry holds the submenu weakly, so this local reference keeps it alive until
  // Asigna_Menu has been given its handle.
  const platform::MenuRef submenu = platform::Menu::Create();
  const intptr_t handle = registro_.Registra(submenu);
  menu.AppendSubmenu(0, submenu, texto.Text());
  config_.Ficheros_Recientes.Asigna_Menu(handle, 0, kPrimerReciente);
}

// ---- Building ----

platform::MenuRef TMenusPopup::BuildPopupMenu(const TVectorComandas& lista, const TEstadoComandos& estados,
                                              bool solo_visibles) {
  const platform::MenuRef menu = platform::Menu::Create();
  const intptr_t handle = registro_.Registra(menu);
  const int n = lista.Count();
  int anterior = -1;
  for (int i = 0; i < n; ++i) {
    const TComanda& item = *lista.At(i);
    const int cmd = item.id;
    registro_.Anyade_Id(handle, cmd);
    DString texto;
    Retorna_Texto(item, texto);
    idioma_.ExpandReference(texto);
    texto.Capitalize();
    // For example, separator, A, separator, separator, B, separator gives A, one line, B.
    if (cmd == kCommandSeparator) {
      // None first, last or right after another: a hidden item still counts as
      // the one before.
      if (anterior != kCommandSeparator && i != 0 && i != n - 1) menu->AppendSeparator();
    } else if (cmd == kCommandRecentFiles) {
      Anyade_Recientes(*menu, idioma_.Text("Menu", 123));
    } else {
      const TEstadoComando estado = estados.CommandState(cmd);
      if (estado.visible || !solo_visibles) {
        uint32_t flags = platform::kMenuString;
        if (!estado.enabled) flags |= platform::kMenuGrayed;
        if (estado.checked) flags |= platform::kMenuChecked;
        // The recursive call registers the submenu under its own handle, so a refresh reaches its
        // items separately. A submenu with no items falls through to a plain item.
        if (item.submenu != nullptr && item.submenu->Count() > 0) {
          menu->AppendSubmenu(flags, BuildPopupMenu(*item.submenu, estados, solo_visibles), texto.Text());
        } else {
          // A command without a text parameter keeps its own id here, which is what lets a refresh
          // find the item.
          menu->Append(flags, tabla_.Id_Dinamico(cmd, item.texto_parametro.Text()), texto.Text());
        }
      }
    }
    anterior = cmd;
  }
  return menu;
}

TMenusPopup& MenusPopup() {
  static TMenusPopup menus(Config(), Idioma());
  return menus;
}
