#pragma once
// Point reduction: thins a track to a target number of points while keeping its
// shape. Points lying almost on their predecessor go first; then, cycle by cycle,
// the points where the track bends least and the points between the shortest legs,
// never two neighbours in one pass, at most a quarter of the points per pass, never
// the first or the last point and, while the target allows it, never a point that
// carries attachments or starts a segment.
//
// The candidate order reproduces a selection sort (the first largest value is
// exchanged into place), because among equal values it decides which points go; the
// exchanges are replayed with a tournament tree, so a pass costs n log n, not n^2.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/containers.h"
#include "tracks/punt_vol.h"

class TVolGPS;

// One candidate point of a pass.
struct TPuntReduce {
  int32_t indice = 0;              // index of the point in the track
  double giro = 0.0;               // absolute change of direction at the point, radians in [0, pi]
  double tramo_medio = 0.0;        // half the sum of the two legs meeting at the point, metres
  uint8_t borrar = 0;              // chosen for removal in this pass
  uint8_t conservar = 0;           // protected
  TPuntReduce* anterior = nullptr; // candidate of the preceding point, null at the ends
  TPuntReduce* siguiente = nullptr;
};

// What is reduced: the track and whether protected points are still kept.
struct TFuenteReduccion {
  int32_t conservar = 1;  // while non-zero, points with attachments or a segment start are kept
  TVolGPS* track = nullptr;
};

void Inicia_Reduccion_Track(TFuenteReduccion& fuente, TVolGPS* track);

// The candidates of the current pass: `registros` in index order (their neighbour
// links point into it), `orden` the order the pass walks.
struct TContextoReduccion {
  TFuenteReduccion* fuente = nullptr;
  std::vector<TPuntReduce> registros;
  std::vector<TPuntReduce*> orden;
  // Called after each pass with the indexes the pass removed (tests check the
  // invariants of a pass through it); may be empty.
  std::function<void(const std::vector<int>& borrados, int puntos_antes)> observador;
};

// Reduces the points of a list in place towards `objetivo` points; `conservar` is the
// source's keep flag (cleared when the protected points outnumber the target). False
// when it stopped before the cycles: a target below 3, or fewer than 3 points or
// fewer than the target left after the near points were removed.
bool Reduce_Lista_Puntos(VectorQ<TPuntVol>& puntos, int32_t& conservar, int objetivo, TContextoReduccion& ctx);

// Reduces the track of the context's source in place (Reduce_Lista_Puntos). When
// points went, the track is marked modified, its statistics are recomputed and its
// screen positions forgotten. The caller holds the track (no worker appends to it).
bool Reduce_Puntos(TContextoReduccion& ctx, int objetivo);
