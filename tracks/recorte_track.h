#pragma once
// The track line as it reaches the screen: a stretch of points turned into
// screen pixels by an affine plane-to-screen transform, kept where it lies in
// the view (with a 10-pixel margin) and thinned where a point lies less than 10
// pixels from the previous vertex. Points and transform in, visible runs out:
// no canvas, so it is checked on its own and drawn by whoever holds one.
//
// The points are taken in chunks of 1000, as the drawing always did: a run is
// cut at the end of each chunk and the next one goes on from its last point.
// The last 20 points of the track and the last point of each chunk are never
// thinned, so the end of a live track stays exact. A point without a screen
// position (none, or behind the viewer of a tilted view) breaks the line.
#include <cstdint>
#include <vector>

#include "core/rect.h"
#include "core/vectores.h"

// Plane coordinates to screen pixels: x' = m[0][0] x + m[0][1] y + m[0][2], y'
// likewise with row 1, each truncated toward zero (the map view's own rounding).
// A tilted view's transform is projective: both are divided by w = row 2 applied
// to (x, y, 1), and a point with w <= 0 lies behind the viewer.
struct TTransformaPlano {
  double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  bool proyectiva = false;

  // A point without position (x is NaN) or behind the viewer gives (kNoPoint,
  // kNoPoint) and false.
  bool A_Pantalla(const vector2D& p, PointI& s) const;
  // Pixels per plane unit (the transform's mean scale; at w = 1 when projective).
  double Escala() const;
};

// The box of a block of consecutive entries in plane coordinates (those with a
// position); empty (x0 > x1) when none has one.
struct TCajaBloque {
  double x0 = 1, y0 = 1, x1 = 0, y1 = 0;

  void Extiende(const vector2D& p);
};

// Entries per block of the boxes that let a stretch skip what lies off view.
inline constexpr int kEntradasBloque = 64;

// One stretch of the points to draw, in order: `cuenta` points of the track,
// either the consecutive indices from `primero` (`indices` null) or the listed
// ones. `cajas`, when given, are the boxes of the blocks of kEntradasBloque
// entries of the list the stretch is taken from (the points of the track when
// `indices` is null), the stretch starting at entry `origen` of that list.
struct TTrozoRecorte {
  const int32_t* indices = nullptr;
  int primero = 0;
  int cuenta = 0;
  const TCajaBloque* cajas = nullptr;
  int origen = 0;

  int Indice(int j) const { return indices != nullptr ? indices[j] : primero + j; }
};

struct TEntradaRecorte {
  const vector2D* plano = nullptr;  // plane position of every track point (NaN x: none)
  TTransformaPlano transforma;
  int ancho = 0, alto = 0;          // the view in pixels
  int num_puntos = 0;               // points of the track (its last 20 are never thinned)
  const TTrozoRecorte* trozos = nullptr;
  int num_trozos = 0;
};

// A run: vertices [inicio, inicio + cuenta) of the result, drawn as one polyline.
struct TTiradaTrack {
  int inicio = 0;
  int cuenta = 0;
};

struct TSalidaRecorte {
  std::vector<PointI> vertices;
  std::vector<int32_t> indices;  // the track point of each vertex
  std::vector<TTiradaTrack> tiradas;
  int transformados = 0;  // points turned into pixels
  int omitidos = 0;       // inside points left out as too close to the previous vertex
  int bloques_omitidos = 0;

  // Empty, the buffers' room kept for the next frame.
  void Vacia();
};

// The runs of the stretches given, in order, appended to `s` (emptied first).
// Blocks whose box keeps them off view are skipped whole; the runs are those
// of the points taken one by one.
void Recorta_Track(const TEntradaRecorte& e, TSalidaRecorte& s);
