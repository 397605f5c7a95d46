#pragma once
// The decisions of polyline drawing, apart from the painting: the style a
// polyline is drawn with once merged with its layer's, the thinning step, the
// vertices drawn, the pen of a line, whether an area is filled and the font of
// a point feature's name. Each is a pure function of its arguments, so the
// drawing rules are tested without a canvas; TPolilineaVectorial::Dibuja
// paints with them.
#include <cstdint>
#include <vector>

#include "elements/polilinea_coords.h"

class TDibIGGirable;
struct TEtiquetaPolilinea;

// The values a line or point feature is drawn with.
struct TEstiloEfectivo {
  uint32_t color = 0;
  uint32_t color_2 = 0;
  float ancho_metros = -1.0f;
  int ancho_minimo = 1;
  int estilo_linea = 0;
  int estilo_relleno = -1;
  TDibIGGirable* simbolo = nullptr;
};

// The values an area is drawn with.
struct TEstiloArea {
  double opacidad = -1.0;
  uint32_t color = 0;
  uint32_t color_2 = 0x00FFFFFF;
  int estilo_relleno = 0;
  int ancho_minimo = -1;
  int estilo_linea = -1;
  int ancho_metros = -1;  // whole metres
};

// A pen: colour, width in pixels, style (6 and up composite, drawn with the
// inner colour as brush).
struct TPlumaLinea {
  uint32_t color = 0;
  int ancho = 1;
  int estilo = 0;
  uint32_t interior = 0x00FFFFFF;
};

// The polyline's style (null: all unset) merged with its layer's (null: none).
TEstiloEfectivo Estilo_Efectivo(const TEstiloPolilinea* propio, const TEstiloPolilinea* capa);
TEstiloArea Estilo_Area(const TEstiloPolilinea* propio, const TEstiloPolilinea* capa);
// A fill opacity in this band draws the outline without fill.
inline bool Solo_Contorno(double opacidad) { return opacidad > -0.01 && opacidad < 0.999; }
// Every g-th vertex is drawn, so that drawn vertices lie about 2 pixels apart
// (n points, total length in metres, scale in pixels per metre).
int Paso_Adelgazado(int n, double longitud, double escala, bool con_partes, int modo);
// The vertices drawn with step g: 0, g, 2g, ... below n - 1, then the last;
// `cerrar` repeats the first at the end.
std::vector<int> Vertices_Dibujo(int n, int g, bool cerrar);
// The pen of a line of the effective style at the scale (pixels per metre).
TPlumaLinea Pluma_Linea(const TEstiloEfectivo& e, double escala);

// The font of a point feature's name.
struct TLetraEtiqueta {
  const char* cara = nullptr;  // null: the default face
  int alto = 0;                // pixels
};
// With a label size (metres on the ground, 1.6 times as tall on the screen at
// the scale in pixels per metre) the name is drawn only from 8 pixels up;
// without one, in 10-pixel Arial times the view's size factor. False when the
// name is too small to read.
bool Letra_Etiqueta(const TEtiquetaPolilinea* etiqueta, double escala, int factor, TLetraEtiqueta& letra);
