// The command ids both viewers share: zoom, display toggles, the moving-map
// settings, the live track's segments, maps, waypoint files and the device
// transfers, as rows of the command table (the handheld viewer merges them
// with its own).
#include <functional>

#include "app/acciones_elemento.h"
#include "app/comandos_comunes.h"
#include "app/command_ids.h"
#include "app/visor_base.h"
#include "devices/ordenes_gps.h"
#include "elements/balizas.h"
#include "geodesy/puntos.h"
#include "graphics/map_view.h"
#include "live/movil_moving_map.h"
#include "services/config.h"
#include "services/idioma.h"

TGPSPausado::TGPSPausado(TVisor_Tarvolin_Comun& visor) : visor_(visor), pausado_(visor.Pausa_GPS()) {}

TGPSPausado::~TGPSPausado() {
  if (pausado_) visor_.Reanuda_MovingMap();
}

namespace {

void Conmuta(TboolConfig& ajuste) { ajuste.Set(!ajuste); }

// The current mobile's trip odometer; 0 without a mobile.
double Odometro_Parcial(const TControlFlota& flota) {
  const TControlFlota::Movil m = flota.Consulta_Movil_Actual();
  if (!m) return 0.0;
  std::lock_guard<std::recursive_mutex> l(m->cerrojo_movil);
  return m->odometro_parcial;
}
// The setting takes `valor`, or 0 when it already had it.
void Alterna(TintConfig& ajuste, int valor) { ajuste.Set(ajuste == valor ? 0 : valor); }

// A device transfer with source 0 stopped meanwhile.
void Con_GPS_Pausado(TVisor_Tarvolin_Comun& visor, const std::function<void()>& operacion) {
  TGPSPausado pausa(visor);
  operacion();
}

// A waypoint of the given name at the fleet's position, while a mobile is active.
void Baliza_Con_Nombre(TVisor_Tarvolin_Comun& visor, const DString& nombre) {
  if (!visor.Flota.Hay_Moviles_Activos()) return;
  TPuntoCoord posicion;
  visor.Flota.Retorna_Posicion_Actual(posicion);
  if (!posicion.Valida()) return;
  TBalizas* set = visor.Retorna_Balizas_Actual();
  TBaliza* baliza = set->Crea_Baliza(nullptr, posicion);
  if (baliza == nullptr) return;
  if (!nombre.IsEmpty()) baliza->nombre = nombre;
  visor.RedrawView(nullptr);
}

// 15 degrees, in radians.
constexpr double kGiro = 0.2617993877991494;

void Gira(TVisor_Tarvolin_Comun& visor, double angulo) {
  visor.Vista()->rotation += angulo;
  visor.Vista()->ZoomBy(1.0, nullptr);
}

void Conmuta_Y_Redibuja(TVisor_Tarvolin_Comun& visor, TboolConfig& ajuste) {
  Conmuta(ajuste);
  visor.RedrawView(nullptr);
  visor.Actualiza_Interfaz();
}

// The map that best fits the view's extent becomes the shown one.
void Mapa_De_La_Vista(TVisor_Tarvolin_Comun& visor) {
  const RectI r = visor.Vista()->GetRect();
  TPuntoCoord p1, p2;
  if (!visor.Vista()->ScreenToWorld(PointI(r.left, r.top), p1) ||
      !visor.Vista()->ScreenToWorld(PointI(r.right, r.bottom), p2) || !visor.Cambia_Mapa_Zona(p1, p2, 1))
    visor.Avisa_No_Se_Puede("No other map of the map index covers this view.");
}

// The map under the view's centre, chosen by `criterio` (3 more detail, 4 less).
void Mapa_En_Centro(TVisor_Tarvolin_Comun& visor, int criterio) {
  TPuntoCoord posicion;
  if (!visor.Posicion_Centro(posicion) || !visor.Cambia_Mapa_Posicion(posicion, 2, false, nullptr, criterio))
    visor.Avisa_No_Se_Puede("No other map of the map index covers the centre of the view.");
}

}  // namespace

std::span<const TFilaComando<TVisor_Tarvolin_Comun>> TVisor_Tarvolin_Comun::Comandos() {
  using V = TVisor_Tarvolin_Comun&;
  using L = const TLlamadaComando&;
  static const TFilaComando<TVisor_Tarvolin_Comun> filas[] = {
      {kCmdZoomEntra, [](V v, L) { v.Zoom_Entra(v.Vista()->GetRect().Centre(), true, 0.8); }},
      {kCmdZoomSale, [](V v, L) { v.Zoom_Sale(v.Vista()->GetRect().Centre(), true, 0.8); }},
      {kCmdMuestraTodo, [](V v, L) {
         v.Muestra_Todo(3);
         v.Actualiza_Interfaz();
       }},
      {kCmdConmutaVerHintsMapa, [](V v, L) {
         Conmuta(Config().Ver_Hints_Mapa);
         v.Actualiza_Interfaz();
       }},
      {kCmdZoom200, [](V v, L) { v.Ajusta_Zoom_Mapa(2.0); }},
      {kCmdZoom100, [](V v, L) { v.Ajusta_Zoom_Mapa(1.0); }},
      {kCmdZoom50, [](V v, L) { v.Ajusta_Zoom_Mapa(0.5); }},
      {kCmdZoom25, [](V v, L) { v.Ajusta_Zoom_Mapa(0.25); }},
      {kCmdZoom75, [](V v, L) { v.Ajusta_Zoom_Mapa(0.75); }},
      {kCmdConmutaVisionNocturna, [](V v, L) {
         Conmuta(Config().Vision_Nocturna);
         v.RedrawView(nullptr);
       }},
      {kCmdGiraIzquierda, [](V v, L) { Gira(v, kGiro); }},
      {kCmdGiraDerecha, [](V v, L) { Gira(v, -kGiro); }},
      {kCmdConmutaGrabacion, [](V v, L) { v.Conmuta_Grabacion(); }},
      {kCmdNuevoTramoMovil, [](V v, L) {
         v.Flota.Nuevo_Tramo();
         v.RedrawView(nullptr);
       }},
      {kCmdCierraTramoMovil, [](V v, L) {
         v.Flota.Cierra_Tramo();
         v.RedrawView(nullptr);
       }},
      {kCmdColorTramoMovil, [](V v, L) {
         v.Flota.Color_Tramo();
         v.RedrawView(nullptr);
       }},
      {kCmdGrosorTramoMovil, [](V v, L) {
         v.Flota.Grosor_Tramo();
         v.RedrawView(nullptr);
       }},
      {kCmdBalizaEnPosicion, [](V v, L) { v.Baliza_En_Posicion(); }},
      {kCmdConmutaCambioMapaMovingMap, [](V v, L) {
         Config().CambioMapa_MovingMap.Set(Config().CambioMapa_MovingMap == 1 ? 0 : 1);
         v.Actualiza_Interfaz();
       }},
      {kCmdConmutaMostrarVectoresVelAccel, [](V v, L) { Conmuta_Y_Redibuja(v, Config().Mostrar_Vectores_Vel_Accel); }},
      {kCmdBalizaConNombre, [](V v, L l) { Baliza_Con_Nombre(v, l.texto); }},
      {kCmdCentroFijo, [](V v, L) {
         Alterna(Config().CenterMode_MovingMap, 3);
         v.Actualiza_Interfaz();
       }},
      {kCmdCentroAdelantado, [](V v, L) {
         Alterna(Config().CenterMode_MovingMap, 2);
         v.Actualiza_Interfaz();
       }},
      {kCmdCentroPosicion, [](V v, L) {
         Config().CenterMode_MovingMap.Set(1);
         v.Actualiza_Interfaz();
       }},
      {kCmdVistaLibre, [](V v, L) {
         Config().CenterMode_MovingMap.Set(0);
         v.Actualiza_Interfaz();
       }},
      {kCmdConmutaMostrarRadioGiro, [](V v, L) { Conmuta_Y_Redibuja(v, Config().Mostrar_Radio_Giro); }},
      {kCmdConmutaTrackUpMovingMap, [](V v, L) {
         Conmuta(Config().TrackUp_MovingMap);
         // The next fix's repaint sees the view off north and turns it back.
         if (!Config().TrackUp_MovingMap) {
           v.Vista()->rotation = 0.01;
           v.Vista()->ZoomBy(1.0, nullptr);
         }
       }},
      {kCmdConmutaUsarLineaProa, [](V v, L) { Conmuta_Y_Redibuja(v, Config().Usar_Linea_Proa); }},
      {kCmdBalizaRutaAnterior, [](V v, L) {
         if (auto movil = v.Flota.Retorna_Movil_Actual()) movil->Avanza_Baliza_Ruta(-1);
       }},
      {kCmdBalizaRutaSiguiente, [](V v, L) {
         if (auto movil = v.Flota.Retorna_Movil_Actual()) movil->Avanza_Baliza_Ruta(1);
       }},
      {kCmdConmutaElasticLine, [](V v, L) {
         Conmuta(Config().Elastic_Line);
         v.Actualiza_Interfaz();
       }},
      {kCmdConmutaCambioMapaZona, [](V v, L) {
         Alterna(Config().CambioMapa_MovingMap, 2);
         v.Actualiza_Interfaz();
       }},
      {kCmdCancelaNavegacion, [](V v, L) {
         v.Flota.Cancela_Navegacion();
         v.RedrawView(nullptr);
       }},
      {kCmdCargaRelieveMovil, [](V v, L) { v.Carga_Relieve_Movil(); }},
      {kCmdReiniciaOdometroParcial, [](V v, L) {
         if (Odometro_Parcial(v.Flota) != 0.0) v.Flota.Reinicia_Odometro_Parcial();
         else v.Avisa_No_Se_Puede("The trip odometer is at zero already: nothing has been travelled since it was reset.");
       }},
      {kCmdReiniciaOdometroTotal, [](V v, L) { v.Flota.Reinicia_Odometro_Total(); }},
      {kCmdReiniciaAlturaMaxima, [](V v, L) { v.Flota.Reinicia_Altura_Maxima(); }},
      {kCmdReiniciaVelocidadMaxima, [](V v, L) { v.Flota.Reinicia_Velocidad_Maxima(); }},
      {kCmdConmutaGPRSSendingEnabled, [](V, L) { Conmuta(Config().GPRS_Sending_Enabled); }},
      {kCmdIrACasa, [](V v, L) {
         if (auto movil = v.Flota.Retorna_Movil_Actual()) movil->Ir_a_Casa();
       }},
      {kCmdTrackAVectorial, [](V v, L) { v.Track_A_Vectorial(); }},
      {kCmdTrackAVectorialPuntos, [](V v, L) { v.Track_A_Vectorial(); }},
      {kCmdPuntoKilometrico, [](V v, L l) { v.Punto_Kilometrico(l.texto); }},
      {kCmdConmutaPerspectiva, [](V v, L) { v.Conmuta_Perspectiva(); }},
      {kCmdConmutaAutozoomMovingMap, [](V, L) {
         Config().Autozoom_MovingMap.Set(Config().Autozoom_MovingMap == 0 ? 1 : 0);
       }},
      {kCmdConmutaOffRoadOnRoadMode, [](V v, L) {
         Config().OffRoadOnRoadMode.Set(Config().OffRoadOnRoadMode == 0 ? 1 : 0);
         v.Actualiza_Interfaz();
       }},
      {kCmdCierraMapas, [](V v, L) { v.Cierra_Mapas(); }},
      {kCmdMapaDeLaVista, [](V v, L) { Mapa_De_La_Vista(v); }},
      {kCmdConmutaPintarRecuadrosMapas, [](V v, L) {
         Conmuta(Config().Pintar_RecuadrosMapas);
         v.RedrawView(nullptr);
       }},
      {kCmdMapaMasDetalle, [](V v, L) { Mapa_En_Centro(v, 3); }},
      {kCmdMapaMenosDetalle, [](V v, L) { Mapa_En_Centro(v, 4); }},
      {kCmdPrimerMapaAlFondo, [](V v, L) {
         if (TChartBase* primero = v.Coleccion_Mapas.Primer_Mapa())
           v.Coleccion_Mapas.Mueve_Hijo(primero, v.Coleccion_Mapas.Num_Orden() - 1);
         v.ApplyAction(0, nullptr);
       }},
      {kCmdConmutaSuperposicion, [](V v, L) { v.Conmuta_Superposicion(); }},
      {kCmdGuardaBalizasComo, [](V v, L) {
         TAccionesElemento(v, v.Vista_Abridor(), v.Abridor()).Guarda_Balizas_Como(nullptr);
       }},
      {kCmdAplicaAlturaDEM, [](V v, L) { v.Aplica_Altura_DEM(*v.Retorna_Balizas_Actual()); }},
      {kCmdNuevoFicheroBalizas, [](V v, L) {
         auto* set = new TBalizas(&v.Coleccion_Balizas);
         // First in the collection: the current file is the first visible one.
         v.Coleccion_Balizas.Anyade_Balizas(set, 0);
         set->Marca_Modificado();
         v.ApplyAction(0, nullptr);
       }},
      {kCmdGuardaTodo, [](V v, L) { v.Guarda_Todo(true); }},
      // Close the elevation models, each offered for saving first.
      {kCmdCierraRelieves, [](V v, L) {
         if (!v.Pregunta_Guardar_Relieves()) return;
         v.Borra_Relieves();
         v.ApplyAction(0, nullptr);
       }},
      {kCmdCierraTracks, [](V v, L) {
         TAccionesElemento(v, v.Vista_Abridor(), v.Abridor()).Cierra_Tracks();
         v.ApplyAction(0, nullptr);
       }},
      {kCmdCierraRutas, [](V v, L) {
         TAccionesElemento(v, v.Vista_Abridor(), v.Abridor()).Cierra_Rutas();
         v.ApplyAction(0, nullptr);
       }},
      {kCmdConmutaPintarGridTodoDEM, [](V v, L) {
         Conmuta(Config().Pintar_Grid_Todo__DEM);
         v.RedrawView(nullptr);
       }},
      {kCmdEnviaBalizas, [](V v, L) { Con_GPS_Pausado(v, [&v] { v.Envia_Balizas(); }); }},
      {kCmdEnviaRutas, [](V v, L) { Con_GPS_Pausado(v, [&v] { v.Envia_Rutas(); }); }},
      {kCmdIdentificaGPS, [](V v, L) { Con_GPS_Pausado(v, [&v] { v.Identifica_GPS(); }); }},
      {kCmdPruebaTiempoReal, [](V v, L) { Con_GPS_Pausado(v, [&v] { Orden_Prueba_Tiempo_Real(v.Ventana); }); }},
      {kCmdEnviaTracks, [](V v, L) { Con_GPS_Pausado(v, [&v] { v.Envia_Tracks(); }); }},
  };
  return filas;
}

bool TVisor_Tarvolin_Comun::Ejecuta_Comando(int id, int parametro, const DString& texto) {
  return Ejecuta_Fila(Comandos(), *this, id, TLlamadaComando{nullptr, parametro, texto});
}
