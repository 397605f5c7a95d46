#pragma once
// TIndiceBalizas: the positions of a waypoint set at one moment, in a BoxTree
// over longitude and latitude, for the nearest waypoint to a position on the
// sphere of the distance method 1 (great circle): a tap on 100,000 waypoints
// looks at a few dozen instead of all of them. Built once from the set; the set
// makes a new one when its change count has moved (TBalizas::Baliza_Mas_Cercana).
//
// Threads: built by one thread, then read-only (shared between readers).
#include <vector>

#include "core/box_tree.h"
#include "geodesy/puntos.h"

class TBalizas;

class TIndiceBalizas {
 public:
  // Sets of fewer waypoints are scanned whole: the tree would not pay.
  static constexpr int kMinimoArbol = 64;

  explicit TIndiceBalizas(const TBalizas& set);

  // The waypoint nearest to `posicion` by distance method 1, the first of equals,
  // exactly as a scan of the set would give it; waypoints without a valid
  // position are never nearest. -1 when there is none (or the position itself
  // is not valid).
  int Mas_Cercana(const TBalizas& set, const TPuntoCoord& posicion) const;

 private:
  BoxTree arbol_;  // items: indexes of the waypoints with a valid position
  std::vector<int> indices_;
};
