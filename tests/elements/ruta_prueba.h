#pragma once
// Routes for the route tests: waypoints at given positions and leg polylines
// that run from one waypoint to the next through offset midpoints.
#include <cmath>
#include <vector>

#include "elements/ruta.h"

namespace rutatest {

struct Punto {
  double lat, lon;
};

inline TPuntoCoord Pos(double lat, double lon, float alt = 0.0f) {
  TPuntoCoord p;
  p.lat = lat;
  p.lon = lon;
  p.altitud = alt;
  return p;
}

// Waypoints named w0, w1, ... without marking anything on the way.
inline void Llena(TRuta& r, const std::vector<Punto>& puntos) {
  for (size_t i = 0; i < puntos.size(); ++i) {
    TBaliza* b = new TBaliza(&r);
    b->posicion = Pos(puntos[i].lat, puntos[i].lon);
    b->nombre = ("w" + std::to_string(i)).c_str();
    r.Anyade_Baliza(b, -1, false);
  }
}

// A polyline from a to b through `medios` points pushed sideways, alternately
// left and right, by `desvio` degrees (a road that bends).
inline TPolilineaCoords* Camino(const TPuntoCoord& a, const TPuntoCoord& b, int medios, double desvio) {
  auto* p = new TPolilineaCoords();
  p->Inserta_Punto(a);
  const double dlat = b.lat - a.lat, dlon = b.lon - a.lon;
  const double l = std::sqrt(dlat * dlat + dlon * dlon);
  const double nlat = l > 0 ? -dlon / l : 1.0, nlon = l > 0 ? dlat / l : 0.0;
  for (int k = 1; k <= medios; ++k) {
    const double t = static_cast<double>(k) / (medios + 1);
    const double lado = (k % 2) != 0 ? desvio : -desvio;
    TPuntoCoord m = a;
    m.lat = a.lat + dlat * t + nlat * lado;
    m.lon = a.lon + dlon * t + nlon * lado;
    m.altitud = static_cast<float>(100 + k);
    p->Inserta_Punto(m);
  }
  p->Inserta_Punto(b);
  return p;
}

// Gives every leg of the route a bending polyline.
inline void Caminos(TRuta& r, int medios = 3, double desvio = 0.001) {
  for (int i = 0; i + 1 < r.Num_Balizas(); ++i)
    r.Asigna_Polilinea_Tramo(Camino(r.Retorna_Baliza(i)->posicion, r.Retorna_Baliza(i + 1)->posicion, medios, desvio), i);
}

}  // namespace rutatest
