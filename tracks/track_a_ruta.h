#pragma once
// Track to route: a route that follows a recorded track exactly. Its waypoints
// are "Start" at the first point, "End" at the last, numbered waypoints at points
// chosen by reducing a copy of the track to the wanted count (the reduction keeps
// both ends, so a count of d gives at most d - 2 numbers), and one waypoint at
// every point that carries attachments (named by them, with copies of them);
// between two waypoints the leg polyline holds every track point in between, both
// ends included, so consecutive legs share only their joining point.
//
// The user's track is only read: the reduction, and new times for a track whose
// own times are invalid, work on copies; the track's attachments are copied, never
// moved or removed.
#include "tracks/vol_gps.h"

class TRuta;
class TVecRutas;

// Fills `ruta` from `track` (mode 0, the only mode that builds; others leave the
// route as it was). `cuantos` is truncated; below 1 no numbered waypoints.
void Convierte_Track_a_Ruta(const TVolGPS& track, TRuta& ruta, int modo, double cuantos);

// The track-to-route command once the user gave the count: a count below 3 is
// raised to 3; the new route, marked modified (which gives it a free file name),
// is appended to the route collection, which becomes its parent. Gives the route.
TRuta* Crea_Ruta_De_Track(const TVolGPS& track, TVecRutas& rutas, double cuantos);
