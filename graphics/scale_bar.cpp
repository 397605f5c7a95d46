/*
 * Draws the distance bar in a corner of the map view and builds the texts and choices that
 * describe a scale. The bar begins as a nominal run of 50 size units; MeasureScaleBar turns that
 * run into a ground distance, rounds it and moves the run's end to match. Cells, outline and label
 * are then all placed from the adjusted width. The choice list is separate from the bar and gets
 * its ratio texts from ScaleText.
 */
#include "graphics/scale_bar.h"

#include <cstdio>

#include "core/units.h"
#include "geodesy/distancias.h"
#include "graphics/map_view.h"
#include "services/config.h"
#include "services/idioma.h"

namespace {

// Multipliers of the size unit.
constexpr int kLength = 50;
constexpr int kMargin = 10;
constexpr int kCell = 4;

const char* const kSeccion = "ZarerADE";
constexpr int kTextoCualquiera = 143;
constexpr int kTextoMenosDetalle = 144;
constexpr int kTextoMasDetalle = 145;
constexpr int kTextoVista = 185;

void DrawCells(IDC& dc, const PointI& p0, int w, int u) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 2; ++j) {
      const TColorIG c = (i + j) % 2 ? TColorIG::White : TColorIG::Black;
      dc.SetBrush(c);
      // Multiplying before dividing makes neighbouring cells share an edge and the last one end
      // exactly at w: a width of 50 gives edges at 0, 12, 25, 37 and 50.
      dc.SetPen(c, 1, 0);
      const int top = p0.y + kCell * u * j;
      dc.Rectangle(RectI(p0.x + (i * w) / 4, top, p0.x + ((i + 1) * w) / 4, top + kCell * u));
    }
}

void DrawOutline(IDC& dc, const PointI& p0, const PointI& p1, int u) {
  dc.SetPen(TColorIG::Black, 1, 0);
  for (int k = 0; k < 3; ++k) dc.Line(p0.x, p0.y + kCell * u * k, p1.x, p1.y + kCell * u * k);
  for (int x : {p0.x, p1.x}) {
    dc.MoveTo(PointI(x, p0.y - 5 * u));
    dc.LineTo(x, p0.y + 13 * u);
  }
}

}  // namespace

void DrawScaleBar(IDC_Tarvolin& view, bool left) {
  if (Config().Map_Scale_Roler.Value()) DrawScaleBarAt(view, left);
}

bool MeasureScaleBar(const PointI& start, PointI& end, double& distance, DString& text, const IDCcoord& view) {
  TPuntoCoord a, b;
  if (!view.ScreenToWorld(start, a) || !view.ScreenToWorld(end, b)) return false;
  const double d = Distancia(a, b, IDCcoord::kDistanceMethod);
  // Written as a negation so that a NaN distance is refused too; the division by d below needs a
  // positive value.
  if (!(d > 0.0001)) return false;
  double value = d;
  int unit = 0;
  // The call rounds value and picks its unit in place, so n is the rounded length in metres. If 50
  // pixels cover 1200 m and the label rounds to 1000 m, end.x lands 41 pixels from start.
  FormatDistance(value, unit, text, true, true, true);
  const double n = value * UnitFactor(unit);
  end.x = TruncToInt((end.x - start.x) * n / d + start.x);
  distance = n;
  return true;
}

void DrawScaleBarAt(IDC_Tarvolin& view, bool left) {
  const RectI& R = view.view_rect;
  const int u = view.SizeFactor();
  // The end ticks reach 13 units below this row, so 14 keeps them inside the view.
  const PointI p0 = left ? PointI(R.left + kMargin * u, R.bottom - 14 * u)
                         : PointI(R.right - (kLength + kMargin) * u, R.bottom - 14 * u);
  // The length is measured across the middle of the view, not under the bar: a
  // view of many degrees stretches towards its edges (at a pole's row 50 pixels
  // are a few km of a view thousands of km wide). A tilted view's scale changes
  // with the row, so there it is measured along the bar's row.
  const int row = view.IsPerspective() ? p0.y : (R.top + R.bottom) / 2;
  const PointI start((R.left + R.right - kLength * u) / 2, row);
  PointI end(start.x + kLength * u, row);
  double distance = 0;
  DString text;
  if (!MeasureScaleBar(start, end, distance, text, view)) return;
  const int w = end.x - start.x;
  const PointI p1(p0.x + w, p0.y);
  DrawCells(view, p0, w, u);
  DrawOutline(view, p0, p1, u);
  view.CreateFont("Arial", 14 * u, 700);
  view.SetBkColor(TColorIG::White);
  view.SetBkMode(kBkOpaque);
  view.SetTextColor(TColorIG::Black);
  const PointI extent = view.GetTextExtent(text.Text());
  view.TextOut(p0.x + w / 2 - extent.x / 2, p0.y - 16 * u, text.Text());
}

void ScaleText(int denominator, DString& out, double reference, bool invert, bool pixelOnly) {
  const double m = denominator * 0.0001;
  const int decimals = m > 4 ? 0 : (m > 1 ? 1 : 2);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f m/pix   ", decimals, m);
  out = buf;
  if (pixelOnly) {
    out += LanguageText(kSeccion, kTextoVista);
    return;
  }
  out += "1:";
  out.AppendInt(denominator);
  if (reference > 1e-5) {
    // Fewer metres per pixel means more detail, so a scale finer than the reference gets that
    // text; an equal one counts as less.
    bool more = reference > m;
    if (invert) more = !more;
    out += " (";
    out += LanguageText(kSeccion, more ? kTextoMasDetalle : kTextoMenosDetalle);
    out += ")";
  }
}

void FillScaleList(const IDCcoord& view, std::vector<TScaleChoice>& list, bool& hasCurrent, double current,
                   bool invert) {
  double r = view.GetScale();
  // Turns the view's scale into metres per pixel. A zero stays zero, which drops both the
  // comparisons and the view's own entry.
  if (r > 1e-6) r = 1.0 / r;
  list.clear();
  list.push_back({0.0, LanguageText(kSeccion, kTextoCualquiera)});
  hasCurrent = false;
  auto add = [&](double valor, int d, bool pixelOnly) {
    TScaleChoice c;
    c.valor = valor;
    ScaleText(d, c.texto, r, invert, pixelOnly);
    list.push_back(c);
  };
  if (current > 1e-8) {
    // The entry keeps the exact value while its text truncates: 2.34567 shows as 1:23456.
    add(current, TruncToInt(current * 10000), false);
    hasCurrent = true;
  }
  if (r > 1e-7) add(r, TruncToInt(r * 10000), true);
  for (int h = 1000000; h > 999; h /= 10) {
    add(5 * h * 0.0001, 5 * h, false);
    add(2 * h * 0.0001, 2 * h, false);
    add(h * 0.0001, h, false);
  }
}
