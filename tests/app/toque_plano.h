#pragma once
// The hit tests of a tap as plain loops, with nothing pruned: every
// visible route's and waypoint file's nearest waypoint found by a scan, and
// every leg of every visible route measured in UTM. The reference of the
// model's hit tests in the tests and the benchmark.
#include <cstdlib>

#include "app/datos_tarvolin.h"
#include "core/geometria.h"
#include "geodesy/distancias.h"
#include "graphics/idc_coord.h"

namespace toqueplano {

struct Respuesta {
  TBaliza* baliza = nullptr;                    // Busca_Baliza_Punto
  int ruta = -1, baliza_ruta = -1, tramo = -1;  // Busca_Ruta_Punto
  double mejor_ruta = -1;
};

inline int Mas_Cercana_Barrido(const TBalizas& s, const TPuntoCoord& p) {
  int mejor = -1;
  double d_mejor = 0;
  for (int i = 0; i < s.Num_Balizas(); ++i) {
    const double d = Distancia(s.Retorna_Baliza(i)->posicion, p, 1);
    if (d >= 0 && (mejor < 0 || d < d_mejor)) mejor = i, d_mejor = d;
  }
  return mejor;
}

inline Respuesta Toque(TDatos_Tarvolin& m, const PointI& t, const TPuntoCoord& pos, IDCcoord& vista) {
  Respuesta r;
  double mejor = -1;
  // The set's nearest waypoint when it is taken (nearer on screen than the best).
  auto mira = [&](const TBalizas& s) {
    const int k = Mas_Cercana_Barrido(s, pos);
    PointI p;
    if (k < 0 || !vista.WorldToScreen(s.Retorna_Baliza(k)->posicion, p)) return -1;
    const double d = std::abs(p.x - t.x) + std::abs(p.y - t.y);
    if (mejor >= 0 && d >= mejor) return -1;
    mejor = d;
    return k;
  };
  for (int i = 0; i < m.Coleccion_Rutas.Num_Rutas() && !r.baliza; ++i)
    if (const TRuta& s = *m.Coleccion_Rutas.Ruta(i); s.Es_Visible())
      if (const int k = mira(s); k >= 0 && mejor < 10) r.baliza = s.Retorna_Baliza(k);
  for (int i = 0; i < m.Coleccion_Balizas.Num_Balizas() && !r.baliza; ++i)
    if (const TBalizas& s = *m.Coleccion_Balizas.Balizas(i); s.Es_Visible())
      if (const int k = mira(s); k >= 0 && mejor < 10) r.baliza = s.Retorna_Baliza(k);
  mejor = -1;
  for (int i = 0; i < m.Coleccion_Rutas.Num_Rutas(); ++i)
    if (const TRuta& s = *m.Coleccion_Rutas.Ruta(i); s.Es_Visible())
      if (const int k = mira(s); k >= 0 && mejor < 10) r.ruta = i, r.baliza_ruta = k, r.mejor_ruta = mejor;
  if (r.ruta >= 0) return r;
  TPuntoUTM u;
  pos.A_UTM(u, -1);
  for (int i = 0; i < m.Coleccion_Rutas.Num_Rutas(); ++i) {
    const TRuta& ruta = *m.Coleccion_Rutas.Ruta(i);
    if (!ruta.Es_Visible()) continue;
    for (int c = 0; c + 1 < ruta.Num_Balizas(); ++c) {
      TPuntoUTM a, b;
      ruta.Retorna_Baliza(c)->posicion.A_UTM(a, -1);
      ruta.Retorna_Baliza(c + 1)->posicion.A_UTM(b, -1);
      const double d = Segment2D(a, b).DistanceTo(u);
      if (d >= 0 && (r.ruta < 0 || d < r.mejor_ruta)) r.ruta = i, r.tramo = c, r.mejor_ruta = d;
    }
  }
  r.mejor_ruta *= vista.ScaleAtPosition(pos);
  return r;
}

// The model's answer is the reference's, the route's within the tap's reach
// (20 pixels); beyond it the model finds no route or none below 10 pixels.
inline bool Igual(const Respuesta& a, const Respuesta& ref) {
  if (a.baliza != ref.baliza) return false;
  if (ref.mejor_ruta >= 20) return a.ruta < 0 || a.mejor_ruta >= 10;
  return a.ruta == ref.ruta && a.baliza_ruta == ref.baliza_ruta && a.tramo == ref.tramo &&
         std::abs(a.mejor_ruta - ref.mejor_ruta) < 1e-6;
}

}  // namespace toqueplano
