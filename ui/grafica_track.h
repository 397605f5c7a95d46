#pragma once
// TGraficaTrack: the profile graph of a track or route: one or more value
// series (altitude, speed, any per-point field) against time, distance or
// another field. Panel mode (the lower panels) draws one altitude series on
// one axis without titles; full mode (the graph dialog) draws the series of
// Campos/Graficas stacked in bands of their own, with rotated axis titles.
// Values are read through the point operations of the element in the user's
// units; a curve is sampled to about 300 vertices whatever the length.
//
// Threading: the UI thread only.
#include <vector>

#include "core/color.h"
#include "core/containers.h"
#include "core/temps.h"
#include "graphics/idc_var.h"

class TTrackRutaBase;

// The graph's context: world (x, y) goes to pixel (trunc(x sx), trunc(y sy + oy)).
class IDCgraficas : public IDCvector2D {
 public:
  int ancho = 0, alto = 0;  // the drawing area in pixels, set before drawing
  double sx = 1.0, sy = 1.0, oy = 0.0;
  double zoom = 0.25;  // both scales when automatic sizing is off

  void GetSize(int& w, int& h) const override {
    w = ancho;
    h = alto;
  }
  double GetScale() const override { return sy; }
  int VectorToDevice(const vector2D& world, vector2D& device) const override;
  int VectorToPixel(const vector2D& world, PointI& pixel) const override;
  int PixelToVector(const PointI& pixel, vector2D& world) const override;
};

// The x axis: its mode (0 time, 1 distance, 2 a field), start and extent.
struct TEjeXGrafica {
  int modo = 0;
  int campo = 35;
  TTemps primero, ultimo;  // time mode: the first and last point times (local)
  double minimo = 0;       // distance (metres) or field value at the left edge
  double rango = 0;        // seconds, metres or field units
  bool dia = true;         // false when the span holds more than 10 hours
};

// One series: its field, range, scale and tick step, and where it is drawn.
struct TVisualizacionY {
  explicit TVisualizacionY(int campo);
  int campo;
  double escala;  // world units per value unit
  double paso;    // tick step
  double minimo = 0, maximo = 0, rango = 0;
  bool con_valores = false;  // some point has the quantity (a track without altitudes has none)
  double base = 0;      // world y of the minimum
  double posicion = 0;  // world x of the axis line
  TColorIG color;
};

class TGraficaTrack {
 public:
  static constexpr int kEstiloRelleno = 1, kEstiloTierra = 3, kEstiloVentana = 100;

  // The graph of one element (not owned). `ventana`: null, or the start and
  // end of a part drawn again highlighted. Full mode reads the x mode and the
  // series from the settings; a route always goes by distance.
  TGraficaTrack(TTrackRutaBase* elemento, const TTemps* ventana, bool panel);

  // Draws the whole graph into the context (size in ancho/alto) on its canvas.
  void Dibuja();

  // Pixel x of an x value counted from the axis start; pixel y of a value of
  // the first series.
  int X_a_Pixel(double x) const;
  int Y_a_Pixel(double valor) const;

  // The points of the element that the curve goes through: every paso-th of
  // [primero, ultimo] and the last one.
  std::vector<int> Puntos_Curva(int primero, int ultimo) const;

  IDCgraficas dc;
  int estilo = -1;
  bool panel;
  bool automatico = true;
  TEjeXGrafica eje_x;
  VectorP<TVisualizacionY> series{5, 5, true};
  // Distance mode: the points at both ends of the part drawn (the profile
  // panels' zoom); -1: the whole element.
  int tramo[2] = {-1, -1};
  int alto_etiqueta = 0;
  double ancho_ejes = 0;
  double margen_derecho = 6.0;

 private:
  void Calcula_Rango(TVisualizacionY& s);
  void Calcula_Rango_X();
  // The x value of a point (seconds, metres or field units) from the axis start.
  double Valor_X(int punto);
  double Ancho_Eje_Y(const TVisualizacionY& s);
  bool Hay_Tramo() const;
  void Dibuja_Serie(TVisualizacionY& s, int estilo_serie, bool solo_ventana);
  void Dibuja_Eje_Y(TVisualizacionY& s, double arriba_banda);
  void Dibuja_Eje_X(double y_eje, double arriba_banda);
  DString Titulo_Campo(int campo) const;

  TTrackRutaBase* elemento_;
  const TTemps* ventana_;
  int factor_ = 1;  // the context's resolution factor
};
