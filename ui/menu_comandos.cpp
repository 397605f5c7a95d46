/*
 * Each id is captioned from the catalogue and appended in the order given; the menu is then
 * tracked and returned, whether or not a command was chosen.
 */
#include "ui/menu_comandos.h"

#include "app/command_catalogue.h"
#include "core/dstring.h"
#include "platform/popup_menu.h"

platform::MenuRef Muestra_Menu_Comandos(platform::WindowSystem& ws, platform::WinHandle propietario,
                                        platform::Point punto_pantalla, std::initializer_list<int> comandos) {
  platform::MenuRef menu = platform::Menu::Create();
  for (const int id : comandos) {
    DString texto;
    CommandCaption(id, texto);
    menu->Append(0, id, texto.Text());
  }
  platform::TrackPopupMenu(ws, menu, 0, punto_pantalla, propietario);
  return menu;
}
