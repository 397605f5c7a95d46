#pragma once
// The viewer's element lists for the list forms and what the maps manager does
// with a row. Every element of a list has element flag kCargado set when it is
// loaded and cleared otherwise.
//
// Threads: the user-interface thread.
#include <cstdint>

class TElementoGPS;
class TListaElementos;
class TVisor_Tarvolin_Comun;

constexpr uint32_t kCargado = 0x40;

// Kind 0 (maps manager): the open maps in their draw order, then the maps of
// the map index over the view's centre (every map of the index when the view
// has no position) that are not open: first those of load state 0 with an
// image file, then those of load state 0 without, then the others; then the
// index's elevation models over the centre that are not loaded. Kind 1 the
// tracks, 2 the waypoints of the current file, 3 the routes.
void Carga_Mapas_Lista(TVisor_Tarvolin_Comun& visor, int tipo, TListaElementos& lista);
// Loads a row without kCargado (a map through Abre_Mapa, an elevation model
// through Carga_Relieve) or unloads one with it (a relief through
// Quita_Elemento, a map closed by the map set); other elements do nothing.
void Accion_Mapa_Lista(TVisor_Tarvolin_Comun& visor, TElementoGPS* elemento);
// Moves an open map by `paso` places in the draw order.
void Reenvia_Lista(TVisor_Tarvolin_Comun& visor, TElementoGPS* elemento, int paso);
