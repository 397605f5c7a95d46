// The drawing primitives of IDC: lines from the current position, polylines and
// polygons, rectangles, circles, arrows, the composite line styles and the label
// measurement. They draw with the selected pen and brush and go to the renderer or
// the canvas as the routing of idc.h says.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "graphics/idc.h"
#include "graphics/rgb565.h"
#include "platform/codepage.h"

void IDC::Line(const PointI& p1, const PointI& p2) {
  const PointI pair[2] = {p1, p2};
  DrawPolyline(pair, 2);
}

// Draws from the new point back to the current position and then moves there, so successive calls
// chain.
void IDC::LineTo(const PointI& p) {
  Line(p, position_);
  position_ = p;
}

// The end is kept unrounded in precise_, so a chain of short steps does not build up rounding
// error. It is separate from the position_ that LineTo uses.
void IDC::LineToDouble(const vector2D& v) {
  Line(precise_, v);
  precise_ = v;
}

// The renderer is used just for plain copy drawing. With another raster operation this gives null
// and callers fall back to the canvas, which applies the operation; null also comes back when
// there is no renderer.
Surface565* IDC::CopyRenderer() const {
  return dc_ == nullptr || dc_->GetROP2() == kRopCopyPen ? software_ : nullptr;
}

void IDC::DrawPolyline(const PointI* points, int n) {
  if (!points || n < 2) return;
  Surface565* renderer = CopyRenderer();
  if (!renderer) {
    if (dc_) dc_->Polyline(points, n);
    return;
  }
  // Pens wider than 6 would show notches where segments meet at an angle. A disc on each point
  // fills them and rounds the two ends; the loop covers all points but the last.
  const bool joints = renderer->PenWidth() > 6;
  for (int i = 1; i < n; ++i) {
    renderer->Segment(points[i - 1], points[i]);
    if (joints) renderer->Disc(points[i - 1]);
  }
  if (joints) renderer->Disc(points[n - 1]);
}

// Goes to the canvas even when a renderer is present, so without a canvas nothing is drawn.
void IDC::Polygon(const PointI* points, int n) {
  if (dc_ && points) dc_->Polygon(points, n);
}

// The first polygon takes the caller's brush and the later ones are painted white over it, so they
// look like holes but cover what was underneath. The brush is left white afterwards.
void IDC::PolyPolygon(const PointI* points, const int* counts, int m) {
  if (!points || !counts) return;
  for (int i = 0; i < m; ++i) {
    Polygon(points, counts[i]);
    // A negative count does not step back through the points.
    points += std::max(counts[i], 0);
    SetBrush(TColorIG(0xFFFFFFu));
  }
}

void IDC::Rectangle(const RectI& r) {
  if (Surface565* renderer = CopyRenderer()) renderer->FillRect(r);
  else if (dc_) dc_->Rectangle(r.left, r.top, r.right, r.bottom);
}

void IDC::RectangleOutline(const RectI& r) {
  MoveTo(PointI(r.left, r.top));
  LineTo(r.right, r.top);
  LineTo(r.right, r.bottom);
  LineTo(r.left, r.bottom);
  LineTo(r.left, r.top);
}

// The renderer is filled directly, whatever the raster operation. On the canvas the pen gets the
// same colour as the brush so that no border shows, and both stay selected.
void IDC::Clear(TColorIG colour) {
  if (software_) {
    software_->Fill(colour);
    return;
  }
  SetBrush(colour);
  SetPen(colour, 1, 0);
  Rectangle(GetRect());
}

void IDC::Cross(const PointI& c, int r) {
  // In doubles, so that a centre near the ends of the int range does not overflow when r is added
  // or taken away.
  const double x = c.x, y = c.y;
  Line(TruncToInt(x - r), c.y, TruncToInt(x + r), c.y);
  Line(c.x, TruncToInt(y - r), c.x, TruncToInt(y + r));
}

// Fills the shared point buffer and returns the number of points, 0 when there is no buffer. The
// last point repeats the first, so a polyline closes: radius 10 gives 16 sides and 17 points. The
// offset is truncated before the centre is added, which keeps the shape the same wherever the
// circle lies.
int IDC::CirclePoints(const PointI& centre, int r) {
  const int steps = r < 16 ? 16 : r < 301 ? 32 : r < 601 ? 128 : 256;
  PointI* points = PointBuffer(steps + 1);
  if (!points) return 0;
  for (int i = 0; i <= steps; ++i) {
    const double angle = i * 2 * std::numbers::pi / steps;
    // Added in doubles: a centre near the ends of the int range saturates.
    points[i] = PointI(TruncToInt(double(TruncToInt(r * std::cos(angle))) + centre.x),
                       TruncToInt(double(TruncToInt(r * std::sin(angle))) + centre.y));
  }
  return steps + 1;
}

void IDC::Circle(const PointI& centre, double radius) {
  const int n = CirclePoints(centre, TruncToInt(radius));
  // PointBuffer is asked again for the points CirclePoints has just written, so nothing may use
  // the buffer in between. Width 1 makes the double styles fall back to a plain outline.
  if (n > 0) StyledPolyline(PointBuffer(n), n, nullptr, 1);
}

void IDC::FilledCircle(const PointI& centre, double radius) {
  // A radius of 1 or less draws nothing, on either route.
  if (radius <= 1.0) return;
  if (Surface565* renderer = CopyRenderer()) {
    renderer->FilledCircle(centre, TruncToInt(radius));
    return;
  }
  const int n = CirclePoints(centre, TruncToInt(radius));
  if (n > 0) Polygon(PointBuffer(n), n);
}

// Rail ticks (across the line at p0 and every step after it) or the dashes of the
// alternating style (over steps 1, 3, 5, ... of each segment). Steps that cannot
// reach the drawing area are passed over, so far-away segments cost nothing.
void IDC::TicksAndDashes(const PointI* points, int n, int width, TColorIG colour, int pass, bool dashes) {
  // Ticks are at least 20 pixels apart: width 8 gives 20, width 30 gives 30.
  const double step = std::max(width, 20);
  const RectI area = GetRect();
  for (int s = 1; s < n; ++s) {
    const vector2D p0(points[s - 1].x, points[s - 1].y);
    const vector2D d(double(points[s].x) - points[s - 1].x, double(points[s].y) - points[s - 1].y);
    // Passing this test means the length exceeds step, so k below is at least 1 and the divisions
    // are defined. Shorter segments get no ticks.
    if (!(std::fabs(d.x) > step || std::fabs(d.y) > step)) continue;
    const double length = std::sqrt(d.x * d.x + d.y * d.y);
    const int k = TruncToInt(length / step);
    const vector2D inc(d.x / k, d.y / k);
    // Perpendicular to the segment and as long as width; a tick runs to both sides, so it measures
    // twice the width.
    const vector2D normal(d.y / length * width, -d.x / length * width);
    // The part of the segment (as a fraction) within reach of the area.
    double t0 = 0, t1 = 1;
    // Ticks stick out by width and dashes reach back one step, so marks based slightly outside the
    // area can still show in it.
    const double reach = width + step + 2;
    const double lo[2] = {area.left - reach, area.top - reach}, hi[2] = {area.right + reach, area.bottom + reach};
    const double start[2] = {p0.x, p0.y}, delta[2] = {d.x, d.y};
    // Clips the segment against one pair of sides at a time, narrowing t0 to t1. A segment
    // parallel to a pair is wholly inside or outside it; t1 = -1 marks it as outside and ends the
    // loop.
    for (int axis = 0; axis < 2 && t0 <= t1; ++axis) {
      if (delta[axis] == 0) {
        if (start[axis] < lo[axis] || start[axis] > hi[axis]) t1 = -1;
        continue;
      }
      double a = (lo[axis] - start[axis]) / delta[axis], b = (hi[axis] - start[axis]) / delta[axis];
      if (a > b) std::swap(a, b);
      t0 = std::max(t0, a);
      t1 = std::min(t1, b);
    }
    if (t0 > t1) continue;
    // Set after the rejection, so segments out of reach do not touch the pen.
    SetPen(colour, pass, 0);
    // Mark j stands at fraction (j - 1) / k. With k = 50 and the visible part from 0.4 to 0.6, j
    // runs from 20 to 31, which is 0.38 to 0.6; the start of the segment is marked but its end is
    // not.
    const int first = std::max(1, static_cast<int>(std::floor(t0 * k))), last = std::min(k, static_cast<int>(std::ceil(t1 * k)) + 1);
    for (int j = first; j <= last; ++j) {
      const vector2D position = p0 + inc * double(j - 1);
      if (!dashes) Line(position + normal, position - normal);
      else if (j % 2 == 0) Line(position - inc, position);
    }
  }
}

void IDC::StyledPolyline(const PointI* points, int n, const TColorIG* colours, int w) {
  if (!points || n < 2) return;
  // Held here and written back at the end of each composite branch, so the SetPen calls in between
  // do not cost the caller the selected style.
  const int style = composite_style_;
  // A negative colour means none is set: the outer line is then black and the inner one white.
  const TColorIG outer(pen_colour_ < 0 ? 0u : static_cast<std::uint32_t>(pen_colour_));
  const TColorIG inner(brush_colour_ < 0 ? 0xFFFFFFu : static_cast<std::uint32_t>(brush_colour_));
  if (style == kStyleInnerOnly) {
    // The width of the inner line alone: w = 10 gives 6 and w = 4 gives 2, so thin lines do not
    // vanish.
    SetPen(inner, std::max(w / 2, w - 4), 0);
    DrawPolyline(points, n);
    composite_style_ = style;
    return;
  }
  if (style == kStyleRail) {
    // With w = 12 the centre line is 4 wide and the ticks 3.
    SetPen(outer, w / 3, 0);
    DrawPolyline(points, n);
    TicksAndDashes(points, n, w, outer, w / 4, false);
    composite_style_ = style;
    return;
  }
  const bool doubled = style == kStyleDouble || style == kStyleDoubleFat || style == kStyleDoubleAlternate ||
                       style == kStyleDoubleRail;
  // The wide line is drawn first with the pen already selected, then the inner colour goes over
  // its middle, leaving the edges. At width 2 or less there is no room for that and the line is
  // drawn as a plain one.
  if (doubled && w > 2) {
    DrawPolyline(points, n);
    // For w = 10 the inner width is 7 for double, 2 for fat and 5 for the others.
    const int inner_width = style == kStyleDouble ? std::max(w / 2, w - 3) : style == kStyleDoubleFat ? w / 4 : w / 2;
    SetPen(inner, inner_width, 0);
    DrawPolyline(points, n);
    if (style == kStyleDoubleRail) TicksAndDashes(points, n, w, outer, w / 4, false);
    // Dashes take two thirds of the width, 6 for w = 9, and go over the inner line, so this must
    // come last.
    if (style == kStyleDoubleAlternate) TicksAndDashes(points, n, w, outer, TruncToInt(w * 2.0 / 3.0), true);
    composite_style_ = style;
    return;
  }
  if (!colours) {
    DrawPolyline(points, n);
    return;
  }
  MoveTo(points[0]);
  // colours[i] belongs to the segment that ends at point i, so the array needs n entries although
  // the first is not read.
  for (int i = 1; i < n; ++i) {
    SetPen(colours[i], w, 0);
    LineTo(points[i]);
  }
}

void IDC::StyledPolyPolyline(const PointI* points, const int* counts, int m) {
  if (!points || !counts) return;
  for (int i = 0; i < m; ++i) {
    // Width 1 means the double styles come out as plain lines here.
    StyledPolyline(points, counts[i], nullptr, 1);
    points += std::max(counts[i], 0);
  }
}

void IDC::TaperedSegment(const PointI& p1, int w1, const PointI& p2, int w2) {
  if (Surface565* renderer = CopyRenderer()) {
    renderer->TaperedSegment(p1, w1, p2, w2);
    return;
  }
  // Without the renderer the taper is imitated by three strokes from p1: one along the axis and
  // two whose ends are moved sideways at p2.
  const PointI first[2] = {p1, p2};
  StyledPolyline(first, 2, nullptr, w1);
  // Equal points have no direction to offset along; the single stroke is enough.
  if (p1 == p2) return;
  const double angle = std::atan2(double(p2.y) - p1.y, double(p2.x) - p1.x) + std::numbers::pi / 2;
  // For w1 = 4 and w2 = 10, k is 3: strokes 4 wide centred 3 to either side span 10 at p2.
  const int k = (w2 - w1) / 2;
  const vector2D offset(k * std::cos(angle), k * std::sin(angle)), end(p2.x, p2.y);
  const PointI wide[2] = {p1, PointI::FromVector(end + offset)};
  StyledPolyline(wide, 2, nullptr, w1);
  const PointI other[2] = {p1, PointI::FromVector(end - offset)};
  StyledPolyline(other, 2, nullptr, w1);
}

void IDC::Arrow(const PointI& p1, const PointI& p2, int L, bool filled, bool middle, int extra, double h) {
  if (!middle) Line(p1, p2);
  const vector2D d(double(p2.x) - p1.x, double(p2.y) - p1.y);
  // Without a direction there is no head, though the line above has been drawn already.
  if (d.x == 0 && d.y == 0) return;
  const double a = std::atan2(d.y, d.x);
  PointI tip = p2;
  if (middle) {
    // Centres the head along the line: for length 100 and L = 20, s is 40, so the tip lies 40
    // before p2 and the head takes the stretch from 40 to 60.
    const double s = (std::sqrt(d.x * d.x + d.y * d.y) - L) / 2;
    tip = PointI::FromVector(vector2D(p2.x - s * std::cos(a), p2.y - s * std::sin(a)));
    if (extra > 0) {
      // The tail is measured from the tip and cut at s: with extra = 30 the wanted 50 becomes 40
      // in that example.
      const double e = std::min<double>(double(L) + extra, s);
      Line(tip, PointI::FromVector(vector2D(tip.x - e * std::cos(a), tip.y - e * std::sin(a))));
    }
  }
  // The two wings are L long and open by h radians to either side of the line.
  const PointI w1 = PointI::FromVector(vector2D(tip.x - L * std::cos(a + h), tip.y - L * std::sin(a + h)));
  const PointI w2 = PointI::FromVector(vector2D(tip.x - L * std::cos(a - h), tip.y - L * std::sin(a - h)));
  if (filled) {
    const PointI head[3] = {tip, w1, w2};
    Polygon(head, 3);
  } else {
    Line(w1, tip);
    Line(w2, tip);
    // The open head moves the current position to w2; the filled one leaves it alone.
    position_ = w2;
  }
}

namespace {

// The label measurement table: the extent of every Latin-1 character in the label
// font, built once per process; entry 0 holds the font height once built. The
// font itself is kept to measure the characters above U+00FF (its glyphs are
// kept by code point, so a Cyrillic label costs no more than a Latin one).
std::array<PointI, 256>& LabelTable() {
  static std::array<PointI, 256> table{};
  return table;
}

std::shared_ptr<const TFont>& LabelFont() {
  static std::shared_ptr<const TFont> font;
  return font;
}

// The factor from the table's font to the wanted size, in steps at small sizes. It is 1 at 14, the
// size the table is measured at, and proportional from 35 up, where 35 gives 1.7.
float LabelFactor(int q) {
  if (q >= 35) return static_cast<float>(q * 0.04857142857142857);
  if (q >= 28) return 1.4f;
  if (q >= 18) return 1.25f;
  static const float by_size[] = {0.85f, 0.9f, 0.95f, 1.0f, 1.05f, 1.15f, 1.2f};  // 11..17
  return q <= 10 ? 0.8f : by_size[q - 11];
}

// The table's extent of one character.
PointI LabelCharExtent(char32_t c) {
  // Characters above the table are measured with the kept font, of the same size as the table, so
  // one factor serves both. Before that font exists they count as (0, 0).
  if (c < 256) return LabelTable()[c];
  const TFont* font = LabelFont().get();
  return font ? PointI(font->GetGlyph(c).advance, font->Height()) : PointI(0, 0);
}

}  // namespace

PointI IDC::LabelExtent(const char* text, int size, int maxWidth, int scale) {
  std::array<PointI, 256>& table = LabelTable();
  // Entry 0 doubles as the built mark and is therefore written last.
  if (table[0].x == 0) {
    Canvas screen;  // measures without pixels
    // The measuring font is created on this local canvas, not on the caller's, and PopDC must take
    // the canvas off again before it goes out of scope.
    PushDC(&screen);
    CreateFont("arial", 14 * scale, 0);
    for (char32_t c = 1; c < 256; ++c) {
      char one[4];
      table[c] = GetTextExtent(one, platform::EncodeUtf8(c, one));
    }
    LabelFont() = TFont::Create(FontRequest{"arial", 14 * scale, 0});
    table[0] = PointI(14 * scale, 14 * scale);
    PopDC();
  }
  // Has to come before the division by scale below.
  if (!text || scale == 0) return {0, 0};
  const float f = LabelFactor(size / scale);
  int width = 0, height = 0, line = 0, top = 0;
  for (const char *p = text, *end = text + std::strlen(text); p < end;) {
    const char32_t c = TFont::NextChar(p, end);
    int v;
    if (c == '\n') {
      v = static_cast<int>(table['A'].y * f);
      // A line break moves down by the height of an A plus scale.
      top += v + scale;
      line = 0;
    } else {
      const PointI e = LabelCharExtent(c);
      const int w = static_cast<int>(e.x * f);
      v = static_cast<int>(e.y * f);
      line += w;
      // Zero or less turns wrapping off. The line restarts before width is updated, so the
      // reported width does not exceed maxWidth.
      if (maxWidth > 0 && line > maxWidth) {
        line = 0;
        top += v;
      }
    }
    width = std::max(width, line);
    height = std::max(height, static_cast<int>(static_cast<float>(top) + static_cast<float>(v) * f));
  }
  return {width, height};
}

void IDC::FillPenStyleNames(std::vector<DString>& list) {
  // Replaces what the list held. The simple patterns come first and the composite styles after
  // NULL; the inner-only style is not offered.
  list.clear();
  for (const char* name : {"SOLID", "DASH", "DOT", "DASHDOT", "DASHDOTDOT", "NULL", "DOUBLE", "DOUBLE FAT",
                           "DOUBLE ALTERNATE", "RAIL", "DOUBLE RAIL"})
    list.emplace_back(name);
}

void IDC::FillBrushStyleNames(std::vector<DString>& list) {
  list.clear();
  for (const char* name : {"bsSolid", "bsClear"}) list.emplace_back(name);
}
