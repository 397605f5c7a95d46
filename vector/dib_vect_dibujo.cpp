// Drawing a fast vector tile: lines cut into the runs that reach the screen,
// double lines in two passes, filled areas, single-point elements and labels,
// and the tapered segments of a tilted (perspective) view.
#include <algorithm>
#include <cmath>

#include "core/color.h"
#include "graphics/canvas.h"
#include "graphics/dib_girable.h"
#include "graphics/idc_coord.h"
#include "services/config.h"
#include "vector/capa_polilineas.h"
#include "vector/dib_vect.h"

namespace {

constexpr uint32_t kBlanco = 0x00FFFFFF;
constexpr uint32_t kMagenta = 0x00FF00FF;
// Bit of the shortest-route setting that shows the route's roads highlighted.
constexpr int kRutaResaltada = 0x40;
// The outer and inner strokes of a double line drawn in two passes.
constexpr int kEstiloExterior = 1235;
constexpr int kEstiloInterior = 1236;
// Points closer than this (|dx| + |dy|, pixels) to the last one kept are dropped.
constexpr int kSeparacionMinima = 10;

// A colour whose top byte is 0xFF counts as unset and yields the default: 0xFFFFFFFF gives
// `defecto`, 0x000000FF stays.
uint32_t Color_O(uint32_t c, uint32_t defecto) { return c < 0xFF000000u ? c : defecto; }

bool Solapa(const BoxD& a, const BoxD& b) {
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax;
}

// Takes the edge codes of Fuera_Pantalla: 1 faces 2 and 4 faces 8, and one facing pair is enough,
// as with 5 and 2. A segment between two such points may cross the screen although both ends are
// off it.
bool Opuestos(int a, int b) {
  return ((a & 1) && (b & 2)) || ((a & 2) && (b & 1)) || ((a & 4) && (b & 8)) || ((a & 8) && (b & 4));
}

}  // namespace

// In perspective the pen keeps the layer's minimum width, because Dibuja_Perspectiva works out the
// real width at each end of each segment.
TPlumaFast Pluma_Fast(const TCapaPolilineas* capa, double escala, bool perspectiva, bool ruta, int pasada) {
  TPlumaFast p;
  double metros = -1.0, minimo = 1;
  if (capa != nullptr) {
    p.color = Color_O(capa->estilo.color, 0);
    p.color_2 = Color_O(capa->estilo.color_2, kBlanco);
    p.estilo = capa->estilo.estilo_linea;
    metros = capa->estilo.ancho_metros;
    minimo = capa->estilo.ancho_minimo;
  }
  double ancho = perspectiva ? minimo : std::max(escala * metros, minimo);
  // Below 3 pixels a style above 5 turns solid. A thin double line takes its inner colour unless
  // that is white, and since its style is now 0, both passes draw it alike.
  if (ancho < 3 && p.estilo > 5 && !perspectiva) {
    if (p.estilo == 6 && p.color_2 != kBlanco) p.color = p.color_2;
    p.estilo = 0;
  }
  if (ruta && (Config().Params_Shortest_Route.Value() & kRutaResaltada) != 0) p.color = p.color_2 = kMagenta;
  if (p.estilo == 6) {
    p.estilo = pasada == 0 ? kEstiloExterior : kEstiloInterior;
    if (pasada != 0) p.color = p.color_2;
  }
  if (p.estilo < 0) p.estilo = 0;
  // Even widths drop to the odd one below: 6.7 gives 5, and 0 gives -1, which is then lifted to 1.
  int entero = static_cast<int>(ancho);
  if (entero % 2 == 0) --entero;
  p.ancho = std::max(entero, 1);
  return p;
}

int Fuera_Pantalla(const vector2D& p, bool aceptado, const RectI& r) {
  if (!aceptado) return 16;
  int f = 0;
  // The negated tests make a NaN count as outside. Column 0 and row 0 are already beyond their
  // edges; only `right` and `bottom` of the rectangle are used. On 800 by 600 the point (-5, 700)
  // gives 1 | 8 = 9.
  if (!(p.x > 0)) f |= 1;
  if (!(p.x < r.right)) f |= 2;
  if (!(p.y > 0)) f |= 4;
  if (!(p.y < r.bottom)) f |= 8;
  return f;
}

// Cuts a line into the stretches that can reach the screen, each with one point off screen at
// either end where the line has one, so the stroke runs up to the edge. With codes 1, 0, 0, 2, 2,
// 2 and points far apart there is one run, of indices 0, 1, 2, 3.
void Tramos_Visibles(const std::vector<vector2D>& q, const std::vector<int>& fuera, std::vector<int>& indices,
                     std::vector<TTramoFast>& tramos) {
  const int n = static_cast<int>(q.size());
  tramos.clear();
  indices.clear();
  thread_local std::vector<char> visible;
  visible.assign(static_cast<size_t>(n), 0);
  // A hidden point counts as visible when the segment that arrives at it joins opposite sides, or
  // a long segment crossing the whole screen would be lost. Code 16 says nothing about sides, so
  // it rules this out.
  for (int i = 0; i < n; ++i)
    visible[i] = fuera[i] == 0 || (i > 0 && (fuera[i] & 16) == 0 && (fuera[i - 1] & 16) == 0 &&
                                   Opuestos(fuera[i], fuera[i - 1]));
  int i = 0;
  while (i < n) {
    while (i < n && !visible[i]) ++i;
    if (i >= n) break;
    TTramoFast t;
    t.inicio = static_cast<int>(indices.size());
    if (i > 0) indices.push_back(i - 1);
    indices.push_back(i);
    int ultimo = i;
    int j = i + 1;
    for (; j < n; ++j) {
      if (!visible[j] && !visible[j - 1]) break;
      // Measured from the last point kept, not the previous one, so short steps add up: at 4
      // pixels a step, 4 and 8 are dropped and 12 is kept. A hidden point, the one after it and
      // the line's last are kept at any distance.
      const bool cerca = std::fabs(q[j].x - q[ultimo].x) + std::fabs(q[j].y - q[ultimo].y) < kSeparacionMinima;
      if (visible[j] && visible[j - 1] && cerca && j != n - 1) continue;
      indices.push_back(j);
      ultimo = j;
    }
    t.cuenta = static_cast<int>(indices.size()) - t.inicio;
    tramos.push_back(t);
    i = j + 1;
  }
}

void TDibVect::Dibuja(IDCcoord& vista, const RectI& pantalla, const BoxD& vista_caja, int pasada, int modo,
                      double mpp) {
  const bool perspectiva = vista.IsPerspective();
  if (pasada != 0) {
    vista.CreateFont("Arial", 11 * std::max(1, vista.SizeFactor()), 0);
    vista.SetTextColor(TColorIG::Black);
    vista.SetBkColor(TColorIG::White);
    vista.SetBkMode(kBkTransparent);
  }
  for (int i = 0; i < Num_Polilineas(); ++i) {
    const TPolilineaFast& p = polilineas_[static_cast<size_t>(i)];
    // In perspective the scale changes with the row, so the layer's test is left to the methods
    // that draw each element.
    if (p.capa != nullptr && !perspectiva && !p.capa->Visible_A_Escala(mpp)) continue;
    Dibuja_Polilinea(vista, pantalla, vista_caja, i, pasada, modo, mpp);
  }
  if (etiquetas_.empty() || (pasada != 1 && pasada != -1) || perspectiva) return;
  for (const TLabelFast& e : etiquetas_)
    if (e.capa == nullptr || e.capa->Visible_A_Escala(mpp))
      Dibuja_Etiqueta(vista, vista_caja, e.x, e.y, e.texto.Text(), e.capa, mpp);
}

void TDibVect::Dibuja_Polilinea(IDCcoord& vista, const RectI& pantalla, const BoxD& vista_caja, int i, int pasada,
                                int modo, double mpp) {
  const TPolilineaFast& p = polilineas_[static_cast<size_t>(i)];
  const int n = p.Num_Puntos();
  if (n == 0 || (pasada == 1 && p.Es_Area()) || (pasada == 0 && n == 1)) return;
  if (!Solapa(p.caja, vista_caja)) return;
  if (p.Es_Area()) {
    if (modo != 2) Dibuja_Area(vista, pantalla, p, mpp);
    return;
  }
  if (modo == 1) return;
  const int estilo_capa = p.capa != nullptr ? p.capa->estilo.estilo_linea : 0;
  // In pass 0 only style 6 goes on, for its casing; pass 1 lays the inner strokes and the other
  // lines on top, so a casing does not cut across them at crossings.
  if (pasada == 0 && estilo_capa != 6) return;
  const bool perspectiva = vista.IsPerspective();
  const TPlumaFast pluma = Pluma_Fast(p.capa, vista.GetScaleAtRow(0), perspectiva, p.Resaltada_Ruta(), pasada);
  const PointF* a = puntos_.data() + p.primero;
  if (n == 1) {
    if (pasada == 1) Dibuja_Etiqueta(vista, vista_caja, a[0].x, a[0].y, Nombre(i), p.capa, mpp);
    return;
  }
  const bool superficie = vista.HasSurface565();
  // Without the 16-bit surface the double line's inner stroke is the canvas's
  // inner-line style over the outer stroke drawn plain.
  int estilo = pluma.estilo;
  if (!superficie && estilo == kEstiloExterior) estilo = 0;
  if (!superficie && estilo == kEstiloInterior) estilo = kStyleInnerOnly;
  vista.SetPen(TColorIG(pluma.color), static_cast<int>(pluma.ancho), estilo);
  if (!superficie && estilo >= 6) vista.SetBrush(TColorIG(estilo == kStyleInnerOnly ? pluma.color : pluma.color_2));
  // Work buffers kept from one polyline to the next: no allocation per line.
  thread_local std::vector<vector2D> q;
  thread_local std::vector<int> fuera, indices;
  thread_local std::vector<TTramoFast> tramos;
  q.resize(static_cast<size_t>(n));
  fuera.resize(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j) {
    const bool ok = vista.WorldToDeviceFront(vector2D(a[j].x, a[j].y), q[j]);
    fuera[j] = Fuera_Pantalla(q[j], ok, pantalla);
  }
  if (superficie) {
    indices.clear();
    for (int j = 0; j < n; ++j) indices.push_back(j);
    tramos.assign(1, TTramoFast{0, n});
  } else {
    Tramos_Visibles(q, fuera, indices, tramos);
  }
  for (TTramoFast t : tramos) {
    // A point behind the viewer has no place on the screen: a run does not start there.
    if (perspectiva && t.cuenta > 0 && (fuera[indices[t.inicio]] & 16) != 0) {
      ++t.inicio;
      --t.cuenta;
    }
    if (t.cuenta < 2) continue;
    PointI* r = vista.PointBuffer(t.cuenta);
    if (r == nullptr) return;
    for (int k = 0; k < t.cuenta; ++k) r[k] = RoundPixel(q[indices[t.inicio + k]]);
    if (perspectiva) {
      const double metros = p.capa != nullptr ? p.capa->estilo.ancho_metros : -1.0;
      Dibuja_Perspectiva(vista, pantalla, p, r, t.cuenta, metros, pluma.ancho);
    } else {
      vista.StyledPolyline(r, t.cuenta, nullptr, static_cast<int>(pluma.ancho));
    }
  }
}

// Draws each segment as a strip whose two ends have the width of their own rows. `anterior` tells
// whether the segment before was drawn, so that a shared joint gets its circle once and a new
// stretch gets one at its start.
void TDibVect::Dibuja_Perspectiva(IDCcoord& vista, const RectI& pantalla, const TPolilineaFast& p, const PointI* q,
                                  int n, double metros, double minimo) {
  const int limite = 2 * pantalla.bottom, horizonte = vista.HorizonRow();
  bool anterior = false;
  for (int k = 0; k + 1 < n; ++k) {
    PointI a = q[k], b = q[k + 1];
    if ((a.y > limite && b.y > limite) || (a.y < horizonte && b.y < horizonte)) {
      anterior = false;
      continue;
    }
    // An end beyond twice the bottom row, or above the horizon, comes back to
    // that row along the segment.
    auto recorta = [](PointI& x, const PointI& y, int fila) {
      // Equal rows would divide by zero. With x at (240, 900), y at (0, 100) and row 500, t is 400
      // / 800 and x moves to (120, 500).
      if (x.y == y.y) return;
      const double t = double(fila - y.y) / double(x.y - y.y);
      x = PointI(y.x + TruncToInt((x.x - y.x) * t), fila);
    };
    if (a.y > limite) recorta(a, b, limite);
    if (b.y > limite) recorta(b, a, limite);
    if (a.y < horizonte) recorta(a, b, horizonte);
    if (b.y < horizonte) recorta(b, a, horizonte);
    const double sa = vista.GetScaleAtRow(a.y), sb = vista.GetScaleAtRow(b.y);
    const bool dibuja = p.capa != nullptr ? p.capa->Visible_A_Escala(2.0 / std::max(sa, sb))
                                          : (a.y > vista.HorizonRow() || b.y > vista.HorizonRow());
    if (!dibuja) {
      anterior = false;
      continue;
    }
    // At 0.5 pixels per metre a line of 20 metres is 10 pixels wide and its joint circle has
    // radius 3. Without a layer `metros` is -1 and the minimum width applies.
    const int wa = std::max({static_cast<int>(sa * metros), static_cast<int>(minimo), 1});
    const int wb = std::max({static_cast<int>(sb * metros), static_cast<int>(minimo), 1});
    vista.TaperedSegment(a, wa, b, wb);
    if (wa > 8 && !anterior) vista.FilledCircle(a, wa / 3);
    if (wb > 8) vista.FilledCircle(b, wb / 3);
    anterior = true;
  }
}

void TDibVect::Dibuja_Area(IDCcoord& vista, const RectI& pantalla, const TPolilineaFast& p, double) {
  const int n = p.Num_Puntos();
  const bool perspectiva = vista.IsPerspective();
  PointI* r = vista.PointBuffer(n + 1);
  if (r == nullptr) return;
  const PointF* a = puntos_.data() + p.primero;
  for (int j = 0; j < n; ++j) {
    vector2D d;
    vista.WorldToDeviceFront(vector2D(a[j].x, a[j].y), d);
    r[j] = RoundPixel(d);
  }
  if (perspectiva) {
    // The row of the first vertex stands for the whole area in the scale test; with no layer,
    // nothing is drawn in perspective.
    if (p.capa == nullptr || !p.capa->Visible_A_Escala(2.0 / vista.GetScaleAtRow(r[0].y))) return;
    const int limite = 10 * pantalla.bottom;
    for (int j = 0; j < n; ++j) r[j].y = std::min(r[j].y, limite);
  }
  // Closes after the rows are limited, so that the last point matches the first as changed.
  r[n] = r[0];
  if (p.capa != nullptr) {
    const TEstiloPolilinea& e = p.capa->estilo;
    vista.SetPen(TColorIG(Color_O(e.color, 0)), 1, kPenSolid);
    vista.SetBrush(TColorIG(Color_O(e.color_2, kBlanco)));
    // A translucent fill: the outline alone, as the polylines of zone maps show it.
    if (e.opacidad_relleno > 0.0001 && e.opacidad_relleno < 0.999 && n > 2) {
      vista.StyledPolyline(r, n + 1, nullptr, 1);
      return;
    }
    if (e.estilo_relleno == 1) {
      vista.StyledPolyline(r, n + 1, nullptr, 1);
      return;
    }
  } else {
    vista.SetPen(TColorIG::Black, 1, kPenSolid);
    vista.SetBrush(TColorIG::White);
  }
  vista.Polygon(r, n + 1);
}

void TDibVect::Dibuja_Etiqueta(IDCcoord& vista, const BoxD& vista_caja, float x, float y, const char* texto,
                               const TCapaPolilineas* capa, double) {
  if (x < vista_caja.xmin || x > vista_caja.xmax || y < vista_caja.ymin || y > vista_caja.ymax) return;
  vector2D d;
  vista.WorldToDeviceFront(vector2D(x, y), d);
  PointI p = RoundPixel(d);
  if (capa != nullptr) {
    // On a flat view Dibuja has already made the scale test; here it uses the label's own row.
    if (vista.IsPerspective() && !capa->Visible_A_Escala(2.0 / vista.GetScaleAtRow(p.y))) return;
    TDibIGGirable* s = capa->estilo.simbolo;
    if (s != nullptr && s->GetDib() != nullptr) {
      const int f = std::max(1, vista.SizeFactor());
      const int w = s->GetWidth(), h = s->GetHeight();
      // The far edges are the near ones plus the full size, because halving truncates: a width of
      // 5 at factor 1 runs from -2 to +3.
      vista.DrawImage(RectI(p.x - w * f / 2, p.y - h * f / 2, p.x - w * f / 2 + w * f, p.y - h * f / 2 + h * f),
                      RectI(0, 0, w, h), s);
      p.x += w / 2;
    }
    // Zero leaves the symbol alone, without text.
    if (capa->flag_1118 == 0) return;
  }
  if (texto != nullptr && *texto != 0) vista.TextOut(p, texto);
}
