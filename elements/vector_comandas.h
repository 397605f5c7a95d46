#pragma once
// TVectorComandas: a list of command items, as an element builds its context
// menu (Construye_Menu). The application turns the list into a menu and runs the
// chosen command id; this layer only records the items.
#include "core/containers.h"
#include "core/dstring.h"

class TVectorComandas;

struct TComanda {
  static constexpr int kSeparador = 10;  // the command id of a separator line

  int id = 0;
  bool seleccionado = false;
  DString texto;
  int icono = -1;
  DString extra;
  TVectorComandas* submenu = nullptr;  // owned; null for a plain command

  TComanda() = default;
  ~TComanda();
  TComanda(const TComanda&) = delete;
  TComanda& operator=(const TComanda&) = delete;
};

class TVectorComandas : public VectorP<TComanda> {
 public:
  TVectorComandas() : VectorP<TComanda>(10, 10, true) {}
  // Appends a command; a selected one clears the selected mark of the others.
  TComanda* Anyade_Comando(int id, bool seleccionado, const char* texto, int icono = -1, const char* extra = nullptr);
  // Appends a submenu item that takes ownership of the list.
  TComanda* Anyade_Submenu(const char* titulo, TVectorComandas* submenu);
};
