#pragma once
// TDibVect: one cell of a fast vector map in memory, as its tile is stored: a
// point array (32-bit floats, map coordinates), a table of polyline records
// that index into it (lines, filled areas, single-point elements), an area of
// names and the labels. Tiles are drawn straight from this form.
//
// The tile format has versions 1-10 (3 and 11 on are refused, as are 0 and
// below); versions 9 and 10 pack a point in 3 bytes and a polyline in 7 or 8.
// The reader bounds every count by the bytes that remain and refuses a tile
// whose polylines reach past its points or whose names reach past its name
// area. Packed storage wraps a tile in a zlib block with its two lengths.
//
// Threads: read once (under the map file's lock), then used by the drawing
// thread only.
#include <cstdint>
#include <vector>

#include "core/containers.h"
#include "core/dstring.h"
#include "core/matriz.h"
#include "core/rect.h"
#include "core/vectores.h"

class IDCcoord;
class TCapaPolilineas;
class TCapasPolilineas;
class TFicheroQJX;
class TProyeccion;

// One label: a text at a point, with its layer (null when none).
struct TLabelFast {
  float x = 0, y = 0;
  DString texto;
  TCapaPolilineas* capa = nullptr;
};

// One polyline of a tile. The first three fields are the packed form that
// versions 9 and 10 store as they are.
struct TPolilineaFast {
  uint32_t empaquetado = 0;  // bits 0-13 layer, 14-24 points, 25 carried, 26-27 shape,
                             // 28-29 name code, 30 route highlight, 31 carried
  int32_t atributo = 0;      // signed 24-bit; negative: not searched
  uint8_t velocidad = 0;     // low 4 bits: speed class (x 10 km/h)
  TCapaPolilineas* capa = nullptr;
  BoxD caja;
  int32_t primero = 0;
  int32_t nombre = -1;  // offset in the name area; -1 none

  int Numero_Capa() const { return static_cast<int>(empaquetado & 0x3FFF); }
  int Num_Puntos() const { return static_cast<int>((empaquetado >> 14) & 0x7FF); }
  bool Es_Area() const { return ((empaquetado >> 26) & 3) == 3; }
  int Codigo_Nombre() const { return static_cast<int>((empaquetado >> 28) & 3); }
  bool Resaltada_Ruta() const { return (empaquetado & (1u << 30)) != 0; }
  int Clase_Velocidad() const { return velocidad & 0x0F; }
};

// The pen of one line or single-point element of a tile.
struct TPlumaFast {
  uint32_t color = 0;
  uint32_t color_2 = 0x00FFFFFF;
  int estilo = 0;
  double ancho = 1;  // pixels
};

class TDibVect {
 public:
  static constexpr int kVersionMaxima = 10;
  // Squared map units: the nearest search looks no further than 100 units.
  static constexpr double kBusquedaInicial = 10000.0;

  TDibVect() = default;
  virtual ~TDibVect();
  TDibVect(const TDibVect&) = delete;
  TDibVect& operator=(const TDibVect&) = delete;

  // ---- Reading ----
  // A plain tile; `version` 0 makes the tile give its own. False with `error`
  // for a tile this program cannot read or a damaged one.
  bool Lee(TFicheroQJX& f, const TCapasPolilineas* capas, int version, DString& error);
  // Mode 0 plain, 1 packed (a zlib block with its two stored lengths).
  bool Lee_Empaquetado(TFicheroQJX& f, int modo, const TCapasPolilineas* capas, int version, DString& error);

  // ---- Drawing ----
  // One pass (0: areas and double-line casings, 1: the rest and labels) of
  // the tile into the view; `vista_caja` in map coordinates, `modo` 0 all,
  // 1 areas only, 2 all but areas; `mpp` the metres per pixel for the layers'
  // scale tests.
  void Dibuja(IDCcoord& vista, const RectI& pantalla, const BoxD& vista_caja, int pasada, int modo, double mpp);

  // ---- Queries ----
  // The polyline nearest to a point (map coordinates) within 100 units:
  // its index (-1 none) and vertex (-1.0 inside a segment).
  void Polilinea_Cercana(const vector2D& punto, int& indice, double& vertice) const;
  // The polyline's name; null when none.
  const char* Nombre(int indice) const;
  int64_t Memoria() const;

  // ---- Contents ----
  const BoxD& Caja() const { return caja_; }
  int Num_Puntos() const { return static_cast<int>(puntos_.size()); }
  const PointF& Punto(int i) const { return puntos_[static_cast<size_t>(i)]; }
  int Num_Polilineas() const { return static_cast<int>(polilineas_.size()); }
  const TPolilineaFast& Polilinea(int i) const { return polilineas_[static_cast<size_t>(i)]; }
  int Num_Etiquetas() const { return static_cast<int>(etiquetas_.size()); }
  const TLabelFast& Etiqueta(int i) const { return etiquetas_[static_cast<size_t>(i)]; }
  int Longitud_Nombres() const { return static_cast<int>(nombres_.size()); }

  // Cell identity, set by the owning map.
  int nivel = 0, columna = 0, fila = 0;
  // The transform from map to view coordinates fitted for a view projection
  // and datum (another projection than the map's), refitted when either changes.
  const TProyeccion* proyeccion_ajuste = nullptr;
  int datum_ajuste = -1;
  TMatriz3 ajuste;

 private:
  bool Lee_Polilineas(TFicheroQJX& f, int version, int m, DString& error);
  bool Asigna_Nombres(int version, DString& error);
  void Dibuja_Polilinea(IDCcoord& vista, const RectI& pantalla, const BoxD& vista_caja, int i, int pasada, int modo,
                        double mpp);
  void Dibuja_Area(IDCcoord& vista, const RectI& pantalla, const TPolilineaFast& p, double mpp);
  void Dibuja_Etiqueta(IDCcoord& vista, const BoxD& vista_caja, float x, float y, const char* texto,
                       const TCapaPolilineas* capa, double mpp);
  void Dibuja_Perspectiva(IDCcoord& vista, const RectI& pantalla, const TPolilineaFast& p, const PointI* q, int n,
                          double ancho_metros, double ancho_minimo);

  BoxD caja_;
  std::vector<PointF> puntos_;
  std::vector<TPolilineaFast> polilineas_;
  std::vector<char> nombres_;
  std::vector<TLabelFast> etiquetas_;
};

// ---- The drawing rules, apart from the painting ----

// A packed 12-bit point code onto the tile's extent [a, b]: code 2 at a,
// 4093 at b.
inline float Decodifica_Coordenada(int codigo, double a, double b) {
  return static_cast<float>(a + (codigo - 2) * (b - a) / 4091.0);
}
// The pen of a line: colours and style of its layer (null: black on white,
// solid, 1 pixel), its width at `escala` pixels per metre, and the pass.
TPlumaFast Pluma_Fast(const TCapaPolilineas* capa, double escala, bool perspectiva, bool ruta, int pasada);
// A point's visibility in the screen rectangle, with the accept flag of the
// transform: 0 visible, else the edges it lies beyond (1 left, 2 right, 4 top,
// 8 bottom, 16 not accepted).
int Fuera_Pantalla(const vector2D& p, bool aceptado, const RectI& pantalla);
// The runs a line is drawn in: for each run its first index into the points
// and its count into `indices`, which receives the indices of the points
// drawn. A point within 10 pixels of the last one kept is dropped (not the
// line's last).
struct TTramoFast {
  int inicio = 0;
  int cuenta = 0;
};
void Tramos_Visibles(const std::vector<vector2D>& puntos, const std::vector<int>& fuera, std::vector<int>& indices,
                     std::vector<TTramoFast>& tramos);
