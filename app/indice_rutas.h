#pragma once
// TIndiceRutas: the waypoints and the legs of every open route in two BoxTrees
// over longitude and latitude, so that a tap looks only at the routes and legs
// near it: with 1,000 routes open a tap computes a handful of nearest
// waypoints and leg distances instead of all of them. The trees are made again
// on the first search after the route list or a route's change count moved.
//
// A leg along its leg polyline has the polyline's box. A straight leg goes in
// pieces of at most 0.03 degrees along the chord between its
// waypoints, each box widened by a margin for the bow of the leg drawn straight
// in a plane (a hundredth of a degree per square degree of its extent, several
// times the bow of a UTM line against that chord).
//
// Threads: the UI thread.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/box_tree.h"
#include "core/vectores.h"

class TRuta;
class TVecRutas;

class TIndiceRutas {
 public:
  // A circle of the longitude-latitude plane (degrees) a search looks in.
  struct TZona {
    vector2D centro;
    double radio = 0;
  };

  // Makes the trees again when the routes changed since they were made.
  void Actualiza(const TVecRutas& rutas);
  // The routes (indexes, ascending, each once) with a waypoint whose box meets
  // the zone.
  std::vector<int> Rutas_Con_Baliza(const TZona& zona) const;
  // The legs (route index, index of the leg's first waypoint), ascending, whose
  // box meets the zone.
  std::vector<std::pair<int, int>> Tramos(const TZona& zona) const;
  // Waypoint `baliza` of route `ruta` in the plane of the UTM zone pair `zona`
  // (northing from the equator, so that both hemispheres share it); false when
  // it cannot be carried there. The waypoints of every route are carried on
  // the first call for a zone and kept until the routes change.
  bool En_Zona_UTM(const TVecRutas& rutas, const char* zona, int ruta, int baliza, vector2D& plano);

 private:
  template <class Visita>
  static void Busca(const BoxTree& arbol, const TZona& zona, Visita visita);

  std::vector<std::pair<const TRuta*, uint64_t>> firma_;  // each route and its change count
  bool hecho_ = false;
  BoxTree balizas_;
  std::vector<int> ruta_baliza_;  // route of each waypoint item
  BoxTree tramos_;
  std::vector<std::pair<int, int>> tramo_;  // route and leg of each leg item
  std::vector<int> primera_;               // index of each route's first waypoint in utm_
  int zona_utm_ = 0;                       // zone number of utm_; 0: not made
  std::vector<vector2D> utm_;
  std::vector<uint8_t> utm_valido_;
};
