#include "elements/vector_comandas.h"

TComanda::~TComanda() { delete submenu; }

TComanda* TVectorComandas::Anyade_Comando(int id, bool seleccionado, const char* texto, int icono,
                                          const char* extra) {
  if (seleccionado)
    for (int i = 0; i < Count(); ++i)
      if (IsValidIndex(i)) At(i)->seleccionado = false;
  TComanda* c = InsertNew();
  c->id = id;
  c->seleccionado = seleccionado;
  c->texto.Assign(texto);
  c->icono = icono;
  c->extra.Assign(extra);
  return c;
}

TComanda* TVectorComandas::Anyade_Submenu(const char* titulo, TVectorComandas* submenu) {
  TComanda* c = InsertNew();
  c->texto.Assign(titulo);
  c->submenu = submenu;
  return c;
}
