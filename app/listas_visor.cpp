/*
 * Fills the lists of maps, tracks, waypoints and routes, and loads or unloads the map or relief of
 * a row. The rows are the elements themselves, and Anyade writes kCargado on each as it is listed.
 * Accion_Mapa_Lista later reads that flag to choose between closing and opening, so the flag must
 * reflect the latest state when a row is acted on.
 */
#include "app/listas_visor.h"

#include "app/abridor_ficheros.h"
#include "app/registro_formatos.h"
#include "app/visor_base.h"
#include "elements/mapa.h"
#include "raster/dem.h"
#include "raster/indice_mapas.h"
#include "raster/mapa.h"

namespace {

bool Abierto(TCjtoCharts& mapas, const DString& fichero) {
  return mapas.Busca_Mapa(fichero.Text()) != nullptr;
}

void Anyade(TListaElementos& lista, TElementoGPS* e, bool cargado) {
  e->Pon_Flag(kCargado, cargado);
  lista.Insert(e);
}

// With a view centre only the index entries at that point are offered, without one the whole
// index. Those already open are left out, so that they are not offered for loading again.
void Mapas_Indice(TVisor_Tarvolin_Comun& visor, TListaElementos& lista) {
  TIndiceMapas* indice = visor.Indice_Mapas.get();
  if (indice == nullptr) return;
  TPuntoCoord centro;
  const bool con_centro = visor.Posicion_Centro(centro);
  VectorI<TMapa> mapas(10, 10, false);
  if (con_centro) indice->Mapas_En_Punto(centro, mapas, false, nullptr, true);
  else
    for (int i = 0; i < indice->Num_Mapas(); ++i) mapas.Insert(indice->Mapa(i));
  // Ready maps with an image first, ready ones without next, the rest last.
  for (int pasada = 0; pasada < 3; ++pasada)
    for (int i = 0; i < mapas.Count(); ++i) {
      TMapa& m = mapas[i];
      if (Abierto(visor.Coleccion_Mapas, m.Nombre())) continue;
      // A non-zero load state puts a map in the last group even if it has an image. Going through
      // the maps once per group keeps their order within each.
      const int grupo = m.Estado_Carga() != 0 ? 2 : m.fichero_imagen.IsEmpty() ? 1 : 0;
      if (grupo == pasada) Anyade(lista, &m, false);
    }
  VectorI<Tdem> dems(10, 10, false);
  if (con_centro) indice->DEMs_En_Punto(centro, dems, nullptr);
  else
    for (int i = 0; i < indice->Num_DEMs(); ++i) dems.Insert(indice->DEM(i));
  for (int i = 0; i < dems.Count(); ++i)
    if (visor.Coleccion_Relieves.Busca_Relieve_Fichero(dems[i].Nombre().Text()) == nullptr)
      Anyade(lista, &dems[i], false);
}

}  // namespace

// Rows are appended and lista is not cleared here. Type 0 puts the open maps before those of the
// index; an unknown type adds nothing.
void Carga_Mapas_Lista(TVisor_Tarvolin_Comun& visor, int tipo, TListaElementos& lista) {
  TElementoGPS* coleccion = nullptr;
  switch (tipo) {
    case 0:
      // The empty placeholder map is no map to unload.
      if (!visor.Coleccion_Mapas.Solo_Mapa_Vacio())
        for (int i = 0; i < visor.Coleccion_Mapas.Num_Orden(); ++i) Anyade(lista, visor.Coleccion_Mapas.Orden(i), true);
      Mapas_Indice(visor, lista);
      return;
    case 1: coleccion = &visor.Coleccion_Tracks; break;
    case 2: coleccion = visor.Retorna_Balizas_Actual(); break;
    case 3: coleccion = &visor.Coleccion_Rutas; break;
    default: return;
  }
  // Gathered apart first, so that only these children are flagged and not rows already in lista.
  TListaElementos hijos;
  coleccion->Anyade_Hijos(hijos, 0);
  for (int i = 0; i < hijos.Count(); ++i) Anyade(lista, hijos.At(i), true);
}

void Accion_Mapa_Lista(TVisor_Tarvolin_Comun& visor, TElementoGPS* elemento) {
  if (elemento == nullptr) return;
  const int tipo = elemento->Tipo();
  const bool relieve = tipo == kTipoRelieve || tipo == kTipoDem;
  // The maps the manager offers for loading are entries of the map index.
  if (!relieve && tipo != kTipoMapa && tipo != kTipoIndiceMapas) return;
  if (elemento->Tiene_Flag(kCargado)) {
    if (relieve) visor.Quita_Elemento(elemento);
    else visor.Coleccion_Mapas.Cierra_Mapa(static_cast<TChartBase*>(elemento));
  } else {
    // A row's map opens as the map index's entry does.
    const DString fichero = elemento->Nombre();
    // A relief enters the recent files only once it has loaded; a map is left wholly to the
    // opener.
    if (!relieve) visor.Abridor().Abre_Mapa_Indice(fichero.Text());
    else if (visor.Carga_Relieve(fichero.Text(), false) != nullptr) Anyade_Fichero_Reciente(fichero.Text());
  }
  // Sent after closing and opening alike, even when a relief failed to load.
  visor.ApplyAction(29, nullptr);
}

void Reenvia_Lista(TVisor_Tarvolin_Comun& visor, TElementoGPS* elemento, int paso) {
  visor.Coleccion_Mapas.Mueve_Hijo(elemento, paso);
}
