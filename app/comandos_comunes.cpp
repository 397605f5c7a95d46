// The command ids both viewers share: zoom, display toggles, the moving-map
// settings, the live track's segments, maps, waypoint files and the device
// transfers. The derived viewer's handler takes the ids that need its windows
// first and passes the rest here.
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

}  // namespace

// One id per case: the cases read as the table of what each id does.
bool TVisor_Tarvolin_Comun::Ejecuta_Comando(int id, int parametro, const DString& texto) {
  TConfig& c = Config();
  IDC_Tarvolin& v = *Vista();
  const PointI centro = v.GetRect().Centre();
  switch (id) {
    case 101: Zoom_Entra(centro, true, 0.8); break;
    case 102: Zoom_Sale(centro, true, 0.8); break;
    case 106: Muestra_Todo(3); break;
    case 107: Conmuta(c.Ver_Hints_Mapa); Actualiza_Interfaz(); break;
    case 119: Ajusta_Zoom_Mapa(2.0); break;
    case 120: Ajusta_Zoom_Mapa(1.0); break;
    case 121: Ajusta_Zoom_Mapa(0.5); break;
    case 122: Ajusta_Zoom_Mapa(0.25); break;
    case 124: Ajusta_Zoom_Mapa(0.75); break;
    case 127: case 271: case 277: case 2501: case 2502: case 2503: case 2504: case 2505: case 2506: case 2507:
    case 2510: case 2511: break;
    case 129: Conmuta(c.Vision_Nocturna); RedrawView(nullptr); break;
    case 145: case 146:
      v.rotation += id == 145 ? kGiro : -kGiro;
      v.ZoomBy(1.0, nullptr);
      break;
    case 202: Conmuta_Grabacion(); break;
    case 203: Flota.Nuevo_Tramo(); RedrawView(nullptr); break;
    case 204: Flota.Cierra_Tramo(); RedrawView(nullptr); break;
    case 209: Flota.Color_Tramo(); RedrawView(nullptr); break;
    case 210: Flota.Grosor_Tramo(); RedrawView(nullptr); break;
    case 205: Baliza_En_Posicion(); break;
    case 206: c.CambioMapa_MovingMap.Set(c.CambioMapa_MovingMap == 1 ? 0 : 1); Actualiza_Interfaz(); break;
    case 213: Conmuta(c.Mostrar_Vectores_Vel_Accel); RedrawView(nullptr); Actualiza_Interfaz(); break;
    case 215: Baliza_Con_Nombre(*this, texto); break;
    case 216: Alterna(c.CenterMode_MovingMap, 3); Actualiza_Interfaz(); break;
    case 217: Alterna(c.CenterMode_MovingMap, 2); Actualiza_Interfaz(); break;
    case 218: c.CenterMode_MovingMap.Set(1); Actualiza_Interfaz(); break;
    case 219: c.CenterMode_MovingMap.Set(0); Actualiza_Interfaz(); break;
    case 220: Conmuta(c.Mostrar_Radio_Giro); RedrawView(nullptr); Actualiza_Interfaz(); break;
    case 221:
      Conmuta(c.TrackUp_MovingMap);
      // The next fix's repaint sees the view off north and turns it back.
      if (!c.TrackUp_MovingMap) {
        v.rotation = 0.01;
        v.ZoomBy(1.0, nullptr);
      }
      break;
    case 222: Conmuta(c.Usar_Linea_Proa); RedrawView(nullptr); Actualiza_Interfaz(); break;
    case 224: case 225:
      if (auto movil = Flota.Retorna_Movil_Actual()) movil->Avanza_Baliza_Ruta(id == 224 ? -1 : 1);
      break;
    case 226: Conmuta(c.Elastic_Line); Actualiza_Interfaz(); break;
    case 231: Alterna(c.CambioMapa_MovingMap, 2); Actualiza_Interfaz(); break;
    case 235: Flota.Cancela_Navegacion(); RedrawView(nullptr); break;
    case 236: Carga_Relieve_Movil(); break;
    case 238:
      if (Odometro_Parcial(Flota) != 0.0) Flota.Reinicia_Odometro_Parcial();
      else Avisa_No_Se_Puede("The trip odometer is at zero already: nothing has been travelled since it was reset.");
      break;
    case 239: Flota.Reinicia_Odometro_Total(); break;
    case 245: Flota.Reinicia_Altura_Maxima(); break;
    case 246: Flota.Reinicia_Velocidad_Maxima(); break;
    case 260: Conmuta(c.GPRS_Sending_Enabled); break;
    case 263:
      if (auto movil = Flota.Retorna_Movil_Actual()) movil->Ir_a_Casa();
      break;
    case 265: case 267: Track_A_Vectorial(); break;
    case 266: Punto_Kilometrico(texto); break;
    case 269: Conmuta_Perspectiva(); break;
    case 270: c.Autozoom_MovingMap.Set(c.Autozoom_MovingMap == 0 ? 1 : 0); break;
    case 276: c.OffRoadOnRoadMode.Set(c.OffRoadOnRoadMode == 0 ? 1 : 0); Actualiza_Interfaz(); break;
    case 302: Cierra_Mapas(); break;
    case 323: {
      const RectI r = v.GetRect();
      TPuntoCoord p1, p2;
      if (!v.ScreenToWorld(PointI(r.left, r.top), p1) || !v.ScreenToWorld(PointI(r.right, r.bottom), p2) ||
          !Cambia_Mapa_Zona(p1, p2, 1))
        Avisa_No_Se_Puede("No other map of the map index covers this view.");
      break;
    }
    case 329: Conmuta(c.Pintar_RecuadrosMapas); RedrawView(nullptr); break;
    case 330: case 331: {
      TPuntoCoord posicion;
      if (!Posicion_Centro(posicion) || !Cambia_Mapa_Posicion(posicion, 2, false, nullptr, id == 330 ? 3 : 4))
        Avisa_No_Se_Puede("No other map of the map index covers the centre of the view.");
      break;
    }
    case 333:
      if (TChartBase* primero = Coleccion_Mapas.Primer_Mapa())
        Coleccion_Mapas.Mueve_Hijo(primero, Coleccion_Mapas.Num_Orden() - 1);
      ApplyAction(0, nullptr);
      break;
    case 335: Conmuta_Superposicion(); break;
    case 407: TAccionesElemento(*this, Vista_Abridor(), Abridor()).Guarda_Balizas_Como(nullptr); break;
    case 412: Aplica_Altura_DEM(*Retorna_Balizas_Actual()); break;
    case 413: {
      auto* set = new TBalizas(&Coleccion_Balizas);
      // First in the collection: the current file is the first visible one.
      Coleccion_Balizas.Anyade_Balizas(set, 0);
      set->Marca_Modificado();
      ApplyAction(0, nullptr);
      break;
    }
    case 502: Guarda_Todo(parametro != 0); break;
    case 806:
      TAccionesElemento(*this, Vista_Abridor(), Abridor()).Cierra_Rutas();
      ApplyAction(0, nullptr);
      break;
    case 652: Conmuta(c.Pintar_Grid_Todo__DEM); RedrawView(nullptr); break;
    case 1005: Con_GPS_Pausado(*this, [this] { Envia_Balizas(); }); break;
    case 1006: Con_GPS_Pausado(*this, [this] { Envia_Rutas(); }); break;
    case 1010: Con_GPS_Pausado(*this, [this] { Identifica_GPS(); }); break;
    case 1012: Con_GPS_Pausado(*this, [this] { Orden_Prueba_Tiempo_Real(Ventana); }); break;
    case 1014: Con_GPS_Pausado(*this, [this] { Envia_Tracks(); }); break;
    default: return false;
  }
  return true;
}

