/*
 * Keeps the open waypoint sets as children of one tree element and answers the tree's questions
 * about them: what to list, what may be dropped, which menu to show. Its one field, the
 * multiple-files setting, is not stored here: reading and writing it both go straight to the
 * configuration.
 */
#include "elements/vec_balizas.h"

#include "elements/campos.h"
#include "elements/valcampo.h"
#include "elements/vector_comandas.h"
#include "services/config.h"

namespace {
constexpr int kMultiplesFicheros = 1801;
}

TVecBalizas::TVecBalizas(TElementoGPS* padre) : TElementoGPS(kTipoVecBalizas, padre) {
  // Clears bits 1 to 5 (0x3E) left by the base constructor before setting the visible flag; the
  // other bits stay.
  flags_ = (flags_ & ~0x3Eu) | kFlagVisible;
}

int TVecBalizas::Anyade_Balizas(TBalizas* set, int indice) {
  set->Pon_Padre(this);
  return sets_.Insert(set, indice);
}

int TVecBalizas::Busca(const char* fichero) const { return Busca_Por_Fichero(sets_, fichero); }

bool TVecBalizas::Retorna_Val_Campo_Global(int campo, TValCampo& v, bool bruto, bool con_unidad) {
  if (campo != kMultiplesFicheros) return false;
  v.texto.Clear();
  v.valor = Config().Multiples_WaypointFiles.Value() ? 1 : 0;
  FormatFieldValue(campo, v, bruto, con_unidad);
  return true;
}

void TVecBalizas::Anyade_Hijos(TListaElementos& lista, int) {
  for (int i = 0; i < sets_.Count(); ++i) lista.Insert(sets_.At(i));
}

int TVecBalizas::Num_Hijos() {
  if (sets_.Count() == 0) return 0;
  // The result tells whether there are children to show, not how many: three sets still give 1.
  if (sets_.Count() == 1) return sets_.At(0)->Nombre().IsEmpty() ? 0 : 1;
  return 1;
}

void TVecBalizas::Retorna_Icono(int& icono, DString& fichero_simbolo) {
  icono = 4;
  fichero_simbolo.Clear();
}

void TVecBalizas::Retorna_Lista_Campos(TListaCampos& lista) { Anyade_Campo(lista, kMultiplesFicheros); }

bool TVecBalizas::Acepta_Elemento(TElementoGPS* item, bool soltar) {
  if (item == nullptr) return false;
  const int t = item->Tipo();
  if (t == kTipoBalizas) return true;
  if (t == kTipoBaliza) return sets_.Count() <= 1;
  return soltar && (t == 35 || t == kSoltadoPuntoTrack || t == kTipoCapaPolilineas || t == 17);
}

bool TVecBalizas::Quita_Hijo(TElementoGPS* hijo) {
  const int i = sets_.IndexOf(dynamic_cast<TBalizas*>(hijo));
  if (i < 0) return false;
  // Extract gives up ownership without deleting, and the set's parent pointer still names this
  // collection, so the caller must take the set over.
  sets_.Extract(i);
  return true;
}

bool TVecBalizas::Construye_Menu(TVectorComandas& lista, int) {
  for (int id : {402, 413, 414, 151}) lista.Anyade_Comando(id, false, "");
  return true;
}

void TVecBalizas::Asigna_Val_Campo_Texto(int campo, const char*, double numero) {
  if (campo == kMultiplesFicheros) Config().Multiples_WaypointFiles.Set(numero != 0);
}
