#include "app/acciones_elemento.h"

#include "app/abridor_ficheros.h"
#include "app/datos_tarvolin.h"
#include "app/ficheros_modelo.h"
#include "app/registro_formatos.h"
#include "app/vista_abridor.h"
#include "elements/baliza.h"
#include "elements/fitxcont.h"
#include "geodesy/rect_proy.h"
#include "services/config.h"

namespace {

// The attachment kind that asks for them all (the approach's and a tap's).
constexpr int kAdjuntosTodos = 5;

}  // namespace

TAccionesElemento::TAccionesElemento(TDatos_Tarvolin& modelo, TVistaAbridor& vista, TAbridorFicheros& abridor)
    : modelo_(modelo), vista_(vista), abridor_(abridor) {}

bool TAccionesElemento::Accion_Elemento(int id, TElementoGPS* e, int parametro, const DString& texto) {
  if (e == nullptr) return false;
  switch (id) {
    case 123: vista_.Zoom_Elemento(e); return true;
    case 150: {
      TBaliza* baliza = modelo_.Busca_Baliza(e);
      if (baliza == nullptr) return true;
      TVecFitxCont* adjuntos = baliza->Retorna_FitxCont(0);
      if (adjuntos == nullptr) return true;
      int indice = -1;
      for (int i = 0; i < adjuntos->Count(); ++i)
        if (adjuntos->At(i)->Ruta().EqualsNoCase(texto)) indice = i;
      abridor_.Abre_Adjuntos(adjuntos, kAdjuntosTodos, indice, 0, baliza->nombre, TAbridorFicheros::TOrigen::kToque);
      return true;
    }
    case 353:
    case 355:
    case 357:
    case 358:
    case 361:
    case 368: return Accion_Mapa(id, e);
    case 374:
    case 581:
    case 752:
    case 860:
    case 580:
    case 582:
    case 753: return Guarda(id, e);
    case 403: {
      TBalizas* set = modelo_.Busca_Balizas(e);
      Cierra_Balizas(set);
      return true;
    }
    case 404:
      if (TBalizas* set = modelo_.Busca_Balizas(e)) Guarda_Balizas(set);
      return true;
    case 367:
    case 375:
    case 654:
    case 788:
    case 870: return true;
    case 280:
    case 285:
    case 286:
    case 452:
    case 453:
    case 650: return Accion_Movil(id, e);
    case 454: Envia_Baliza(e); return true;
    case 750:
    case 754:
    case 756:
    case 768:
    case 769:
    case 786:
    case 2206:
    case 2207:
    case 2209: {
      TVolGPS* track = modelo_.Busca_Track(e);
      return track == nullptr || Accion_Track(id, *track, parametro);
    }
    case 852:
    case 853:
    case 855:
    case 861:
    case 866: {
      TRuta* ruta = modelo_.Busca_Ruta(e);
      return ruta == nullptr || Accion_Ruta(id, *ruta);
    }
    default: return false;
  }
}

bool TAccionesElemento::Accion_Mapa(int id, TElementoGPS* e) {
  TCjtoCharts& mapas = modelo_.Coleccion_Mapas;
  if (id == 361) {
    const DString fichero = e->Nombre();
    if (abridor_.Abre_Mapa(fichero.Text(), 2, true, false) != nullptr) Anyade_Fichero_Reciente(fichero.Text());
    return true;
  }
  if (id == 368) {
    // A map read from the web (the only kind that offers 368) fetches its picture again.
    if (mapas.Contiene(e)) {
      e->Recarga();
      modelo_.Redibuja(nullptr, 0);
    }
    return true;
  }
  // A map, or a relief (which is a map of its own).
  TChartBase* mapa = e->Tipo() == kTipoMapa || e->Tipo() == kTipoRelieve ? static_cast<TChartBase*>(e) : nullptr;
  if (mapa != nullptr && !mapas.Contiene(mapa)) mapa = nullptr;
  TRectProy extension;
  double escala = 0;
  const bool vista = vista_.Extension_Visible(extension, escala);
  switch (id) {
    case 353: {
      if (mapa == nullptr) mapa = mapas.Busca_Mapa_En(modelo_.Posicion_Cursor, 0);
      if (mapas.Num_Mapas() <= 1) {
        if (!mapas.Cierra_Todos()) return true;
      } else if (mapa == nullptr || !mapas.Cierra_Mapa(mapa)) {
        return true;
      }
      if (mapas.Hay_Mapas() && !mapas.Solo_Mapa_Vacio() && vista)
        vista_.Coloca_Vista_Mapa(true, extension, escala);
      else
        modelo_.Actualiza(0, nullptr);
      return true;
    }
    case 355:
      if (mapa == nullptr) return true;
      mapas.Pasa_Al_Frente(mapa);
      vista_.Coloca_Vista_Mapa(vista, extension, escala);
      return true;
    case 357:
    case 358:
      if (mapa == nullptr) return true;
      if (id == 357) mapas.Pasa_Encima(mapa);
      else mapas.Pasa_Al_Fondo(mapa);
      modelo_.Actualiza(0, nullptr);
      return true;
    default: return false;
  }
}

bool TAccionesElemento::Guarda(int id, TElementoGPS* e) {
  if (id == 580 && !e->Esta_Modificado()) return true;
  const bool como = id == 582 || id == 753;
  if (vista_.Guarda_Elemento(e, como)) modelo_.Actualiza(0, como && id == 753 ? nullptr : e);
  return true;
}

bool TAccionesElemento::Cierra_Balizas(TBalizas* set) {
  if (!Config().Multiples_WaypointFiles || modelo_.Coleccion_Balizas.Num_Balizas() <= 1) return Cierra_Todas_Balizas();
  if (set == nullptr) set = modelo_.Retorna_Balizas_Actual();
  if (!modelo_.Ficheros().Pregunta_Guardar(set, true)) return false;
  return modelo_.Cierra_Balizas(set);
}

bool TAccionesElemento::Cierra_Todas_Balizas() {
  if (!modelo_.Pregunta_Guardar_Balizas(true)) return false;
  while (modelo_.Coleccion_Balizas.Num_Balizas() > 0) {
    TBalizas* set = modelo_.Coleccion_Balizas.Balizas(0);
    // An empty file that is the model's own placeholder is left for it to reuse.
    if (modelo_.Coleccion_Balizas.Num_Balizas() == 1 && set->Nombre().IsEmpty() && set->Num_Balizas() == 0) break;
    if (!modelo_.Cierra_Balizas(set)) break;
  }
  modelo_.Retorna_Balizas_Actual();
  modelo_.Actualiza(0, nullptr);
  return true;
}

bool TAccionesElemento::Guarda_Balizas(TBalizas* set) {
  bool ok = true;
  if (set != nullptr) {
    ok = vista_.Guarda_Elemento(set, false);
  } else {
    for (int i = 0; i < modelo_.Coleccion_Balizas.Num_Balizas(); ++i)
      ok = vista_.Guarda_Elemento(modelo_.Coleccion_Balizas.Balizas(i), false) && ok;
  }
  modelo_.Actualiza(0, nullptr);
  return ok;
}
