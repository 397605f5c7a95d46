/*
 * Builds menus as lists of commands in which an entry may carry a nested list, and copies such
 * trees whole. Each entry owns its submenu.
 */
#include "elements/vector_comandas.h"

TComanda::~TComanda() { delete submenu; }

TVectorComandas::TVectorComandas(const char* nombre, bool es_pocket) : TVectorComandas() {
  fichero = nombre;
  pocket = es_pocket;
  if (pocket) return;
  const int barra = fichero.ReverseFind('/');
  const int punto = fichero.ReverseFind('.');
  // Outside pocket mode an L goes before the extension: "menu.txt" becomes "menuL.txt". A dot
  // before the last slash belongs to a folder, so "a.b/menu" becomes "a.b/menuL.".
  if (punto > barra) fichero.InsertAt("L", punto);
  else fichero += "L.";
}

TComanda* TVectorComandas::Anyade_Comando(int id, bool seleccionado, const char* texto, const char* texto_parametro,
                                          const char* texto_extra) {
  // Clearing the earlier marks keeps one selected entry at this level; submenus are not touched.
  if (seleccionado)
    for (int i = 0; i < Count(); ++i)
      if (IsValidIndex(i)) At(i)->seleccionado = false;
  TComanda* c = InsertNew();
  c->id = id;
  c->seleccionado = seleccionado;
  c->texto.Assign(texto);
  c->texto_parametro.Assign(texto_parametro);
  c->texto_extra.Assign(texto_extra);
  return c;
}

TComanda* TVectorComandas::Anyade_Submenu(const char* titulo, TVectorComandas* submenu) {
  TComanda* c = InsertNew();
  c->texto.Assign(titulo);
  c->submenu = submenu;
  return c;
}

int TVectorComandas::Busca_Seleccionado() const {
  for (int i = 0; i < Count(); ++i)
    if (IsValidIndex(i) && At(i)->seleccionado) return At(i)->id;
  return -1;
}

// Appends to the entries already here and leaves this list's own file name and flags alone.
// Submenus are duplicated recursively, because a shared one would be deleted by both owners.
void TVectorComandas::Copia(const TVectorComandas& otra) {
  for (int i = 0; i < otra.Count(); ++i) {
    if (!otra.IsValidIndex(i)) continue;
    const TComanda& o = *otra.At(i);
    TComanda* c = InsertNew();
    c->id = o.id;
    c->parametro = o.parametro;
    c->texto = o.texto;
    c->texto_parametro = o.texto_parametro;
    c->seleccionado = o.seleccionado;
    c->valor_extra = o.valor_extra;
    c->texto_extra = o.texto_extra;
    if (o.submenu) {
      c->submenu = new TVectorComandas();
      c->submenu->fichero = o.submenu->fichero;
      c->submenu->pocket = o.submenu->pocket;
      c->submenu->modificado = o.submenu->modificado;
      c->submenu->version_programa = o.submenu->version_programa;
      c->submenu->Copia(*o.submenu);
    }
  }
}
