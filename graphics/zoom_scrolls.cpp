#include "graphics/zoom_scrolls.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "graphics/idc.h"
#include "graphics/idc_var.h"

namespace {

PointI Truncated(const vector2D& v) { return {TruncToInt(v.x), TruncToInt(v.y)}; }
vector2D AsVector(const PointI& p) { return {double(p.x), double(p.y)}; }

// The extent's corners saturate at the int range when the data reach far beyond
// the view (a line round the world at the smallest scale), so its sides are
// measured in doubles and it moves in 64 bits, clamped.
double Width(const RectI& r) { return double(r.right) - double(r.left); }
double Height(const RectI& r) { return double(r.bottom) - double(r.top); }
int Moved(int v, int d) { return int(std::clamp<std::int64_t>(std::int64_t(v) + d, INT_MIN, INT_MAX)); }
void Offset(RectI& r, const PointI& d) {
  r = RectI(Moved(r.left, d.x), Moved(r.top, d.y), Moved(r.right, d.x), Moved(r.bottom, d.y));
}

// The per-axis linear map of rectangle a onto rectangle b, coordinates truncated.
// A degenerate axis maps everything to 0.
struct RectMap {
  LinearMap x, y;
  RectMap(const RectI& a, const RectI& b) {
    x.Set(a.left, a.right, b.left, b.right);
    y.Set(a.top, a.bottom, b.top, b.bottom);
  }
  PointI operator()(const PointI& p) const { return {TruncToInt(x(p.x)), TruncToInt(y(p.y))}; }
  RectI operator()(const RectI& r) const {
    const PointI a = (*this)(PointI(r.left, r.top)), b = (*this)(PointI(r.right, r.bottom));
    return {a.x, a.y, b.x, b.y};
  }
};

}  // namespace

void TZoomScrolls::BeginDrag(const PointI& p) {
  switch (mode) {
    case kModePan:
    case kModeRotate:
    case kModeTilt:
      drag_start = last_drag = AsVector(p);
      break;
    case kModeZoomRect:
      rect_start = p;
      break;
    case kModeSelect:
      rect_start = p;
      select_rect = RectI(p.x, p.y, p.x, p.y);
      break;
    default:
      break;
  }
}

bool TZoomScrolls::DragMove(const PointI& p, bool penDown) {
  pen_down = penDown ? 1 : 0;
  if (!penDown) return false;
  const vector2D v = AsVector(p);
  const bool dragging = drag_start.x > kNoDrag;
  switch (mode) {
    case kModePan: {
      if (!dragging) return false;
      const vector2D d = v - last_drag;
      scroll_offset = scroll_offset - d;
      Offset(extent, Truncated(d));
      last_drag = v;
      ViewMoved(Truncated(d));
      NotifyScrollPosition();
      return true;
    }
    case kModeRotate:
    case kModeTilt: {
      if (!dragging) return false;
      const vector2D d = v - last_drag;
      if (mode == kModeRotate)
        RotateBy(d);
      else
        TiltBy(d);
      last_drag = v;
      ViewMoved(Truncated(d));
      NotifyScrollPosition();
      return true;
    }
    case kModeZoomRect: {
      if (zoom_dc == nullptr) return false;
      zoom_rect = RectI::FromPoints(rect_start, p);
      if (xor_band) {
        zoom_dc->EndXorMode();
        zoom_dc->BeginXorMode();
        zoom_dc->SetPen(TColorIG::Black, 1, 0);
        zoom_dc->RectangleOutline(zoom_rect);
        zoom_dc->SetCopyMode();
      }
      DrawZoomRect(zoom_rect, zoom_rect.Height() > 19 && zoom_rect.Width() > 19);
      return true;
    }
    case kModeSelect:
      if (zoom_dc == nullptr) return false;
      select_rect = RectI::FromPoints(rect_start, p);
      OnSelectRectMove(select_rect);
      return true;
    default:
      return false;
  }
}

bool TZoomScrolls::EndDrag(const PointI& p) {
  pen_down = 0;
  const vector2D v = AsVector(p);
  switch (mode) {
    case kModePan: {
      if (!(drag_start.x > kNoDrag)) return false;
      const vector2D d = v - last_drag;
      if (d.x != 0.0 || d.y != 0.0) {
        // The notification recomputes the extent, so it is not shifted here.
        scroll_offset = scroll_offset - d;
        NotifyScrollPosition();
      }
      const PointI total = Truncated(v - drag_start);
      drag_start.x = kNoDrag;
      const bool movida = !(total == PointI(0, 0));
      EndViewChange(movida);
      return movida;
    }
    case kModeRotate:
    case kModeTilt:
      drag_start.x = kNoDrag;
      return false;
    case kModeZoomRect: {
      if (zoom_dc) zoom_dc->EndXorMode();
      const bool zoomed = ZoomToRect(RectI::FromPoints(rect_start, p), true, true, nullptr, true);
      OnZoomRectDone(zoomed);
      return true;
    }
    case kModeSelect:
      if (zoom_dc) zoom_dc->EndXorMode();
      select_rect = RectI::FromPoints(rect_start, p);
      OnSelectRectDone(select_rect, p);
      return true;
    default:
      return false;
  }
}

bool TZoomScrolls::ZoomToRect(RectI r, bool minimumSize, bool announce, const TRedrawOptions* options,
                              bool newChange) {
  SetViewRect();
  if (minimumSize && (r.Width() < 20 || r.Height() < 20)) return false;
  r.MatchAspect(view_rect);
  if (r.Width() < 2) return false;
  if (newChange) BeginViewChange();
  if (announce) OnZoomRect(r);
  ScreenToPlane(r.Centre(), anchor);
  ZoomBy(double(view_rect.Width()) / double(r.Width()), options);
  return true;
}

void TZoomScrolls::ZoomAt(double f, const PointI* p, bool newChange) {
  SetViewRect();
  if (newChange) BeginViewChange();
  if (p != nullptr) {
    // The new centre is the point moved toward the old centre by f of the way,
    // worked in the plane: a rectangle in whole pixels rounded the centre and
    // walked the view a pixel at each step.
    vector2D under;
    ScreenToPlane(*p, under);
    anchor = under + (anchor - under) * f;
  }
  ZoomBy(1.0 / f, nullptr);
}

void TZoomScrolls::CentreOnAnchor() {
  vector2D a;
  PlaneToScreen(anchor, a);
  scroll_offset = scroll_offset - (AsVector(view_rect.Centre()) - a);
}

void TZoomScrolls::NotifyScrollPosition() {
  UpdateExtent();
  SetViewRect();
  const double H = Height(extent);
  if (H <= 0) return;
  const double h = Height(view_rect);
  const double page_v = h / H;
  double spare = H - h;
  double pos_v = spare > 0 ? (double(view_rect.top) - extent.top) / spare : 0.0;
  pos_v = std::clamp(pos_v, 0.0, 1.0);

  const double W = std::max(Width(extent), 1e-6);
  const double w = Width(view_rect);
  const double page_h = w / W;
  spare = W - w;
  double pos_h = spare > 0 ? (double(view_rect.left) - extent.left) / spare : 0.0;
  pos_h = std::clamp(pos_h, 0.0, 1.0);

  notifying = 1;
  SetScrollV(pos_v, page_v);
  SetScrollH(pos_h, page_h);
  notifying = 0;
}

void TZoomScrolls::ClearScrollPosition(int flags) {
  if (flags & 1) SetScrollV(0.0, -1.0);
  if (flags & 2) SetScrollH(0.0, -1.0);
}

void TZoomScrolls::Pan(const PointI& d) {
  scroll_offset = scroll_offset - AsVector(d);
  Offset(extent, d);
}

void TZoomScrolls::ScrollBy(const PointI& d) {
  Pan(d);
  ViewMoved(d);
  EndViewChange(true);
  NotifyScrollPosition();
}

void TZoomScrolls::OverviewRect(const RectI& area, RectI& used, RectI& view) const {
  used = area;
  if (Width(extent) < 1 || Height(extent) < 1 || area.Width() < 1 || area.Height() < 1) return;
  const double sx = double(area.Width()) / Width(extent);
  const double sy = double(area.Height()) / Height(extent);
  if (sx > sy)
    used.right = area.left + TruncToInt(Width(extent) * sy);
  else
    used.bottom = area.top + TruncToInt(Height(extent) * sx);
  view = RectMap(extent, used)(view_rect);
}

void TZoomScrolls::ScrollToOverviewRect(const RectI& area, const RectI& picked) {
  const RectI mapped = RectMap(area, extent)(picked);
  const PointI d(view_rect.left - mapped.left, view_rect.top - mapped.top);
  Pan(d);
  ViewMoved(d);
  EndViewChange(true);
  NotifyScrollPosition();
}

void TZoomScrolls::OverviewPointToExtent(const RectI& area, const PointI& p, PointI& out) const {
  out = RectMap(area, extent)(p);
}

void TZoomScrolls::DrawRubberBand(TColorIG colour) {
  if (!pen_down || mode != kModeZoomRect || zoom_dc == nullptr) return;
  const bool big = zoom_rect.Width() >= 20 && zoom_rect.Height() >= 20;
  zoom_dc->SetPen(colour, big ? 2 : 1, 0);
  zoom_dc->RectangleOutline(zoom_rect);
}

void TZoomScrolls::OutlineExtent() {
  if (zoom_dc) zoom_dc->RectangleOutline(extent);
}
