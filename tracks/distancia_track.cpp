#include "tracks/distancia_track.h"

double Distancia_Track(const TPuntoCoord& a, const TPuntoCoord& b) {
  return Distancia_Track_Cos(a, Coseno_Latitud(a), b, Coseno_Latitud(b));
}
