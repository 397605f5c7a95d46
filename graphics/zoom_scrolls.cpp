#include "graphics/zoom_scrolls.h"

#include <algorithm>

#include "graphics/idc.h"
#include "graphics/idc_var.h"

namespace {

PointI Truncated(const vector2D& v) { return {TruncToInt(v.x), TruncToInt(v.y)}; }
vector2D AsVector(const PointI& p) { return {double(p.x), double(p.y)}; }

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
      extent.Offset(Truncated(d));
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
  const double H = extent.Height();
  if (H <= 0) return;
  const double h = view_rect.Height();
  const double page_v = h / H;
  double spare = H - h;
  double pos_v = spare > 0 ? (view_rect.top - extent.top) / spare : 0.0;
  pos_v = std::clamp(pos_v, 0.0, 1.0);

  const double W = std::max<double>(extent.Width(), 1e-6);
  const double w = view_rect.Width();
  const double page_h = w / W;
  spare = W - w;
  double pos_h = spare > 0 ? (view_rect.left - extent.left) / spare : 0.0;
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
  extent.Offset(d);
}

void TZoomScrolls::ScrollBy(const PointI& d) {
  Pan(d);
  ViewMoved(d);
  EndViewChange(true);
  NotifyScrollPosition();
}

void TZoomScrolls::OverviewRect(const RectI& area, RectI& used, RectI& view) const {
  used = area;
  if (extent.Width() < 1 || extent.Height() < 1 || area.Width() < 1 || area.Height() < 1) return;
  const double sx = double(area.Width()) / extent.Width();
  const double sy = double(area.Height()) / extent.Height();
  if (sx > sy)
    used.right = area.left + TruncToInt(extent.Width() * sy);
  else
    used.bottom = area.top + TruncToInt(extent.Height() * sx);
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
