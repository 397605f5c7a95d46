// The command ids both viewers share: zoom, display toggles, the moving-map
// settings, the live track's segments, maps, waypoint files and the device
// transfers, as rows of the command table (the handheld viewer merges them
// with its own).
#include <functional>

#include "app/acciones_elemento.h"
#include "app/comandos_comunes.h"

#include "app/canales_broadcast.h"
#include "app/command_ids.h"
#include "app/command_operations.h"
#include "app/visor_base.h"
#include "devices/ordenes_gps.h"
#include "elements/balizas.h"
#include "geodesy/puntos.h"
#include "graphics/map_view.h"
#include "live/movil_moving_map.h"
#include "services/config.h"
#include "services/idioma.h"

// Keeps the answer of Pausa_GPS so that the destructor resumes only what was paused here; a source
// that was not running is not started by a transfer.
TGPSPausado::TGPSPausado(TVisor_Tarvolin_Comun& visor) : visor_(visor), pausado_(visor.Pausa_GPS()) {}

TGPSPausado::~TGPSPausado() {
  if (pausado_) visor_.Reanuda_MovingMap();
}

namespace {

// Changes the setting and nothing else: callers redraw the view or refresh the interface
// themselves, as each setting needs.
void Conmuta(TboolConfig& ajuste) { ajuste.Set(!ajuste); }

// The current mobile's trip odometer; 0 without a mobile.
double Odometro_Parcial(const TControlFlota& flota) {
  const TControlFlota::Movil m = flota.Consulta_Movil_Actual();
  if (!m) return 0.0;
  // The value is copied out under the mobile's own lock. `m` is declared before the guard, so the
  // lock is released before the handle goes.
  std::lock_guard<std::recursive_mutex> l(m->cerrojo_movil);
  return m->odometro_parcial;
}
// The setting takes `valor`, or 0 when it already had it.
void Alterna(TintConfig& ajuste, int valor) { ajuste.Set(ajuste == valor ? 0 : valor); }

// A device transfer with source 0 stopped meanwhile.
void Con_GPS_Pausado(TVisor_Tarvolin_Comun& visor, const std::function<void()>& operacion) {
  // The pause needs a name: an unnamed temporary would end at once and the source would be running
  // again during the transfer. `operacion` finishes before this function returns, so callers may
  // capture the viewer by reference.
  TGPSPausado pausa(visor);
  operacion();
}

// A waypoint of the given name at the fleet's position, while a mobile is active.
void Baliza_Con_Nombre(TVisor_Tarvolin_Comun& visor, const DString& nombre) {
  if (!visor.Flota.Hay_Moviles_Activos()) return;
  TPuntoCoord posicion;
  visor.Flota.Retorna_Posicion_Actual(posicion);
  // Without a valid position no waypoint is made, and the command ends without a notice.
  if (!posicion.Valida()) return;
  TBalizas* set = visor.Retorna_Balizas_Actual();
  TBaliza* baliza = set->Crea_Baliza(nullptr, posicion);
  if (baliza == nullptr) return;
  // An empty name leaves the waypoint with whatever Crea_Baliza gave it.
  if (!nombre.IsEmpty()) baliza->nombre = nombre;
  visor.RedrawView(nullptr);
}

// 15 degrees, in radians.
constexpr double kGiro = 0.2617993877991494;

// `angulo` is in radians and is added to the current rotation without wrapping: six turns of 15
// degrees add 90, and 24 add a full turn rather than returning to 0. Writing the field starts
// nothing by itself; the zoom by 1.0 keeps the scale and lets the view act on the new angle.
void Gira(TVisor_Tarvolin_Comun& visor, double angulo) {
  visor.Vista()->rotation += angulo;
  visor.Vista()->ZoomBy(1.0, nullptr);
}

// The setting changes before the redraw, so the view is painted with the new value.
void Conmuta_Y_Redibuja(TVisor_Tarvolin_Comun& visor, TboolConfig& ajuste) {
  Conmuta(ajuste);
  visor.RedrawView(nullptr);
  visor.Actualiza_Interfaz();
}

// The map that best fits the view's extent becomes the shown one.
void Mapa_De_La_Vista(TVisor_Tarvolin_Comun& visor) {
  const RectI r = visor.Vista()->GetRect();
  TPuntoCoord p1, p2;
  // The order matters: the two conversions fill p1 (top left) and p2 (bottom right), and the map
  // change runs only when both have succeeded. A failure in any of the three steps ends in the
  // same notice.
  if (!visor.Vista()->ScreenToWorld(PointI(r.left, r.top), p1) ||
      !visor.Vista()->ScreenToWorld(PointI(r.right, r.bottom), p2) || !visor.Cambia_Mapa_Zona(p1, p2, 1))
    visor.Avisa_No_Se_Puede("No other map of the map index covers this view.");
}

// The map under the view's centre, chosen by `criterio` (3 more detail, 4 less).
void Mapa_En_Centro(TVisor_Tarvolin_Comun& visor, int criterio) {
  TPuntoCoord posicion;
  // The map change is tried only when the centre has a position; otherwise the notice is given
  // straight away.
  if (!visor.Posicion_Centro(posicion) || !visor.Cambia_Mapa_Posicion(posicion, 2, false, nullptr, criterio))
    visor.Avisa_No_Se_Puede("No other map of the map index covers the centre of the view.");
}

}  // namespace

// ---- The operations of the catalogue's rows ----

void TComandosComunes::ZoomEntra(M v, L) { v.Zoom_Entra(v.Vista()->GetRect().Centre(), true, 0.8); }
// Zooming in and out pass the same 0.8: the direction comes from the method called, not from the
// factor.
void TComandosComunes::ZoomSale(M v, L) { v.Zoom_Sale(v.Vista()->GetRect().Centre(), true, 0.8); }
void TComandosComunes::MuestraTodo(M v, L) {
  v.Muestra_Todo(3);
  v.Actualiza_Interfaz();
}
void TComandosComunes::ConmutaVerHintsMapa(M v, L) {
  Conmuta(Config().Ver_Hints_Mapa);
  v.Actualiza_Interfaz();
}
void TComandosComunes::Zoom200(M v, L) { v.Ajusta_Zoom_Mapa(2.0); }
void TComandosComunes::Zoom100(M v, L) { v.Ajusta_Zoom_Mapa(1.0); }
void TComandosComunes::Zoom50(M v, L) { v.Ajusta_Zoom_Mapa(0.5); }
void TComandosComunes::Zoom25(M v, L) { v.Ajusta_Zoom_Mapa(0.25); }
void TComandosComunes::Zoom75(M v, L) { v.Ajusta_Zoom_Mapa(0.75); }
void TComandosComunes::ConmutaVisionNocturna(M v, L) {
  Conmuta(Config().Vision_Nocturna);
  v.RedrawView(nullptr);
}
void TComandosComunes::GiraIzquierda(M v, L) { Gira(v, kGiro); }
void TComandosComunes::GiraDerecha(M v, L) { Gira(v, -kGiro); }
void TComandosComunes::ConmutaGrabacion(M v, L) { v.Conmuta_Grabacion(); }
void TComandosComunes::NuevoTramoMovil(M v, L) {
  v.Flota.Nuevo_Tramo();
  v.RedrawView(nullptr);
}
void TComandosComunes::CierraTramoMovil(M v, L) {
  v.Flota.Cierra_Tramo();
  v.RedrawView(nullptr);
}
void TComandosComunes::ColorTramoMovil(M v, L) {
  v.Flota.Color_Tramo();
  v.RedrawView(nullptr);
}
void TComandosComunes::GrosorTramoMovil(M v, L) {
  v.Flota.Grosor_Tramo();
  v.RedrawView(nullptr);
}
void TComandosComunes::BalizaEnPosicion(M v, L) { v.Baliza_En_Posicion(); }
void TComandosComunes::ConmutaCambioMapaMovingMap(M v, L) {
  // This setting is shared with ConmutaCambioMapaZona, which uses the value 2, so the two choices
  // exclude each other. From 0 or 2 this command gives 1, and from 1 it gives 0.
  Config().CambioMapa_MovingMap.Set(Config().CambioMapa_MovingMap == 1 ? 0 : 1);
  v.Actualiza_Interfaz();
}
void TComandosComunes::ConmutaMostrarVectoresVelAccel(M v, L) {
  Conmuta_Y_Redibuja(v, Config().Mostrar_Vectores_Vel_Accel);
}
void TComandosComunes::BalizaConNombre(M v, L l) { Baliza_Con_Nombre(v, l.texto); }
// One integer holds the centring mode: 3 here, 2 in CentroAdelantado, 1 in CentroPosicion and 0 in
// VistaLibre, so choosing one replaces another. Modes 3 and 2 fall back to 0 when chosen again,
// while CentroPosicion sets 1 outright and repeating it changes nothing.
void TComandosComunes::CentroFijo(M v, L) {
  Alterna(Config().CenterMode_MovingMap, 3);
  v.Actualiza_Interfaz();
}
void TComandosComunes::CentroAdelantado(M v, L) {
  Alterna(Config().CenterMode_MovingMap, 2);
  v.Actualiza_Interfaz();
}
void TComandosComunes::CentroPosicion(M v, L) {
  Config().CenterMode_MovingMap.Set(1);
  v.Actualiza_Interfaz();
}
void TComandosComunes::VistaLibre(M v, L) {
  Config().CenterMode_MovingMap.Set(0);
  v.Actualiza_Interfaz();
}
void TComandosComunes::ConmutaMostrarRadioGiro(M v, L) { Conmuta_Y_Redibuja(v, Config().Mostrar_Radio_Giro); }
void TComandosComunes::ConmutaTrackUpMovingMap(M v, L) {
  Conmuta(Config().TrackUp_MovingMap);
  // The next fix's repaint sees the view off north and turns it back.
  if (!Config().TrackUp_MovingMap) {
    // In radians, about 0.57 degrees: enough to differ from north, too little to notice. Switching
    // track-up on leaves the rotation as it is.
    v.Vista()->rotation = 0.01;
    v.Vista()->ZoomBy(1.0, nullptr);
  }
}
void TComandosComunes::ConmutaUsarLineaProa(M v, L) { Conmuta_Y_Redibuja(v, Config().Usar_Linea_Proa); }
// Steps the mobile's route waypoint by -1, as BalizaRutaSiguiente does by +1. Without a current
// mobile both do nothing and give no notice.
void TComandosComunes::BalizaRutaAnterior(M v, L) {
  if (auto movil = v.Flota.Retorna_Movil_Actual()) movil->Avanza_Baliza_Ruta(-1);
}
void TComandosComunes::BalizaRutaSiguiente(M v, L) {
  if (auto movil = v.Flota.Retorna_Movil_Actual()) movil->Avanza_Baliza_Ruta(1);
}
void TComandosComunes::ConmutaElasticLine(M v, L) {
  Conmuta(Config().Elastic_Line);
  v.Actualiza_Interfaz();
}
void TComandosComunes::ConmutaCambioMapaZona(M v, L) {
  Alterna(Config().CambioMapa_MovingMap, 2);
  v.Actualiza_Interfaz();
}
void TComandosComunes::CancelaNavegacion(M v, L) {
  v.Flota.Cancela_Navegacion();
  v.RedrawView(nullptr);
}
void TComandosComunes::CargaRelieveMovil(M v, L) { v.Carga_Relieve_Movil(); }
void TComandosComunes::ReiniciaOdometroParcial(M v, L) {
  // Odometro_Parcial also gives 0 when there is no current mobile, so that case too ends in the
  // notice and not in a reset.
  if (Odometro_Parcial(v.Flota) != 0.0) v.Flota.Reinicia_Odometro_Parcial();
  else v.Avisa_No_Se_Puede("The trip odometer is at zero already: nothing has been travelled since it was reset.");
}
void TComandosComunes::ReiniciaOdometroTotal(M v, L) { v.Flota.Reinicia_Odometro_Total(); }
void TComandosComunes::ReiniciaAlturaMaxima(M v, L) { v.Flota.Reinicia_Altura_Maxima(); }
void TComandosComunes::ReiniciaVelocidadMaxima(M v, L) { v.Flota.Reinicia_Velocidad_Maxima(); }
void TComandosComunes::ConmutaGPRSSendingEnabled(M v, L) {
  // The server is looked for only when sending is about to be switched on; when it is already on,
  // the && stops at its first term, so sending can be switched off with no server named. The
  // `true` lets the receiver's host count as well as the web host. Motivo_Sin_Servidor applies the
  // same condition.
  if (!Config().GPRS_Sending_Enabled.Value() && !Servidor_Seguimiento_Nombrado(v, true)) return;
  Conmuta(Config().GPRS_Sending_Enabled);
}
void TComandosComunes::IrACasa(M v, L) { if (auto movil = v.Flota.Retorna_Movil_Actual()) movil->Ir_a_Casa(); }
void TComandosComunes::TrackAVectorial(M v, L) { v.Track_A_Vectorial(); }
void TComandosComunes::TrackAVectorialPuntos(M v, L) { v.Track_A_Vectorial(); }
void TComandosComunes::PuntoKilometrico(M v, L l) { v.Punto_Kilometrico(l.texto); }
void TComandosComunes::ConmutaPerspectiva(M v, L) { v.Conmuta_Perspectiva(); }
void TComandosComunes::ConmutaAutozoomMovingMap(M, L) {
  // An integer used as a switch: 0 becomes 1, and any other value becomes 0.
  // ConmutaOffRoadOnRoadMode works in the same way.
  Config().Autozoom_MovingMap.Set(Config().Autozoom_MovingMap == 0 ? 1 : 0);
}
void TComandosComunes::ConmutaOffRoadOnRoadMode(M v, L) {
  Config().OffRoadOnRoadMode.Set(Config().OffRoadOnRoadMode == 0 ? 1 : 0);
  v.Actualiza_Interfaz();
}
void TComandosComunes::CierraMapas(M v, L) { v.Cierra_Mapas(); }
void TComandosComunes::MapaDeLaVista(M v, L) { Mapa_De_La_Vista(v); }
void TComandosComunes::ConmutaPintarRecuadrosMapas(M v, L) {
  Conmuta(Config().Pintar_RecuadrosMapas);
  v.RedrawView(nullptr);
}
void TComandosComunes::MapaMasDetalle(M v, L) { Mapa_En_Centro(v, 3); }
void TComandosComunes::MapaMenosDetalle(M v, L) { Mapa_En_Centro(v, 4); }
void TComandosComunes::PrimerMapaAlFondo(M v, L) {
  // Positions count from 0, so with Num_Orden() at 4 the first map moves to position 3. With no
  // map open the move is skipped, but the action below is still applied.
  if (TChartBase* primero = v.Coleccion_Mapas.Primer_Mapa())
    v.Coleccion_Mapas.Mueve_Hijo(primero, v.Coleccion_Mapas.Num_Orden() - 1);
  v.ApplyAction(0, nullptr);
}
void TComandosComunes::ConmutaSuperposicion(M v, L) { v.Conmuta_Superposicion(); }
void TComandosComunes::GuardaBalizasComo(M v, L) {
  // The helper is a temporary that lives until the end of this statement, so it carries no state
  // from one command to the next. CierraTracks and CierraRutas use it in the same way.
  TAccionesElemento(v, v.Vista_Abridor(), v.Abridor()).Guarda_Balizas_Como(nullptr);
}
void TComandosComunes::AplicaAlturaDEM(M v, L) { v.Aplica_Altura_DEM(*v.Retorna_Balizas_Actual()); }
void TComandosComunes::NuevoFicheroBalizas(M v, L) {
  auto* set = new TBalizas(&v.Coleccion_Balizas);
  // First in the collection: the current file is the first visible one.
  v.Coleccion_Balizas.Anyade_Balizas(set, 0);
  // Marked although it is still empty, so a new file counts as one with changes.
  set->Marca_Modificado();
  v.ApplyAction(0, nullptr);
}
void TComandosComunes::GuardaTodo(M v, L) { v.Guarda_Todo(true); }
// Close the elevation models, each offered for saving first.
void TComandosComunes::CierraRelieves(M v, L) {
  // Must come before the models are removed, since there would be nothing left to save afterwards.
  // A false answer leaves them all open.
  if (!v.Pregunta_Guardar_Relieves()) return;
  v.Borra_Relieves();
  v.ApplyAction(0, nullptr);
}
void TComandosComunes::CierraTracks(M v, L) {
  TAccionesElemento(v, v.Vista_Abridor(), v.Abridor()).Cierra_Tracks();
  v.ApplyAction(0, nullptr);
}
void TComandosComunes::CierraRutas(M v, L) {
  TAccionesElemento(v, v.Vista_Abridor(), v.Abridor()).Cierra_Rutas();
  v.ApplyAction(0, nullptr);
}
void TComandosComunes::ConmutaPintarGridTodoDEM(M v, L) {
  Conmuta(Config().Pintar_Grid_Todo__DEM);
  v.RedrawView(nullptr);
}
// The transfer is handed over as a function because the pause has to enclose the whole call:
// source 0 is stopped before it begins and resumed after it returns. The transfers below follow
// the same pattern.
void TComandosComunes::EnviaBalizas(M v, L) { Con_GPS_Pausado(v, [&v] { v.Envia_Balizas(); }); }
void TComandosComunes::EnviaRutas(M v, L) { Con_GPS_Pausado(v, [&v] { v.Envia_Rutas(); }); }
void TComandosComunes::IdentificaGPS(M v, L) { Con_GPS_Pausado(v, [&v] { v.Identifica_GPS(); }); }
void TComandosComunes::PruebaTiempoReal(M v, L) { Con_GPS_Pausado(v, [&v] { Orden_Prueba_Tiempo_Real(v.Ventana); }); }
void TComandosComunes::EnviaTracks(M v, L) { Con_GPS_Pausado(v, [&v] { v.Envia_Tracks(); }); }
