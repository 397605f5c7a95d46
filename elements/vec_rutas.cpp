/*
 * Presents the open routes as children of one tree element, with its icon, its menu and the rule
 * for what it accepts.
 */
#include "elements/vec_rutas.h"

#include "elements/vector_comandas.h"

TVecRutas::TVecRutas(TElementoGPS* padre) : TElementoGPS(kTipoVecRutas, padre) {
  flags_ = (flags_ & ~0x3Eu) | kFlagVisible;
}

void TVecRutas::Anyade_Hijos(TListaElementos& lista, int) {
  // The list receives the collection's own route pointers, not copies, so they are valid only
  // while the routes stay open.
  for (int i = 0; i < rutas_.Count(); ++i) lista.Insert(rutas_.At(i));
}

void TVecRutas::Retorna_Icono(int& icono, DString& fichero_simbolo) {
  icono = 5;
  fichero_simbolo.Clear();
}

bool TVecRutas::Acepta_Elemento(TElementoGPS* item, bool soltar) {
  if (item == nullptr) return false;
  if (item->Tipo() == kTipoBaliza) return rutas_.Count() <= 1;
  return soltar && item->Tipo() == kTipoTrack;
}

bool TVecRutas::Construye_Menu(TVectorComandas& lista, int) {
  for (int id : {151, 806}) lista.Anyade_Comando(id, false, "");
  return true;
}
