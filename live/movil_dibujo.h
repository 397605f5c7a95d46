#pragma once
// The drawing of a mobile on the map: its icon (a turned image, or a cross
// when none is loaded) with the error overlay and the label, its recent
// recorded track, and the auxiliary lines around it (range rings, heading line
// and its parallels, turning circle, navigation line, velocity and acceleration
// arrows, elastic line, course-ahead collision marker, wind arrow).
//
// The mobile gathers what these need in screen terms (TLineasAuxMovil,
// TIconoMovil); the functions here only paint, so they are tested on a picture
// without a mobile behind them.
//
// Angles: a compass angle a (radians clockwise from north) points on the screen
// at t = (pi/2 - a) - the view rotation; a length L along it is the pixel offset
// (L cos t, -L sin t), y growing downwards.
#include "core/dstring.h"
#include "core/rect.h"
#include "core/vectores.h"

class IDC;
class TDibIG;
class TDibIGGirable;
class TPantalla;
class TVolGPS;

// The screen point at `longitud` pixels from `desde` along compass angle
// `angulo` (radians) on a view turned by `rotacion` (radians).
vector2D Punto_En_Angulo(const vector2D& desde, double angulo, double rotacion, double longitud);

// What the auxiliary lines of a mobile need. The settings (rings, heading line,
// colours, which lines are shown) are read when drawing.
struct TLineasAuxMovil {
  PointI pantalla;            // the mobile's pixel
  vector2D pantalla_precisa;  // the same, not rounded
  double rumbo = 0;           // heading, radians clockwise from north
  double rotacion = 0;        // the view's rotation, radians
  double escala = 0;          // pixels per metre at the mobile
  double velocidad = 0;       // m/s
  double radio_giro = 0;      // current turn radius, metres, signed
  double acel_tangencial = 0;  // m/s2
  double acel_lateral = 0;     // m/s2
  double viento_direccion = 0;  // radians
  double viento_velocidad = 0;  // m/s
  bool hay_destino = false;
  PointI destino;              // the target's pixel
  bool hay_siguiente = false;
  PointI siguiente;            // the route waypoint after the target
  bool fuera_de_ruta = false;  // the off-route counter is not 0
  bool hay_ancla = false;
  PointI ancla;                // the elastic-line anchor
  bool hay_colision = false;
  PointI colision;             // the course-ahead collision point's pixel
  TDibIGGirable* imagen_colision = nullptr;  // may be null or empty: a cross instead
};

// Draws the auxiliary lines in the order rings, heading line and parallels,
// turning circle, navigation line, arrows, elastic line, collision marker, wind
// arrow. Unless the setting Pintar_en_BitmapBase is set they are drawn in XOR
// (not-XOR pen), so that drawing them again takes them away; the context is
// back in copy mode afterwards.
void Dibuja_Lineas_Auxiliares(IDC& dc, const TLineasAuxMovil& a);

// A black cross of half-size 25 (pen width 7; red when `error`) under a white
// one of half-size 20 (pen width 3): the mobile without an image, or the
// collision point without its picture.
void Dibuja_Cruz_Movil(IDC& dc, const PointI& centro, bool error);

// What the icon and label of a mobile need.
struct TIconoMovil {
  PointI pantalla;
  TDibIGGirable* imagen = nullptr;  // already turned; null or empty: a cross
  bool error = false;               // no valid position, no link, or silent too long
  DString etiqueta;                 // empty: no label
  DString estado;                   // status text under the label of the current mobile
  bool actual = false;              // the mobile the view follows
  double tamanyo_cursor = 1.0;      // the setting Cursor_Size
};
// The icon centred on its pixel (its size times Cursor_Size times the context's
// size factor), "error.bmp" of the internal symbols over it in the error state,
// and the label below it on white (yellow and larger for the current mobile).
void Dibuja_Icono_Movil(IDC& dc, const TIconoMovil& icono);

// The points of a live track not drawn yet (from the one before its drawing
// index to the end, so the new piece joins the old), then the drawing index
// becomes the number of points - 2. Nothing for an empty track.
void Dibuja_Track_Reciente(TVolGPS& track, TPantalla& vista);
