#pragma once
// Command items and lists. Menus, command bars, the button panel, hardware-key
// assignments and context menus are all lists of command items: an element
// builds its context menu in code (Construye_Menu), the application reads the
// others from command definition files (app/command_files.h). This layer holds
// the items and the list; the application turns them into menus and runs the
// chosen command id.
#include <cstdint>

#include "core/containers.h"
#include "core/dstring.h"

class TVectorComandas;

struct TComanda {
  static constexpr int kSeparador = 10;  // the command id of a separator line
  static constexpr int kSubmenu = -1;    // the command id of a submenu header

  int32_t id = kSubmenu;      // the command
  int32_t parametro = 0;      // its integer parameter; in key lists the key code
  DString texto;              // the item's own caption; empty: the command's caption
  DString texto_parametro;    // the command's text parameter (a file name, ...)
  bool seleccionado = false;  // the list's default command
  int32_t valor_extra = 0;    // kept from the definition file; nothing uses it
  TVectorComandas* submenu = nullptr;  // owned; null for a plain command
  DString texto_extra;        // an additional text

  TComanda() = default;
  explicit TComanda(int command) : id(command) {}
  ~TComanda();
  TComanda(const TComanda&) = delete;
  TComanda& operator=(const TComanda&) = delete;
};

class TVectorComandas : public VectorP<TComanda> {
 public:
  TVectorComandas() : VectorP<TComanda>(10, 10, true) {}
  // A list bound to a definition file. Unless `pocket` is set, "L." goes between
  // the file's title and its extension ("buttons.qvp" -> "buttonsL.qvp"; the
  // folder is kept): the desktop layout's files beside the handheld ones.
  TVectorComandas(const char* fichero, bool pocket);

  // Appends a command; a default one first clears the default mark of the others.
  // Null texts stay empty. Gives the new item.
  TComanda* Anyade_Comando(int id, bool seleccionado, const char* texto, const char* texto_parametro = nullptr,
                           const char* texto_extra = nullptr);
  // Appends a submenu header with the caption, taking ownership of the list.
  TComanda* Anyade_Submenu(const char* titulo, TVectorComandas* submenu);
  // The command of the first default item; -1 when none is.
  int Busca_Seleccionado() const;
  // Appends a deep copy of every item of `otra` (submenus copied with their file
  // name, flags and version); the items already here stay.
  void Copia(const TVectorComandas& otra);

  DString fichero;           // the definition file (made absolute when loaded)
  bool pocket = false;       // a list of the handheld layout
  bool modificado = false;   // false after a successful load
  int32_t version_programa = 0;  // the program version the loaded file names (format 5 on)
};
