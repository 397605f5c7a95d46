// The command ids both viewers share: zoom, display toggles, the moving-map
// settings, the live track's segments, maps, waypoint files and the device
// transfers, as rows of the command table (the handheld viewer merges them
// with its own).
#include <functional>

#include "app/acciones_elemento.h"
#include "app/comandos_comunes.h"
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
      {101, [](V v, L) { v.Zoom_Entra(v.Vista()->GetRect().Centre(), true, 0.8); }},
      {102, [](V v, L) { v.Zoom_Sale(v.Vista()->GetRect().Centre(), true, 0.8); }},
      {106, [](V v, L) {
         v.Muestra_Todo(3);
         v.Actualiza_Interfaz();
       }},
      {107, [](V v, L) {
         Conmuta(Config().Ver_Hints_Mapa);
         v.Actualiza_Interfaz();
       }},
      {119, [](V v, L) { v.Ajusta_Zoom_Mapa(2.0); }},
      {120, [](V v, L) { v.Ajusta_Zoom_Mapa(1.0); }},
      {121, [](V v, L) { v.Ajusta_Zoom_Mapa(0.5); }},
      {122, [](V v, L) { v.Ajusta_Zoom_Mapa(0.25); }},
      {124, [](V v, L) { v.Ajusta_Zoom_Mapa(0.75); }},
      {129, [](V v, L) {
         Conmuta(Config().Vision_Nocturna);
         v.RedrawView(nullptr);
       }},
      {145, [](V v, L) { Gira(v, kGiro); }},
      {146, [](V v, L) { Gira(v, -kGiro); }},
      {202, [](V v, L) { v.Conmuta_Grabacion(); }},
      {203, [](V v, L) {
         v.Flota.Nuevo_Tramo();
         v.RedrawView(nullptr);
       }},
      {204, [](V v, L) {
         v.Flota.Cierra_Tramo();
         v.RedrawView(nullptr);
       }},
      {209, [](V v, L) {
         v.Flota.Color_Tramo();
         v.RedrawView(nullptr);
       }},
      {210, [](V v, L) {
         v.Flota.Grosor_Tramo();
         v.RedrawView(nullptr);
       }},
      {205, [](V v, L) { v.Baliza_En_Posicion(); }},
      {206, [](V v, L) {
         Config().CambioMapa_MovingMap.Set(Config().CambioMapa_MovingMap == 1 ? 0 : 1);
         v.Actualiza_Interfaz();
       }},
      {213, [](V v, L) { Conmuta_Y_Redibuja(v, Config().Mostrar_Vectores_Vel_Accel); }},
      {215, [](V v, L l) { Baliza_Con_Nombre(v, l.texto); }},
      {216, [](V v, L) {
         Alterna(Config().CenterMode_MovingMap, 3);
         v.Actualiza_Interfaz();
       }},
      {217, [](V v, L) {
         Alterna(Config().CenterMode_MovingMap, 2);
         v.Actualiza_Interfaz();
       }},
      {218, [](V v, L) {
         Config().CenterMode_MovingMap.Set(1);
         v.Actualiza_Interfaz();
       }},
      {219, [](V v, L) {
         Config().CenterMode_MovingMap.Set(0);
         v.Actualiza_Interfaz();
       }},
      {220, [](V v, L) { Conmuta_Y_Redibuja(v, Config().Mostrar_Radio_Giro); }},
      {221, [](V v, L) {
         Conmuta(Config().TrackUp_MovingMap);
         // The next fix's repaint sees the view off north and turns it back.
         if (!Config().TrackUp_MovingMap) {
           v.Vista()->rotation = 0.01;
           v.Vista()->ZoomBy(1.0, nullptr);
         }
       }},
      {222, [](V v, L) { Conmuta_Y_Redibuja(v, Config().Usar_Linea_Proa); }},
      {224, [](V v, L) {
         if (auto movil = v.Flota.Retorna_Movil_Actual()) movil->Avanza_Baliza_Ruta(-1);
       }},
      {225, [](V v, L) {
         if (auto movil = v.Flota.Retorna_Movil_Actual()) movil->Avanza_Baliza_Ruta(1);
       }},
      {226, [](V v, L) {
         Conmuta(Config().Elastic_Line);
         v.Actualiza_Interfaz();
       }},
      {231, [](V v, L) {
         Alterna(Config().CambioMapa_MovingMap, 2);
         v.Actualiza_Interfaz();
       }},
      {235, [](V v, L) {
         v.Flota.Cancela_Navegacion();
         v.RedrawView(nullptr);
       }},
      {236, [](V v, L) { v.Carga_Relieve_Movil(); }},
      {238, [](V v, L) {
         if (Odometro_Parcial(v.Flota) != 0.0) v.Flota.Reinicia_Odometro_Parcial();
         else v.Avisa_No_Se_Puede("The trip odometer is at zero already: nothing has been travelled since it was reset.");
       }},
      {239, [](V v, L) { v.Flota.Reinicia_Odometro_Total(); }},
      {245, [](V v, L) { v.Flota.Reinicia_Altura_Maxima(); }},
      {246, [](V v, L) { v.Flota.Reinicia_Velocidad_Maxima(); }},
      {260, [](V, L) { Conmuta(Config().GPRS_Sending_Enabled); }},
      {263, [](V v, L) {
         if (auto movil = v.Flota.Retorna_Movil_Actual()) movil->Ir_a_Casa();
       }},
      {265, [](V v, L) { v.Track_A_Vectorial(); }},
      {267, [](V v, L) { v.Track_A_Vectorial(); }},
      {266, [](V v, L l) { v.Punto_Kilometrico(l.texto); }},
      {269, [](V v, L) { v.Conmuta_Perspectiva(); }},
      {270, [](V, L) { Config().Autozoom_MovingMap.Set(Config().Autozoom_MovingMap == 0 ? 1 : 0); }},
      {276, [](V v, L) {
         Config().OffRoadOnRoadMode.Set(Config().OffRoadOnRoadMode == 0 ? 1 : 0);
         v.Actualiza_Interfaz();
       }},
      {302, [](V v, L) { v.Cierra_Mapas(); }},
      {323, [](V v, L) { Mapa_De_La_Vista(v); }},
      {329, [](V v, L) {
         Conmuta(Config().Pintar_RecuadrosMapas);
         v.RedrawView(nullptr);
       }},
      {330, [](V v, L) { Mapa_En_Centro(v, 3); }},
      {331, [](V v, L) { Mapa_En_Centro(v, 4); }},
      {333, [](V v, L) {
         if (TChartBase* primero = v.Coleccion_Mapas.Primer_Mapa())
           v.Coleccion_Mapas.Mueve_Hijo(primero, v.Coleccion_Mapas.Num_Orden() - 1);
         v.ApplyAction(0, nullptr);
       }},
      {335, [](V v, L) { v.Conmuta_Superposicion(); }},
      {407, [](V v, L) { TAccionesElemento(v, v.Vista_Abridor(), v.Abridor()).Guarda_Balizas_Como(nullptr); }},
      {412, [](V v, L) { v.Aplica_Altura_DEM(*v.Retorna_Balizas_Actual()); }},
      {413, [](V v, L) {
         auto* set = new TBalizas(&v.Coleccion_Balizas);
         // First in the collection: the current file is the first visible one.
         v.Coleccion_Balizas.Anyade_Balizas(set, 0);
         set->Marca_Modificado();
         v.ApplyAction(0, nullptr);
       }},
      {502, [](V v, L) { v.Guarda_Todo(true); }},
      // Close the elevation models, each offered for saving first.
      {605, [](V v, L) {
         if (!v.Pregunta_Guardar_Relieves()) return;
         v.Borra_Relieves();
         v.ApplyAction(0, nullptr);
       }},
      {709, [](V v, L) {
         TAccionesElemento(v, v.Vista_Abridor(), v.Abridor()).Cierra_Tracks();
         v.ApplyAction(0, nullptr);
       }},
      {806, [](V v, L) {
         TAccionesElemento(v, v.Vista_Abridor(), v.Abridor()).Cierra_Rutas();
         v.ApplyAction(0, nullptr);
       }},
      {652, [](V v, L) {
         Conmuta(Config().Pintar_Grid_Todo__DEM);
         v.RedrawView(nullptr);
       }},
      {1005, [](V v, L) { Con_GPS_Pausado(v, [&v] { v.Envia_Balizas(); }); }},
      {1006, [](V v, L) { Con_GPS_Pausado(v, [&v] { v.Envia_Rutas(); }); }},
      {1010, [](V v, L) { Con_GPS_Pausado(v, [&v] { v.Identifica_GPS(); }); }},
      {1012, [](V v, L) { Con_GPS_Pausado(v, [&v] { Orden_Prueba_Tiempo_Real(v.Ventana); }); }},
      {1014, [](V v, L) { Con_GPS_Pausado(v, [&v] { v.Envia_Tracks(); }); }},
  };
  return filas;
}

bool TVisor_Tarvolin_Comun::Ejecuta_Comando(int id, int parametro, const DString& texto) {
  return Ejecuta_Fila(Comandos(), *this, id, TLlamadaComando{nullptr, parametro, texto});
}
