// Drawing of the vector map's polyline: the style rules (pure functions) and
// the painting of lines, areas, meshes and point features.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/color.h"
#include "graphics/canvas.h"
#include "graphics/dib_girable.h"
#include "graphics/idc_coord.h"
#include "vector/capa_polilineas.h"
#include "vector/dibujo_polilinea.h"
#include "vector/etiquetas_colocadas.h"
#include "vector/polilinea.h"

namespace {

// A colour with a top byte of 0xFF is unset, by the same bound as in the field values: 0x00FFFFFF
// is defined, 0xFFFFFFFF is not.
bool Definido(uint32_t color) { return color < 0xFF000000u; }

// Red sits in the low byte of a colour, as in a Windows COLORREF, which is why 0x000000FF is red.
constexpr uint32_t kBlanco = 0x00FFFFFF;
constexpr uint32_t kRojo = 0x000000FF;

}  // namespace

// Starts from the polyline's own style, fills what is unset from the layer, and then puts defaults
// where both are silent. What counts as unset depends on the field: colours go by Definido, widths
// and styles by zero or less, the symbol by null.
TEstiloEfectivo Estilo_Efectivo(const TEstiloPolilinea* propio, const TEstiloPolilinea* capa) {
  // A default-built style takes the place of a missing one, so the code below has a single path
  // for both cases.
  static const TEstiloPolilinea kUnset;
  const TEstiloPolilinea& p = propio != nullptr ? *propio : kUnset;
  TEstiloEfectivo e;
  e.color = p.color;
  e.color_2 = p.color_2;
  e.ancho_metros = p.ancho_metros;
  e.ancho_minimo = p.ancho_minimo;
  e.estilo_linea = p.estilo_linea;
  e.estilo_relleno = p.estilo_relleno;
  e.simbolo = p.simbolo;
  if (capa != nullptr) {
    const TEstiloPolilinea& l = *capa;
    if (!Definido(e.color) && Definido(l.color)) e.color = l.color;
    if (!Definido(e.color_2) && Definido(l.color_2)) e.color_2 = l.color_2;
    if (e.ancho_metros <= 0 && l.ancho_metros > 0) e.ancho_metros = l.ancho_metros;
    if (e.ancho_minimo <= 0 && l.ancho_minimo > 0) e.ancho_minimo = l.ancho_minimo;
    if (e.estilo_linea <= 0 && l.estilo_linea > 0) e.estilo_linea = l.estilo_linea;
    // Unlike the pen style, a layer fill of 0 is accepted too, so -1 here and 0 in the layer give
    // 0. An own fill of 0 yields to the layer's, for example to 1.
    if (e.estilo_relleno <= 0 && l.estilo_relleno >= 0) e.estilo_relleno = l.estilo_relleno;
    if (e.simbolo == nullptr) e.simbolo = l.simbolo;
  }
  if (!Definido(e.color)) e.color = 0;
  if (!Definido(e.color_2)) e.color_2 = 0;
  if (e.estilo_linea < 0) e.estilo_linea = 0;
  // Only a negative minimum becomes 1. A minimum of 0 stays, and with a real width that also
  // scales to 0 pixels Dibuja draws no flat line at all. The fill style is not corrected here and
  // may still be -1, which Dibuja treats as any fill other than 1.
  if (e.ancho_minimo < 0) e.ancho_minimo = 1;
  return e;
}

// The area's style follows other priorities than Estilo_Efectivo: the layer's fill style and
// widths, when set, replace the polyline's own, while colours and pen style come from the layer
// only where the polyline has none. The two functions can thus give different fills for the same
// pair of styles.
TEstiloArea Estilo_Area(const TEstiloPolilinea* propio, const TEstiloPolilinea* capa) {
  static const TEstiloPolilinea kUnset;
  const TEstiloPolilinea& p = propio != nullptr ? *propio : kUnset;
  TEstiloArea a;
  a.opacidad = p.opacidad_relleno;
  a.color = p.color;
  a.color_2 = p.color_2;
  a.estilo_relleno = p.estilo_relleno;
  a.ancho_minimo = p.ancho_minimo;
  a.estilo_linea = p.estilo_linea;
  a.ancho_metros = static_cast<int>(p.ancho_metros);
  if (capa != nullptr) {
    const TEstiloPolilinea& l = *capa;
    // An opacity of the polyline's own in the usual band stands.
    if (l.opacidad_relleno >= 0 && !(a.opacidad >= 0.01 && a.opacidad <= 0.99)) a.opacidad = l.opacidad_relleno;
    if (!Definido(a.color) && Definido(l.color)) a.color = l.color;
    if (!Definido(a.color_2) && Definido(l.color_2)) a.color_2 = l.color_2;
    // With an own fill of 2 and a layer fill of 0 the result is 0 here, whereas Estilo_Efectivo
    // keeps the 2.
    if (l.estilo_relleno >= 0) a.estilo_relleno = l.estilo_relleno;
    // The test is made on whole metres, so a layer width of 0.8 counts as 0 and replaces nothing.
    if (static_cast<int>(l.ancho_metros) > 0) a.ancho_metros = static_cast<int>(l.ancho_metros);
    if (l.ancho_minimo > 0) a.ancho_minimo = l.ancho_minimo;
    if (l.estilo_linea > 0 && a.estilo_linea <= 0) a.estilo_linea = l.estilo_linea;
  }
  // The second colour is the fill here, and its default is white; Estilo_Efectivo defaults it to
  // black.
  if (!Definido(a.color_2)) a.color_2 = kBlanco;
  if (!Definido(a.color)) a.color = 0;
  if (a.estilo_relleno < 0) a.estilo_relleno = 0;
  return a;
}

// Gives the step between drawn vertices, 1 meaning all of them. The aim is about two pixels
// between kept vertices: 5000 points over 10000 m at 0.1 pixels per metre are 0.2 pixels apart on
// average, so the step is 10.
int Paso_Adelgazado(int n, double longitud, double escala, bool con_partes, int modo) {
  int g = 1;
  if (n >= 2 && longitud > 0) {
    const double ms = longitud / n * escala;
    // Both bounds keep the quotient within the range of int. A spacing too small to divide by
    // leaves the step at 1, and the next rule sets it by the number of points.
    if (ms > 1e-6) g = std::max(1, static_cast<int>(std::min(2.0 / ms, 1e9)));
  }
  // Whatever the spacing, a long line is cut to roughly 3000 vertices: 9000 points give a step of
  // at least 3.
  if (n >= 3000 || !con_partes) g = std::max(g, n / 3000);
  if (modo == TPolilineaVectorial::kModoResaltado) g = 1;
  // This rule goes last because it must hold in every mode: below 3000 points Dibuja draws part by
  // part with the counts in partes_, and these fit only if no vertex is dropped. Its bound has to
  // agree with the one there.
  if (n < 3000 && con_partes) g = 1;
  return g;
}

// Lists the indices to draw: each g-th one, then the last vertex whatever the step, then 0 again
// to close. With n = 10 and g = 4 that is 0, 4, 8, 9, and 0 when closing.
std::vector<int> Vertices_Dibujo(int n, int g, bool cerrar) {
  std::vector<int> v;
  if (n <= 0) return v;
  g = std::max(1, g);
  v.reserve(static_cast<size_t>(n / g + 2));
  for (int i = 0; i < n - 1; i += g) v.push_back(i);
  v.push_back(n - 1);
  if (cerrar) v.push_back(0);
  return v;
}

TPlumaLinea Pluma_Linea(const TEstiloEfectivo& e, double escala) {
  TPlumaLinea p;
  p.color = e.color;
  p.interior = e.color_2;
  p.estilo = e.estilo_linea;
  p.ancho = std::max(static_cast<int>(escala * e.ancho_metros), e.ancho_minimo);
  // A composite pen needs room for its inner line.
  if (p.ancho < 3 && p.estilo >= 6) {
    // Below 3 pixels a composite pen turns into the plain style 0. Style 6 then shows its inner
    // colour unless that is white; the other styles keep the outer one.
    if (p.estilo == 6 && e.color_2 != kBlanco) p.color = e.color_2;
    p.estilo = 0;
  }
  return p;
}

// Without a label style the letter has a fixed height and is shown at any scale. With one, the
// height follows the map and names under 8 pixels are dropped: size 20 gives 8 at scale 0.25 and
// is drawn, but 6 at scale 0.2 and is not.
bool Letra_Etiqueta(const TEtiquetaPolilinea* etiqueta, double escala, int factor, TLetraEtiqueta& letra) {
  if (etiqueta == nullptr) {
    letra = {"Arial", 10 * factor};
    return true;
  }
  letra = {etiqueta->fuente, static_cast<int>(etiqueta->tamanyo * escala * 1.6)};
  return letra.alto >= 8;
}

void TPolilineaVectorial::Dibuja(IDCcoord* vista, int flags) {
  if (vista == nullptr) return;
  // Bit 1 wins when both bits are set.
  const int modo = (flags & 1) != 0 ? kModoResaltado : (flags & 2) != 0 ? kModoContraste : kModoNormal;
  Dibuja(*vista, modo, nullptr, true);
}

// Resolves the style and then chooses the route: a single point goes to Dibuja_Punto, an area with
// a fill to Dibuja_Area, and lines and plain outlines are drawn here. All routes read the
// projected points in vista_.
void TPolilineaVectorial::Dibuja(IDCcoord& vista, int modo, const TEstiloPolilinea* capa_estilo, bool prueba,
                                 TEtiquetasColocadas* etiquetas) {
  // A style passed by the caller comes before that of the polyline's own layer.
  const TEstiloPolilinea* l = capa_estilo != nullptr ? capa_estilo : capa != nullptr ? &capa->estilo : nullptr;
  const int n = Num_Puntos();
  if (n == 0) return;
  if (prueba) {
    // The scale limit holds in normal mode only, so a highlighted polyline shows at any scale.
    if (!Visible_Escala(vista) && modo == kModoNormal) return;
    if (!Calcula_Proyectados(vista.GetProyeccion())) return;
  }
  // With prueba false nothing is projected here, so the caller must have done it. If the counts
  // differ nothing is drawn, since the indices below would run past the projected points.
  if (static_cast<int>(vista_.puntos.size()) != n) return;
  TEstiloEfectivo e = Estilo_Efectivo(Estilo(), l);
  const double escala = vista.GetScale();
  if (n == 1) {
    Dibuja_Punto(vista, modo, e, etiquetas);
    return;
  }
  if (tipo == kPolArea || tipo == kPolMalla) {
    // Fill style 1 means outline only. Forcing it in the other modes skips Dibuja_Area, so a
    // highlighted area is drawn as a line by the code below.
    if (modo != kModoNormal) e.estilo_relleno = 1;
    if (e.estilo_relleno != 1) {
      Dibuja_Area(vista, modo, l);
      if (modo == kModoNormal) return;
    }
  }
  // A minimum of 1 becomes 3, which is also the width from which Pluma_Linea keeps a composite
  // pen.
  if (modo == kModoResaltado && e.ancho_minimo >= 1) e.ancho_minimo += 2;
  if (modo == kModoContraste) {
    e.ancho_minimo = 1;
    e.color = TColorIG(e.color).Contrast().Value();
    e.color_2 = TColorIG(e.color_2).Contrast().Value();
  }
  const int g = Paso_Adelgazado(n, Longitud(), escala, Tiene_Partes(), modo);
  // A mesh is not closed: its points are groups of four corners, not one ring.
  const bool cerrar = tipo == kPolLineaCerrada || tipo == kPolArea;
  const std::vector<int> indices = Vertices_Dibujo(n, g, cerrar);
  const int m = static_cast<int>(indices.size());
  PointI* pantalla = vista.PointBuffer(m);
  if (pantalla == nullptr) return;
  if (vista.IsPerspective()) {
    // Points above the horizon row (or behind the viewer) are moved along
    // their segments onto that row.
    std::uint8_t* visibles = vista.FlagBuffer(m);
    if (visibles == nullptr) return;
    const int horizonte = vista.HorizonRow();
    for (int k = 0; k < m; ++k) {
      const bool delante = vista.WorldToPixelFront(vista_.puntos[indices[k]], pantalla[k]);
      // Screen rows grow downwards, so a row number at or above the horizon's means below it on
      // the screen.
      visibles[k] = delante && pantalla[k].y >= horizonte ? 1 : 0;
    }
    // No pointers are passed: the call works on the view's own point and flag buffers, which is
    // why both were filled in place above.
    vista.ClipPointsToRow(m, horizonte, cerrar);
  } else {
    for (int k = 0; k < m; ++k) vista.ProjectedToScreen(vista_.puntos[indices[k]], pantalla[k]);
  }
  // Has to come after the changes for highlight and contrast, because the pen copies its colours
  // and width from e.
  const TPlumaLinea pluma = Pluma_Linea(e, escala);
  vista.SetPen(TColorIG(pluma.color), pluma.ancho, pluma.estilo);
  if (pluma.estilo >= 6) vista.SetBrush(TColorIG(pluma.interior));
  if (vista.IsPerspective() && e.ancho_metros > 0.5) {
    // Here the pen's width follows the distance to the viewer. Beyond 15000 vertices the minimum
    // width falls to 1.
    vista.PolylineWorldWidth(pantalla, m, e.ancho_metros, m > 15000 ? 1 : e.ancho_minimo);
  } else if (pluma.ancho >= 1) {
    // The same condition under which Paso_Adelgazado returns 1, so the counts in partes_ match the
    // buffer. The extra closing point, if there is one, lies behind the last part.
    if (Tiene_Partes() && n < 3000) {
      // Unthinned: each part alone, closed by its own closing copy.
      vista.StyledPolyPolyline(pantalla, partes_.data(), static_cast<int>(partes_.size()));
    } else {
      vista.StyledPolyline(pantalla, m, nullptr, pluma.ancho);
    }
  }
  // Kilometre marks.
  if (tipo_aux_ == 2 && vista.MetresPerPixel() < 10) {
    vista.SetPen(TColorIG(kRojo), 1, kPenSolid);
    vista.SetBrush(TColorIG(kRojo));
    vista.SetBkColor(TColorIG::White);
    for (int i = 0; i < n; ++i) {
      const double valor = Punto(i).valor_extra;
      // Values of -0.5 or less stand for a vertex without a mark; 0 is a valid kilometre. All
      // vertices are looked at, including those that thinning left out of the line.
      if (valor <= -0.5) continue;
      PointI p;
      if (!vista.ProjectedToScreen(vista_.puntos[i], p)) continue;
      vista.FilledCircle(p, 4);
      DString texto("pk");
      // The 0.1 makes up for rounding in the stored value: 11.9999 is written as 12 and 12.5 also
      // as 12.
      texto.AppendInt(static_cast<int>(valor + 0.1));
      vista.TextOut(p.x + 3, p.y + 3, texto.Text());
    }
  }
}

void TPolilineaVectorial::Dibuja_Punto(IDCcoord& vista, int modo, const TEstiloEfectivo& e,
                                       TEtiquetasColocadas* etiquetas) {
  PointI p;
  if (!vista.ProjectedToScreen(vista_.puntos[0], p)) return;
  const int f = std::max(1, vista.SizeFactor());
  vista.SetPen(TColorIG::Black, 1, kPenSolid);
  if (e.simbolo != nullptr && e.simbolo->GetDib() != nullptr) {
    const int w = e.simbolo->GetWidth(), h = e.simbolo->GetHeight();
    // The right and bottom edges are reckoned from the left and top ones, so an odd size keeps its
    // full extent: a width of 15 with f = 1 goes from p.x - 7 to p.x + 8.
    const RectI destino(p.x - w * f / 2, p.y - h * f / 2, p.x - w * f / 2 + w * f, p.y - h * f / 2 + h * f);
    vista.DrawImage(destino, RectI(0, 0, w, h), e.simbolo);
    p.x += w / 2;
  } else if (e.simbolo == nullptr && (Nombre().IsEmpty() || datos_ != nullptr)) {
    // A record of a table (a shapefile's place) is a place, named or not: its
    // mark shows where, its name goes beside it. A named point of any other
    // map is a label.
    vista.Cross(p, 10);
    vista.SetBrush(TColorIG::Black);
    vista.SetPen(TColorIG::Black, 1, kPenSolid);
    vista.Rectangle(RectI(p.x - 2, p.y - 2, p.x + 3, p.y + 3));
    if (!Nombre().IsEmpty()) p.x += 12 * f;
  }
  TLetraEtiqueta letra;
  if (!Nombre().IsEmpty() && Letra_Etiqueta(etiqueta_.get(), vista.GetScale(), f, letra)) {
    // The font must be chosen before GetTextExtent, which measures with the current one.
    vista.CreateFont(letra.cara, letra.alto, 400);
    // A name over one drawn before it in the same drawing is left out.
    bool libre = true;
    if (etiquetas != nullptr) {
      const PointI tamanyo = vista.GetTextExtent(Nombre().Text());
      // The answer of Coloca for the measured rectangle decides whether the name is drawn. Callers
      // that pass no etiquetas get each name, overlapping or not.
      libre = etiquetas->Coloca(RectI::FromSize(p, tamanyo.x, tamanyo.y));
    }
    if (libre) {
      vista.SetTextColor(TColorIG(e.color));
      vista.SetBkColor(TColorIG::White);
      vista.SetBkMode(kBkTransparent);
      vista.TextOut(p, Nombre().Text());
    }
  }
  if (modo != kModoNormal) {
    vista.SetPen(TColorIG(kRojo), modo == kModoResaltado ? 2 : 1, kPenSolid);
    vista.Circle(p, 5);
  }
}

// Paints a mesh as separate quadrilaterals and an area as a polygon, a polygon with parts, or only
// its outline. It takes its style from Estilo_Area instead of the one Dibuja resolved.
void TPolilineaVectorial::Dibuja_Area(IDCcoord& vista, int modo, const TEstiloPolilinea* l) {
  const int n = static_cast<int>(vista_.puntos.size());
  if (n < 3) return;
  const TEstiloArea a = Estilo_Area(Estilo(), l);
  const double escala = vista.GetScale();
  if (tipo == kPolMalla) {
    vista.SetPen(TColorIG(a.color), 1, kPenSolid);
    vista.SetBrush(TColorIG(a.color_2));
    // Four corners make one quadrilateral, and the loop asks for one more vertex after them: 9
    // points give the groups 0 to 3 and 4 to 7.
    for (int i = 0; i + 4 < n; i += 4) {
      PointI q[4];
      for (int k = 0; k < 4; ++k) vista.ProjectedToScreen(vista_.puntos[i + k], q[k]);
      vista.Polygon(q, 4);
    }
    return;
  }
  if (tipo != kPolArea) return;
  std::vector<PointI> pantalla;
  pantalla.reserve(static_cast<size_t>(n) + 1);
  for (int i = 0; i < n; ++i) {
    PointI p;
    vista.ProjectedToScreen(vista_.puntos[i], p);
    // Repeated pixels go, unless the parts count on every point.
    if (!Tiene_Partes() && !pantalla.empty() && pantalla.back() == p) continue;
    pantalla.push_back(p);
  }
  // Counted before the closing point is added, so m + 1 draws the closed ring, while the calls
  // with plain m leave that extra point out.
  const int m = static_cast<int>(pantalla.size());
  pantalla.push_back(pantalla.front());
  const int ancho = std::max(static_cast<int>(a.ancho_metros * escala), a.ancho_minimo);
  if (a.estilo_relleno > 0 && m > 1) {
    vista.SetPen(TColorIG(a.color), ancho, a.estilo_linea);
    vista.StyledPolyline(pantalla.data(), m + 1, nullptr, ancho);
    return;
  }
  const TColorIG relleno =
      modo == kModoResaltado ? TColorIG(a.color_2).ScaleBrightness(0.75) : TColorIG(a.color_2);
  vista.SetPen(TColorIG(a.color), ancho, a.estilo_linea);
  vista.SetBrush(relleno);
  if (m <= 1) return;
  // The outline alone takes the minimum width, at least 1, in place of the scaled real width set
  // above.
  if (Solo_Contorno(a.opacidad)) {
    vista.SetPen(TColorIG(a.color), std::max(a.ancho_minimo, 1), a.estilo_linea);
    if (Tiene_Partes()) vista.StyledPolyPolyline(pantalla.data(), partes_.data(), static_cast<int>(partes_.size()));
    else vista.StyledPolyline(pantalla.data(), m, nullptr, std::max(a.ancho_minimo, 1));
    return;
  }
  // The part counts index the points one by one, which is why repeated pixels were kept for
  // polylines with parts.
  if (Tiene_Partes()) vista.PolyPolygon(pantalla.data(), partes_.data(), static_cast<int>(partes_.size()));
  else vista.Polygon(pantalla.data(), m);
}

// Draws lines from the given screen point to the neighbours of vertex v, to show where its
// segments would run. An end vertex has one neighbour, and a single point is joined to its own
// place instead.
void TPolilineaVectorial::Dibuja_Seleccion(IDCcoord* vista, const PointI& punto, int v) {
  if (vista == nullptr || v < 0 || v >= Num_Puntos()) return;
  vista->SetPen(TColorIG::Black, 1, kPenSolid);
  PointI q;
  if (Num_Puntos() == 1) {
    if (vista->WorldToScreen(Punto(0), q)) vista->Line(q, punto);
    return;
  }
  for (int w : {v - 1, v + 1})
    if (w >= 0 && w < Num_Puntos() && vista->WorldToScreen(Punto(w), q)) vista->Line(q, punto);
}
