/*
 * Answers the command rules' questions about the model, mostly by forwarding each one to the
 * fleet, the map, route and waypoint collections or the protocol list. No answer is cached here,
 * so each call asks those objects again. The current mobile is the exception to plain forwarding:
 * its state is gathered under its lock into a struct of flags that the rules can read afterwards
 * without locking.
 */
#include "app/estado_comandos_modelo.h"

#include <mutex>

#include "app/datos_tarvolin.h"
#include "devices/lista_protocolos.h"
#include "services/config.h"

bool TEstadoComandosModelo::Fuente_Activa(int fuente) const { return modelo_.Flota.Fuente_Activa(fuente); }
bool TEstadoComandosModelo::Hay_Moviles_Activos() const { return modelo_.Flota.Hay_Moviles_Activos(); }
bool TEstadoComandosModelo::Hay_Moviles_Visibles() const { return modelo_.Flota.Hay_Moviles_Visibles(); }
bool TEstadoComandosModelo::Puede_Activar() const { return modelo_.Flota.Puede_Activar(); }
bool TEstadoComandosModelo::Opcion_Flota() const { return modelo_.Flota.Retorna_Opcion_Flota(); }

TEstadoComandosDatos::TMovilActual TEstadoComandosModelo::Movil_Actual() const {
  TMovilActual r;
  const TControlFlota::Movil m = modelo_.Flota.Consulta_Movil_Actual();
  // With no current mobile the struct goes back with its defaults, all false, so rules that test
  // `existe` first answer no.
  if (!m) return r;
  // Held until the return, so that the flags are all read under one hold of the lock.
  std::lock_guard<std::recursive_mutex> l(m->cerrojo_movil);
  r.existe = true;
  r.navegando = m->Navegando();
  // Worked out first because the next flag depends on it: on a route, position 0.7 is still the
  // first leg and 1.0 starts the second; without a route the position is not consulted.
  r.sigue_ruta = m->ruta != nullptr;
  // The route position's integer part is the waypoint that starts the current leg.
  r.tramo_no_primero = r.sigue_ruta && m->posicion_ruta >= 1.0;
  r.hay_tramo_siguiente = m->Siguiente_Util();
  r.copia_track = m->copia_track != nullptr;
  return r;
}

const TProtocolo* TEstadoComandosModelo::Protocolo_Actual() const { return protocolos_.Protocolo_Actual(); }

const TProtocolo* TEstadoComandosModelo::Protocolo_Fuente1() const {
  // The protocol is looked up only once the configuration is known to exist; the null answer greys
  // the command of source 1.
  return Config().Puertos.Existe(1) ? protocolos_.Protocolo_Puerto(1) : nullptr;
}

int TEstadoComandosModelo::Num_Mapas() const { return modelo_.Coleccion_Mapas.Num_Mapas(); }
int TEstadoComandosModelo::Num_Mapas_Orden() const { return modelo_.Coleccion_Mapas.Num_Orden(); }
bool TEstadoComandosModelo::Solo_Mapa_Vacio() const { return modelo_.Coleccion_Mapas.Solo_Mapa_Vacio(); }
bool TEstadoComandosModelo::Hay_Mapa_Vectorial() const { return modelo_.Coleccion_Mapas.Hay_Mapa_Vectorial(); }
// A vector map passes its mark on to the map it is attached to.
int TEstadoComandosModelo::Num_Tracks() const { return static_cast<int>(modelo_.Tracks_Abiertos().size()); }
int TEstadoComandosModelo::Num_Rutas() const { return modelo_.Coleccion_Rutas.Num_Rutas(); }
int TEstadoComandosModelo::Num_Ficheros_Balizas() const { return modelo_.Coleccion_Balizas.Num_Balizas(); }

bool TEstadoComandosModelo::Balizas_Actual_Con_Datos() const {
  // With no waypoint file the model's lookup would add an empty one, with
  // neither name nor waypoint: the answer is no, and nothing is added.
  if (modelo_.Coleccion_Balizas.Num_Balizas() == 0) return false;
  // At least one file exists here. A named file without waypoints counts as having data, and so
  // does an unnamed one with a waypoint.
  const TBalizas* actual = modelo_.Retorna_Balizas_Actual();
  return !actual->Nombre().IsEmpty() || actual->Num_Balizas() > 0;
}

bool TEstadoComandosModelo::Primer_Fichero_Con_Baliza() const {
  const TVecBalizas& ficheros = modelo_.Coleccion_Balizas;
  // The count is tested first, so index 0 is never asked of an empty collection.
  return ficheros.Num_Balizas() > 0 && ficheros.Balizas(0)->Num_Balizas() > 0;
}

bool TEstadoComandosModelo::Esta_Vacio() const { return modelo_.Esta_Vacio(); }
