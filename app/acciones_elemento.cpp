#include "app/acciones_elemento.h"

#include "app/abridor_ficheros.h"
#include "app/command_ids.h"
#include "app/command_operations.h"
#include "app/datos_tarvolin.h"
#include "app/ficheros_modelo.h"
#include "services/idioma.h"
#include "app/vista_abridor.h"
#include "elements/baliza.h"
#include "elements/fitxcont.h"
#include "geodesy/rect_proy.h"
#include "live/movil_moving_map.h"
#include "services/config.h"

namespace {

// The attachment kind that asks for them all (the approach's and a tap's).
constexpr int kAdjuntosTodos = 5;

}  // namespace

TAccionesElemento::TAccionesElemento(TDatos_Tarvolin& modelo, TVistaAbridor& vista, TAbridorFicheros& abridor)
    : modelo_(modelo), vista_(vista), abridor_(abridor) {}

void TAccionesElemento::En_Track(const TLlamadaComando& l, void (TAccionesElemento::*accion)(TVolGPS&, int)) {
  if (TVolGPS* t = modelo_.Busca_Track(l.elemento)) (this->*accion)(*t, l.parametro);
}

void TAccionesElemento::En_Ruta(TElementoGPS* elemento, void (TAccionesElemento::*accion)(TRuta&)) {
  if (TRuta* r = modelo_.Busca_Ruta(elemento)) (this->*accion)(*r);
}

void TAccionesElemento::En_Movil(TElementoGPS* elemento, void (TAccionesElemento::*accion)(TDatosMovilMovingMap&)) {
  if (elemento->Tipo() == kTipoMovil) (this->*accion)(*static_cast<TDatosMovilMovingMap*>(elemento));
}

// ---- The operations of the catalogue's rows ----
// Every one acts on the given element; the track, route and mobile ones find
// an element of their kind in it, and do nothing on any other element.
void TComandosAcciones::ZoomElemento(M a, L l) { a.vista_.Zoom_Elemento(l.elemento); }
void TComandosAcciones::AdjuntosBaliza(M a, L l) { a.Adjuntos_Baliza(l.elemento, l.texto); }
void TComandosAcciones::CierraMapa(M a, L l) { a.Cierra_Mapa(l.elemento); }
void TComandosAcciones::MapaAlFrente(M a, L l) { a.Mapa_Al_Frente(l.elemento); }
void TComandosAcciones::MapaEncima(M a, L l) { a.Orden_Mapa(l.elemento, true); }
void TComandosAcciones::MapaDebajo(M a, L l) { a.Orden_Mapa(l.elemento, false); }
void TComandosAcciones::AbreMapaIndice(M a, L l) { a.abridor_.Abre_Mapa_Indice(DString(l.elemento->Nombre()).Text()); }
// A map read from the web (the only kind that offers it) fetches its picture again.
void TComandosAcciones::RecargaMapa(M a, L l) { a.Recarga_Mapa(l.elemento); }
void TComandosAcciones::GuardaMapa(M a, L l) { a.Guarda(kCmdGuardaMapa, l.elemento); }
void TComandosAcciones::GuardaSiModificado(M a, L l) { a.Guarda(kCmdGuardaSiModificado, l.elemento); }
void TComandosAcciones::GuardaElemento(M a, L l) { a.Guarda(kCmdGuardaElemento, l.elemento); }
void TComandosAcciones::GuardaElementoComo(M a, L l) { a.Guarda(kCmdGuardaElementoComo, l.elemento); }
void TComandosAcciones::GuardaTrack(M a, L l) { a.Guarda(kCmdGuardaTrack, l.elemento); }
void TComandosAcciones::GuardaTrackComo(M a, L l) { a.Guarda(kCmdGuardaTrackComo, l.elemento); }
void TComandosAcciones::GuardaRuta(M a, L l) { a.Guarda(kCmdGuardaRuta, l.elemento); }
// From a menu or a bar (no element) the current waypoint file.
void TComandosAcciones::CierraFicheroBalizas(M a, L l) {
  a.Cierra_Balizas(l.elemento ? a.modelo_.Busca_Balizas(l.elemento) : nullptr);
}
void TComandosAcciones::GuardaFicheroBalizas(M a, L l) {
  if (TBalizas* set = a.modelo_.Busca_Balizas(l.elemento)) a.Guarda_Balizas(set);
}
void TComandosAcciones::GuardaTodasBalizas(M a, L) { a.Guarda_Balizas(nullptr); }
void TComandosAcciones::CierraTodasBalizas(M a, L) { a.Cierra_Todas_Balizas(); }
void TComandosAcciones::MovilActual(M a, L l) { a.En_Movil(l.elemento, &TAccionesElemento::Movil_Actual); }
void TComandosAcciones::MensajeAMovil(M a, L l) { a.En_Movil(l.elemento, &TAccionesElemento::Mensaje_A_Movil); }
void TComandosAcciones::NavegaAMovil(M a, L l) { a.En_Movil(l.elemento, &TAccionesElemento::Navega_A_Movil); }
void TComandosAcciones::BorraBaliza(M a, L l) { a.Borra_Baliza(l.elemento); }
void TComandosAcciones::NavegaABaliza(M a, L l) { a.Navega_A_Baliza(l.elemento); }
void TComandosAcciones::AbreEnlaceBaliza(M a, L l) { a.Abre_Enlace(l.elemento); }
void TComandosAcciones::QuitaRelieve(M a, L l) { a.Quita_Relieve(l.elemento); }
void TComandosAcciones::EnviaBaliza(M a, L l) { a.Envia_Baliza(l.elemento); }
void TComandosAcciones::AbreAdjunto(M a, L l) { a.Abre_Adjunto(l.elemento); }
void TComandosAcciones::QuitaAdjunto(M a, L l) { a.Quita_Adjunto(l.elemento); }
void TComandosAcciones::CierraTrack(M a, L l) { a.En_Track(l, &TAccionesElemento::Cierra_Track); }
void TComandosAcciones::RutaDeTrack(M a, L l) { a.En_Track(l, &TAccionesElemento::Ruta_De_Track); }
void TComandosAcciones::EnviaTrack(M a, L l) { a.En_Track(l, &TAccionesElemento::Envia_Track); }
void TComandosAcciones::NuevoTramoTrack(M a, L l) { a.En_Track(l, &TAccionesElemento::Nuevo_Tramo); }
void TComandosAcciones::BorraTramoTrack(M a, L l) { a.En_Track(l, &TAccionesElemento::Borra_Tramo); }
void TComandosAcciones::CierraOtrosTracks(M a, L l) {
  if (TVolGPS* t = a.modelo_.Busca_Track(l.elemento)) a.Cierra_Otros_Tracks(t);
}
void TComandosAcciones::CortaParadas(M a, L l) { a.En_Track(l, &TAccionesElemento::Corta_Paradas); }
void TComandosAcciones::ReduceTrack(M a, L l) { a.En_Track(l, &TAccionesElemento::Reduce_Track); }
void TComandosAcciones::QuitaPuntosAberrantes(M a, L l) { a.En_Track(l, &TAccionesElemento::Quita_Puntos_Aberrantes); }
void TComandosAcciones::CierraRuta(M a, L l) { a.En_Ruta(l.elemento, &TAccionesElemento::Cierra_Ruta); }
void TComandosAcciones::EnviaRuta(M a, L l) {
  if (TRuta* r = a.modelo_.Busca_Ruta(l.elemento)) a.modelo_.Envia_Ruta(*r);
}
void TComandosAcciones::TrackDeRuta(M a, L l) { if (TRuta* r = a.modelo_.Busca_Ruta(l.elemento)) a.Track_De_Ruta(*r); }
void TComandosAcciones::GuardaRutaComo(M a, L l) { a.En_Ruta(l.elemento, &TAccionesElemento::Guarda_Ruta_Como); }

namespace {

// The attachment's place in its list; -1 when the element is none.
int Indice_Adjunto(TElementoGPS* e, TFitxCont*& adjunto) {
  adjunto = dynamic_cast<TFitxCont*>(e);
  if (adjunto == nullptr || adjunto->lista == nullptr) return -1;
  for (int i = 0; i < adjunto->lista->Count(); ++i)
    if (adjunto->lista->At(i) == adjunto) return i;
  return -1;
}

}  // namespace

// 2000: the attachment opens as a tap on its owner opens it.
void TAccionesElemento::Abre_Adjunto(TElementoGPS* e) {
  TFitxCont* adjunto = nullptr;
  const int i = Indice_Adjunto(e, adjunto);
  if (i < 0) return;
  DString nombre;
  if (TElementoGPS* propietario = adjunto->lista->Propietario()) propietario->Retorna_Nombre(nombre);
  abridor_.Abre_Adjuntos(adjunto->lista, kAdjuntosTodos, i, 0, nombre, TAbridorFicheros::TOrigen::kToque);
}

// 2001: the attachment leaves its owner, which is then modified.
void TAccionesElemento::Quita_Adjunto(TElementoGPS* e) {
  TFitxCont* adjunto = nullptr;
  const int i = Indice_Adjunto(e, adjunto);
  if (i < 0) return;
  TVecFitxCont* lista = adjunto->lista;
  modelo_.Antes_De_Quitar(adjunto);
  lista->Borra(i);
  if (TElementoGPS* propietario = lista->Propietario()) propietario->Marca_Modificado();
  modelo_.Actualiza(0, nullptr);
}

// 150: the waypoint's attachment named `texto`, else all of them.
void TAccionesElemento::Adjuntos_Baliza(TElementoGPS* e, const DString& texto) {
  TBaliza* baliza = modelo_.Busca_Baliza(e);
  if (baliza == nullptr) return;
  TVecFitxCont* adjuntos = baliza->Retorna_FitxCont(0);
  if (adjuntos == nullptr) return;
  int indice = -1;
  for (int i = 0; i < adjuntos->Count(); ++i)
    if (adjuntos->At(i)->Ruta().EqualsNoCase(texto)) indice = i;
  abridor_.Abre_Adjuntos(adjuntos, kAdjuntosTodos, indice, 0, baliza->nombre, TAbridorFicheros::TOrigen::kToque);
}

TChartBase* TAccionesElemento::Mapa_Abierto(TElementoGPS* e) {
  if (e->Tipo() != kTipoMapa && e->Tipo() != kTipoRelieve) return nullptr;
  auto* mapa = static_cast<TChartBase*>(e);
  return modelo_.Coleccion_Mapas.Contiene(mapa) ? mapa : nullptr;
}

void TAccionesElemento::Cierra_Mapa(TElementoGPS* e) {
  TCjtoCharts& mapas = modelo_.Coleccion_Mapas;
  TChartBase* mapa = Mapa_Abierto(e);
  if (mapa == nullptr) mapa = mapas.Busca_Mapa_En(modelo_.Posicion_Cursor, 0);
  TRectProy extension;
  double escala = 0;
  const bool vista = vista_.Extension_Visible(extension, escala);
  if (mapas.Num_Mapas() <= 1) {
    if (!mapas.Cierra_Todos()) return;
  } else if (mapa == nullptr || !mapas.Cierra_Mapa(mapa)) {
    return;
  }
  if (mapas.Hay_Mapas() && !mapas.Solo_Mapa_Vacio() && vista)
    vista_.Coloca_Vista_Mapa(true, extension, escala);
  else
    modelo_.Actualiza(0, nullptr);
}

void TAccionesElemento::Mapa_Al_Frente(TElementoGPS* e) {
  TChartBase* mapa = Mapa_Abierto(e);
  if (mapa == nullptr) return;
  TRectProy extension;
  double escala = 0;
  const bool vista = vista_.Extension_Visible(extension, escala);
  modelo_.Coleccion_Mapas.Pasa_Al_Frente(mapa);
  vista_.Coloca_Vista_Mapa(vista, extension, escala);
}

void TAccionesElemento::Orden_Mapa(TElementoGPS* e, bool encima) {
  TChartBase* mapa = Mapa_Abierto(e);
  if (mapa == nullptr) return;
  if (encima) modelo_.Coleccion_Mapas.Pasa_Encima(mapa);
  else modelo_.Coleccion_Mapas.Pasa_Al_Fondo(mapa);
  modelo_.Actualiza(0, nullptr);
}

void TAccionesElemento::Recarga_Mapa(TElementoGPS* e) {
  if (!modelo_.Coleccion_Mapas.Contiene(e)) return;
  e->Recarga();
  modelo_.Redibuja(nullptr, 0);
}

bool TAccionesElemento::Guarda(int id, TElementoGPS* e) {
  if (id == kCmdGuardaSiModificado && !e->Esta_Modificado()) return true;
  const bool como = id == kCmdGuardaElementoComo || id == kCmdGuardaTrackComo;
  if (vista_.Guarda_Elemento(e, como)) modelo_.Actualiza(0, como && id == kCmdGuardaTrackComo ? nullptr : e);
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
    if (modelo_.Coleccion_Balizas.Num_Balizas() == 1 && TDatos_Tarvolin::Es_Balizas_Provisional(set)) break;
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
    // Every file that changed; one that did not is left as it is, its .BAK too.
    bool alguno = false;
    for (int i = 0; i < modelo_.Coleccion_Balizas.Num_Balizas(); ++i) {
      TBalizas* cada = modelo_.Coleccion_Balizas.Balizas(i);
      if (!cada->Esta_Modificado()) continue;
      alguno = true;
      ok = vista_.Guarda_Elemento(cada, false) && ok;
    }
    if (!alguno)
      modelo_.Muestra_Mensaje(LanguageText("Balizas", 64), LanguageText("ZarerADE", 0), mensaje::kIconoInformacion);
  }
  modelo_.Actualiza(0, nullptr);
  return ok;
}
