#pragma once
// The list forms of the program (dialog 112 through TForm_Lista): each factory
// builds its form, shows it and deletes it; the choosers answer what was chosen.
#include <span>

#include "app/command_ids.h"
#include "core/dstring.h"
#include "ui/form_lista.h"

class TBalizas;
class TPuntoCoord;
class TRuta;
class TVisor_Tarvolin_Comun;
class TVolGPS;

// The list forms' context menus, in their order: command ids, 10 a
// separator, 0 the selected row's own menu (its element's commands).
namespace menus_lista {
inline constexpr int kTracks[] = {kCmdCierraTracks, kCmdAbreTrack, 10, 0};
inline constexpr int kBalizas[] = {kCmdCreaBaliza,         10, 0, kCmdZoomElemento, 10, kCmdGuardaTodasBalizas,
                                   kCmdGuardaBalizasComo, kCmdCierraFicheroBalizas, kCmdAplicaAlturaDEM};
inline constexpr int kEdicionRuta[] = {kCmdInsertaBalizaRuta, 10, kCmdSubeBalizaRuta, kCmdBajaBalizaRuta, 10, 0};
inline constexpr int kRutas[] = {kCmdNuevaRuta, kCmdAbreRuta, 10, 0, kCmdZoomElemento};
inline constexpr int kMapas[] = {kCmdAbreMapa,     kCmdCierraMapa, kCmdPropiedadesMapa, kCmdZoomElemento,
                                 kCmdMapaAlFrente, 10,             kCmdMuestraPuntos};
inline constexpr int kRelieves[] = {kCmdCargaRelievesPide, kCmdPuntosRelieve, kCmdQuitaRelieve};
inline constexpr int kMoviles[] = {kCmdMovilActual, kCmdMensajeAMovil, kCmdNavegaAMovil};
}  // namespace menus_lista

void Muestra_Lista_Tracks(TVisor_Tarvolin_Comun& visor, TServiciosLista& servicios);
// The waypoints of the current waypoint file.
void Muestra_Lista_Balizas(TVisor_Tarvolin_Comun& visor, TServiciosLista& servicios);
// The row chosen among the waypoints of the track's set; -1 when none.
int Elige_Baliza_Track(TVisor_Tarvolin_Comun& visor, TServiciosLista& servicios, TBalizas& balizas);
void Muestra_Lista_Rutas(TVisor_Tarvolin_Comun& visor, TServiciosLista& servicios);
// A route chosen by the user; null when none.
TRuta* Elige_Ruta(TVisor_Tarvolin_Comun& visor, TServiciosLista& servicios);
// The waypoints of a route, edited in place; true on OK.
bool Muestra_Edicion_Ruta(TVisor_Tarvolin_Comun& visor, TServiciosLista& servicios, TRuta& ruta);
void Muestra_Lista_Mapas(TVisor_Tarvolin_Comun& visor, TServiciosLista& servicios);
// The file of a map of the index covering the position, chosen by the user;
// false when none was.
bool Elige_Mapa_Disponible(TVisor_Tarvolin_Comun& visor, TServiciosLista& servicios, const TPuntoCoord& posicion,
                           DString& fichero);
void Muestra_Gestor_Mapas(TVisor_Tarvolin_Comun& visor, TServiciosLista& servicios);
void Muestra_Lista_DEMs(TVisor_Tarvolin_Comun& visor, TServiciosLista& servicios);
void Muestra_Lista_Moviles(TVisor_Tarvolin_Comun& visor, TServiciosLista& servicios);
// The layers of a vector map; nothing for another element.
void Muestra_Lista_Capas(TVisor_Tarvolin_Comun& visor, TServiciosLista& servicios, TElementoGPS& mapa);
