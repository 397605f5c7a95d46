#include "app/acciones_elemento.h"

#include "app/abridor_ficheros.h"
#include "app/command_ids.h"
#include "app/datos_tarvolin.h"
#include "app/ficheros_modelo.h"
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

// Every row acts on the given element; the track, route and mobile rows find
// an element of their kind in it, and do nothing on any other element.
std::span<const TFilaComando<TAccionesElemento>> TAccionesElemento::Comandos() {
  using A = TAccionesElemento&;
  using L = const TLlamadaComando&;
  static constexpr auto Guarda = [](A a, L l, int id) { a.Guarda(id, l.elemento); };
  static constexpr auto Track = [](A a, L l, void (TAccionesElemento::*accion)(TVolGPS&, int)) {
    if (TVolGPS* t = a.modelo_.Busca_Track(l.elemento)) (a.*accion)(*t, l.parametro);
  };
  static constexpr auto Ruta = [](A a, L l, void (TAccionesElemento::*accion)(TRuta&)) {
    if (TRuta* r = a.modelo_.Busca_Ruta(l.elemento)) (a.*accion)(*r);
  };
  static constexpr auto Movil = [](L l, auto accion) {
    if (l.elemento->Tipo() == kTipoMovil) accion(*static_cast<TDatosMovilMovingMap*>(l.elemento));
  };
  static const TFilaComando<TAccionesElemento> filas[] = {
      {kCmdZoomElemento, [](A a, L l) { a.vista_.Zoom_Elemento(l.elemento); }, true},
      {kCmdAdjuntosBaliza, [](A a, L l) { a.Adjuntos_Baliza(l.elemento, l.texto); }, true},
      {kCmdCierraMapa, [](A a, L l) { a.Cierra_Mapa(l.elemento); }, true},
      {kCmdMapaAlFrente, [](A a, L l) { a.Mapa_Al_Frente(l.elemento); }, true},
      {kCmdMapaEncima, [](A a, L l) { a.Orden_Mapa(l.elemento, true); }, true},
      {kCmdMapaDebajo, [](A a, L l) { a.Orden_Mapa(l.elemento, false); }, true},
      {kCmdAbreMapaIndice, [](A a, L l) { a.abridor_.Abre_Mapa_Indice(DString(l.elemento->Nombre()).Text()); }, true},
      // A map read from the web (the only kind that offers it) fetches its picture again.
      {kCmdRecargaMapa, [](A a, L l) { a.Recarga_Mapa(l.elemento); }, true},
      {kCmdGuardaMapa, [](A a, L l) { Guarda(a, l, kCmdGuardaMapa); }, true},
      {kCmdGuardaSiModificado, [](A a, L l) { Guarda(a, l, kCmdGuardaSiModificado); }, true},
      {kCmdGuardaElemento, [](A a, L l) { Guarda(a, l, kCmdGuardaElemento); }, true},
      {kCmdGuardaElementoComo, [](A a, L l) { Guarda(a, l, kCmdGuardaElementoComo); }, true},
      {kCmdGuardaTrack, [](A a, L l) { Guarda(a, l, kCmdGuardaTrack); }, true},
      {kCmdGuardaTrackComo, [](A a, L l) { Guarda(a, l, kCmdGuardaTrackComo); }, true},
      {kCmdGuardaRuta, [](A a, L l) { Guarda(a, l, kCmdGuardaRuta); }, true},
      // From a menu or a bar (no element) the current waypoint file.
      {kCmdCierraFicheroBalizas, [](A a, L l) {
         a.Cierra_Balizas(l.elemento ? a.modelo_.Busca_Balizas(l.elemento) : nullptr);
       }},
      {kCmdGuardaFicheroBalizas, [](A a, L l) {
         if (TBalizas* set = a.modelo_.Busca_Balizas(l.elemento)) a.Guarda_Balizas(set);
       }, true},
      {kCmdGuardaTodasBalizas, [](A a, L) { a.Guarda_Balizas(nullptr); }},
      {kCmdCierraTodasBalizas, [](A a, L) { a.Cierra_Todas_Balizas(); }},
      {kCmdMovilActual, [](A a, L l) { Movil(l, [&a](TDatosMovilMovingMap& m) { a.Movil_Actual(m); }); }, true},
      {kCmdMensajeAMovil, [](A a, L l) { Movil(l, [&a](TDatosMovilMovingMap& m) { a.Mensaje_A_Movil(m); }); }, true},
      {kCmdNavegaAMovil, [](A a, L l) { Movil(l, [&a](TDatosMovilMovingMap& m) { a.Navega_A_Movil(m); }); }, true},
      {kCmdBorraBaliza, [](A a, L l) { a.Borra_Baliza(l.elemento); }, true},
      {kCmdNavegaABaliza, [](A a, L l) { a.Navega_A_Baliza(l.elemento); }, true},
      {kCmdQuitaRelieve, [](A a, L l) { a.Quita_Relieve(l.elemento); }, true},
      {kCmdEnviaBaliza, [](A a, L l) { a.Envia_Baliza(l.elemento); }, true},
      {kCmdAbreAdjunto, [](A a, L l) { a.Abre_Adjunto(l.elemento); }, true},
      {kCmdQuitaAdjunto, [](A a, L l) { a.Quita_Adjunto(l.elemento); }, true},
      {kCmdCierraTrack, [](A a, L l) { Track(a, l, &TAccionesElemento::Cierra_Track); }, true},
      {kCmdRutaDeTrack, [](A a, L l) { Track(a, l, &TAccionesElemento::Ruta_De_Track); }, true},
      {kCmdEnviaTrack, [](A a, L l) { Track(a, l, &TAccionesElemento::Envia_Track); }, true},
      {kCmdNuevoTramoTrack, [](A a, L l) { Track(a, l, &TAccionesElemento::Nuevo_Tramo); }, true},
      {kCmdBorraTramoTrack, [](A a, L l) { Track(a, l, &TAccionesElemento::Borra_Tramo); }, true},
      {kCmdCierraOtrosTracks, [](A a, L l) {
         if (TVolGPS* t = a.modelo_.Busca_Track(l.elemento)) a.Cierra_Otros_Tracks(t);
       }, true},
      {kCmdCortaParadas, [](A a, L l) { Track(a, l, &TAccionesElemento::Corta_Paradas); }, true},
      {kCmdReduceTrack, [](A a, L l) { Track(a, l, &TAccionesElemento::Reduce_Track); }, true},
      {kCmdQuitaPuntosAberrantes, [](A a, L l) { Track(a, l, &TAccionesElemento::Quita_Puntos_Aberrantes); }, true},
      {kCmdCierraRuta, [](A a, L l) { Ruta(a, l, &TAccionesElemento::Cierra_Ruta); }, true},
      {kCmdEnviaRuta, [](A a, L l) {
         if (TRuta* r = a.modelo_.Busca_Ruta(l.elemento)) a.modelo_.Envia_Ruta(*r);
       }, true},
      {kCmdTrackDeRuta, [](A a, L l) {
         if (TRuta* r = a.modelo_.Busca_Ruta(l.elemento)) a.Track_De_Ruta(*r);
       }, true},
      {kCmdGuardaRutaComo, [](A a, L l) { Ruta(a, l, &TAccionesElemento::Guarda_Ruta_Como); }, true},
  };
  return filas;
}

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

bool TAccionesElemento::Accion_Elemento(int id, TElementoGPS* e, int parametro, const DString& texto) {
  return e != nullptr && Ejecuta_Fila(Comandos(), *this, id, TLlamadaComando{e, parametro, texto});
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
    for (int i = 0; i < modelo_.Coleccion_Balizas.Num_Balizas(); ++i)
      ok = vista_.Guarda_Elemento(modelo_.Coleccion_Balizas.Balizas(i), false) && ok;
  }
  modelo_.Actualiza(0, nullptr);
  return ok;
}
