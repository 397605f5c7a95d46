#include "tracks/vec_vuelos.h"

#include <shared_mutex>

#include "elements/campos.h"
#include "elements/valcampo.h"
#include "elements/vector_comandas.h"
#include "tracks/campos_track.h"

namespace ct = campos_track;

TVecVuelos::TVecVuelos(TElementoGPS* padre) : TElementoGPS(kTipoVecVuelos, padre) {
  flags_ = (flags_ & ~0x3Eu) | kFlagVisible;
}

int TVecVuelos::Anyade_Track(TVolGPS* track, int indice) {
  track->Pon_Padre(this);
  return tracks_.Insert(track, indice);
}

int TVecVuelos::Busca(const char* fichero) const {
  const DString buscado(fichero);
  for (int i = 0; i < tracks_.Count(); ++i) {
    const TVolGPS& t = *tracks_.At(i);
    // A save on the save worker may be renaming the track.
    std::shared_lock<std::shared_timed_mutex> nombre(t.Cerrojo_Fichero());
    if (t.Nombre().EqualsNoCase(buscado)) return i;
  }
  return -1;
}

TTemps TVecVuelos::Hora_Inicio() const {
  TTemps inicio;
  bool hay = false;
  for (int i = 0; i < tracks_.Count(); ++i) {
    const TVolGPS* t = tracks_.At(i);
    if (t->puntos.Count() == 0) continue;
    const TTemps h = t->TPuntosTrack::Hora_Inicio();
    if (!hay || h < inicio) inicio = h;
    hay = true;
  }
  if (!hay && tracks_.Count() > 0) inicio = tracks_.At(0)->TPuntosTrack::Hora_Inicio();
  return inicio;
}

bool TVecVuelos::Retorna_Val_Campo_Global(int campo, TValCampo& v, bool bruto, bool con_unidad) {
  v.valor = 0;
  v.texto.Clear();
  switch (campo) {
    case ct::kNumTracks: v.valor = tracks_.Count(); break;
    case ct::kNumPuntosLista:
      for (int i = 0; i < tracks_.Count(); ++i) v.valor += tracks_.At(i)->puntos.Count();
      break;
    case ct::kLongitud3D:
      for (int i = 0; i < tracks_.Count(); ++i) {
        tracks_.At(i)->Recalculate();
        v.valor += tracks_.At(i)->Distancia_3D();
      }
      break;
    case ct::kAscensoAcumulado:
    case ct::kDescensoAcumulado:
      for (int i = 0; i < tracks_.Count(); ++i)
        v.valor += tracks_.At(i)->Desnivel_Acumulado(0, -1, campo == ct::kAscensoAcumulado);
      break;
    default: return false;
  }
  FormatFieldValue(campo, v, bruto, con_unidad);
  return true;
}

void TVecVuelos::Anyade_Hijos(TListaElementos& lista, int) {
  for (int i = 0; i < tracks_.Count(); ++i) lista.Insert(tracks_.At(i));
}

void TVecVuelos::Retorna_Icono(int& icono, DString& fichero_simbolo) {
  icono = 3;
  fichero_simbolo.Clear();
}

void TVecVuelos::Retorna_Lista_Campos(TListaCampos& lista) {
  for (int id : {ct::kNumTracks, ct::kNumPuntosLista, ct::kLongitud3D, ct::kAscensoAcumulado}) Anyade_Campo(lista, id);
}

bool TVecVuelos::Acepta_Elemento(TElementoGPS* item, bool soltar) {
  if (item == nullptr) return false;
  const int t = item->Tipo();
  return t == kTipoRuta || (soltar && (t == kTipoCapaPolilineas || t == 41));
}

bool TVecVuelos::Construye_Menu(TVectorComandas& lista, int) {
  for (int id : {701, 709, 720, 703, 729, 151}) lista.Anyade_Comando(id, false, "");
  return true;
}
