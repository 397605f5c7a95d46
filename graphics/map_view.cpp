#include "graphics/map_view.h"

#include <algorithm>
#include <cmath>

#include "geodesy/distancias.h"
#include "geodesy/proyeccion.h"

namespace {

TMatriz3 Translation(double x, double y) { return TMatriz3().Translation(vector2D(x, y)); }

}  // namespace

IDC_Tarvolin::IDC_Tarvolin() { zoom_dc = this; }

void IDC_Tarvolin::GetSize(int& width, int& height) const {
  width = fixed_rect_set ? fixed_rect.Width() : 0;
  height = fixed_rect_set ? fixed_rect.Height() : 0;
}

RectI IDC_Tarvolin::GetRect() const { return fixed_rect_set ? fixed_rect : IDC::GetRect(); }

bool IDC_Tarvolin::UpdateTransform() {
  const RectI r = GetRect();
  const int cx = (r.left + r.right) / 2;
  const int cy = std::max(1, (r.top + r.bottom) / 2);
  if (perspective_) {
    const double t = std::tan(kPi / 8);
    TMatriz3 p;
    p.m[0][0] = std::cos(tilt);
    p.m[1][1] = std::cos(tilt) * std::cos(tilt);
    p.m[2][1] = -(std::sin(tilt) * t / cy);
    p.m[2][2] = 1.0;
    perspective_matrix = Translation(cx, cy);
    perspective_matrix.Product(p);
    perspective_matrix.Product(Translation(-cx, -cy));
    horizon_row = TruncToInt((r.bottom - r.top) * std::max(0.0, (tilt - 0.5) * 2.7027027027027026) * 0.1);
  }
  scale_matrix.Scale(scale);
  rotation_matrix = TMatriz3(std::cos(rotation), -std::sin(rotation), 0, std::sin(rotation), std::cos(rotation), 0, 0,
                             0, 1);
  offset_matrix = Translation(-scroll_offset.x, -scroll_offset.y);

  TMatriz3 f;
  if (perspective_) f = perspective_matrix;
  f.Product(shift_matrix);
  f.Product(offset_matrix);
  f.Product(scale_matrix);
  f.Product(rotation_matrix);
  f.Product(axis);
  if (!SetForward(f)) return false;
  ComputeRowScales(cx, cy);
  return true;
}

// Pixels per metre on the ground at the top and bottom rows, measured over 100
// pixels, so that widths in metres need no projection per point.
void IDC_Tarvolin::ComputeRowScales(int cx, int cy) {
  TPuntoCoord b0, b1, t0, t1;
  const double bottom_row = 2.0 * cy;
  double top = scale, bottom = scale;
  if (ScreenToWorldD(vector2D(cx, bottom_row), b0) && ScreenToWorldD(vector2D(cx + 100, bottom_row), b1) &&
      ScreenToWorldD(vector2D(cx, 0), t0) && ScreenToWorldD(vector2D(cx + 100, 0), t1)) {
    const double d_top = Distancia(t0, t1, IDCcoord::kDistanceMethod);
    const double d_bottom = Distancia(b0, b1, IDCcoord::kDistanceMethod);
    if (d_top > 1e-6 && d_bottom > 1e-6) {
      top = 100.0 / d_top;
      bottom = 100.0 / d_bottom;
    }
  }
  row0_scale_ = top;
  row_gradient_ = (bottom - top) / bottom_row;
}

void IDC_Tarvolin::ZoomBy(double factor, const TRedrawOptions* options) {
  scale = std::clamp(scale * factor, kMinScale, kMaxScale);
  // The anchor is brought back to the centre in the flat view.
  const bool was_perspective = perspective_;
  perspective_ = false;
  UpdateTransform();
  CentreOnAnchor();
  UpdateTransform();
  NotifyScrollPosition();
  if (was_perspective) {
    perspective_ = true;
    UpdateTransform();
  }
  needs_redraw = 1;
  Invalidate(options);
  ScaleChanged(scale);
}

void IDC_Tarvolin::Unscroll() {
  scroll_offset = vector2D(0.0, 0.0);
  shift_matrix = TMatriz3();
}

void IDC_Tarvolin::Shift(const vector2D& d) { shift_matrix.Product(Translation(-d.x, -d.y)); }

void IDC_Tarvolin::CentreAt(const TPuntoCoord& position, double s) {
  if (perspective_) {
    PinPointToScreen(position, GetRect().Centre(), nullptr);
    return;
  }
  const double g = GetScale();
  if (g == 0.0) return;
  ZoomBy(s / g, nullptr);
  // In doubles, truncated as a pixel is: at the new scale the position may lie
  // farther from the old centre than a pixel coordinate reaches.
  vector2D q;
  if (!position.Definida() || !WorldToScreenD(position, q)) q = {0, 0};
  const PointI c = view_rect.Centre();
  Shift(vector2D(std::trunc(q.x) - c.x, std::trunc(q.y) - c.y));
  UpdateTransform();
  UpdateExtent();
  NotifyScrollPosition();
  Invalidate(nullptr);
  ScaleChanged(scale);
}

vector2D IDC_Tarvolin::PinStep(const TPuntoCoord& position, const vector2D& target, vector2D& q) {
  UpdateTransform();
  vector2D now;
  if (WorldToScreenD(position, now)) q = now;
  const vector2D d = q - target;
  // The shift acts before the perspective, so it is measured there: a screen
  // step would shrink toward the horizon and never settle near the top rows.
  vector2D flat_q, flat_target;
  if (perspective_ && Unbend(q, flat_q) && Unbend(target, flat_target))
    Shift(flat_q - flat_target);
  else
    Shift(d);
  UpdateTransform();
  return d;
}

bool IDC_Tarvolin::Unbend(const vector2D& screen, vector2D& flat) const {
  TMatriz3 inverse;
  if (!perspective_matrix.Inverse(inverse)) return false;
  const vector3D h = inverse.Transform(vector3D(screen.x, screen.y, 1.0));
  if (!(h.z > 0.0)) return false;
  flat = {h.x / h.z, h.y / h.z};
  return true;
}

void IDC_Tarvolin::PinPointToScreen(const TPuntoCoord& position, const PointI& target,
                                    const TRedrawOptions* options) {
  const vector2D t(target.x, target.y);
  vector2D q(0.0, 0.0);
  auto settled = [](const vector2D& d) { return std::fabs(d.x) <= 0.01 && std::fabs(d.y) <= 0.01; };
  for (int fallbacks = 0; fallbacks < 2; ++fallbacks) {
    bool done = false;
    for (int i = 0; i < 10 && !done; ++i) done = settled(PinStep(position, t, q));
    if (done) break;
    // Not settled (the point near or behind the horizon): one correction in the
    // flat view, one more in the tilted view.
    const bool was_perspective = perspective_;
    perspective_ = false;
    PinStep(position, t, q);
    perspective_ = was_perspective;
    PinStep(position, t, q);
  }
  UpdateExtent();
  NotifyScrollPosition();
  Invalidate(options);
  ScaleChanged(scale);
}

void IDC_Tarvolin::ZoomToBox(const TRectProy& box, bool margin) {
  TPuntoCoord m;
  if (!box.valida || !box.Centro(m)) return;
  double w = box.Ancho(), h = box.Alto();
  // The scale is pixels per plane unit: with a projection the box is measured
  // on its plane (a Mercator plane stretches the ground by 1/cos(latitude)).
  TPuntoCoord no, se;
  box.Esquina_NO(no);
  box.Esquina_SE(se);
  vector2D a, b;
  if (ToPlane(no, a) && ToPlane(se, b)) {
    w = std::fabs(b.x - a.x);
    h = std::fabs(b.y - a.y);
    // Centred on the plane too: a Mercator plane's middle lies poleward of the
    // mean latitude, by tens of pixels for a box of some degrees. The middle of
    // all four corners on the plane: two opposite ones put a box turned by the
    // meridians' convergence (a transverse plane off its central meridian)
    // half that turn off its middle.
    TPuntoCoord esquinas[4];
    box.Esquinas(esquinas);
    double x0 = a.x, x1 = a.x, y0 = a.y, y1 = a.y;
    bool todas = true;
    for (const TPuntoCoord& e : esquinas) {
      vector2D q;
      if (!(todas = ToPlane(e, q))) break;
      x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    if (todas) FromPlane(vector2D((x0 + x1) / 2, (y0 + y1) / 2), m);
  }
  SetViewRect();
  const double W = view_rect.Width(), H = view_rect.Height();
  double s;
  if (w < 1) {
    if (h < 1) return;
    s = H / h;
  } else if (h < 1) {
    s = W / w;
  } else {
    s = std::min(W / w, H / h);
  }
  if (margin) s *= 0.9;
  CentreAt(m, s);
  Invalidate(nullptr);
}

void IDC_Tarvolin::EnsureVisible(const TPuntoCoord& position) {
  PointI p;
  // A position that does not convert cannot be brought into view.
  if (!WorldToScreen(position, p)) return;
  if (!IsPointVisible(p, 0)) CentreAt(position, GetScale());
}

bool IDC_Tarvolin::GetCentreAndScale(TPuntoCoord& position, double& s) const {
  const TProyeccion* p = GetProyeccion();
  if (p == nullptr) {
    s = 0.0;
    return false;
  }
  s = GetScale();
  return p->Desproyecta(anchor, position, -1);
}

void IDC_Tarvolin::Resized(const RectI& before) {
  vector2D middle;
  ScreenToPlane(before.Centre(), middle);
  SetViewRect();
  anchor = middle;
  ZoomBy(1.0, nullptr);
}

void IDC_Tarvolin::MarkZoomChanged() {
  zoom_changed = 1;
  zoom_deadline.SetNow();
  zoom_deadline += TDifTemps(10.0);
}

// ---- TZoomScrolls ----

void IDC_Tarvolin::ViewMoved(const PointI& /*offset*/) {
  UpdateTransform();
  view_moving = 1;
  if (blit_drag)
    drag_offset = PointI::FromVector(last_drag - drag_start);
  else
    needs_redraw = 1;
  Invalidate(nullptr);
  MarkZoomChanged();
}

void IDC_Tarvolin::EndViewChange(bool changed) {
  view_moving = 0;
  drag_offset = {0, 0};
  needs_redraw = 1;
  if (changed) {
    Invalidate(nullptr);
    MarkZoomChanged();
  }
}

void IDC_Tarvolin::RotateBy(const vector2D& drag) {
  rotation += 0.01 * drag.x;
  ZoomBy(1.0, nullptr);
}

void IDC_Tarvolin::TiltBy(const vector2D& drag) {
  if (!perspective_) return;
  tilt = std::clamp(tilt + 0.001 * drag.y, 0.0, kMaxTilt);
  ZoomBy(1.0, nullptr);
}

void IDC_Tarvolin::SetViewRect() {
  view_rect = fixed_rect_set ? fixed_rect : GetRect();
  ScreenToPlane(view_rect.Centre(), anchor);
}

void IDC_Tarvolin::UpdateExtent() {
  if (!data_box.valida) return;
  TPuntoCoord corners[4];
  data_box.Esquinas(corners);
  RectI e;
  for (int i = 0; i < 4; ++i) {
    const PointI p = CornerPixel(corners[i]);
    if (i == 0)
      e = RectI(p.x, p.y, p.x, p.y);
    else
      e.Extend(p);
  }
  extent = e;
}

void IDC_Tarvolin::ScreenToPlane(const PointI& screen, vector2D& plane) const { PixelToWorld(screen, plane); }

void IDC_Tarvolin::PlaneToScreen(const vector2D& plane, vector2D& screen) const {
  WorldToDeviceFront(plane, screen);
}

void IDC_Tarvolin::PlaneToScreenPoint(const vector2D& plane, PointI& screen) const {
  WorldToPixelFront(plane, screen);
}
