#pragma once
// TZoomScrolls: the zoom, scroll and pen-gesture state of the map view. It keeps
// the scroll offset the view transform subtracts, the view rectangle, the
// scrollable extent in screen pixels, the plane point held at the centre across
// zooms (the anchor) and one pen gesture at a time, and turns pen input and zoom
// requests into calls of its virtual operations, which the map view implements.
//
// "Screen" is device pixels (x right, y down); "plane" is the input of the view
// transform (projected map coordinates). The offset and the extent move together:
// a pan by d pixels subtracts d from the offset and adds d to the extent.
#include <cstdint>

#include "core/color.h"
#include "core/rect.h"
#include "core/vectores.h"

class IDC;

// Options of a redraw request; the view reads only `throttled`.
struct TRedrawOptions {
  std::uint8_t flag = 0;
  std::uint8_t throttled = 0;
};

class TZoomScrolls {
 public:
  // Pen gesture modes.
  static constexpr int kModeZoomRect = 0;
  static constexpr int kModePan = 1;
  static constexpr int kModeNone = 2;
  static constexpr int kModeSelect = 3;
  static constexpr int kModeRotate = 5;
  static constexpr int kModeTilt = 6;
  // Drag start x while no pan is in progress.
  static constexpr double kNoDrag = -10000.0;

  TZoomScrolls() = default;
  virtual ~TZoomScrolls() = default;

  // ---- Notifications and conversions the map view supplies ----
  virtual void BeginViewChange() {}
  // `big`: both sides over 19 px.
  virtual void DrawZoomRect(const RectI& /*r*/, bool /*big*/) {}
  virtual void OnZoomRectDone(bool /*zoomed*/) {}
  virtual void ViewMoved(const PointI& /*offset*/) {}
  virtual void RotateBy(const vector2D& /*drag*/) {}
  virtual void TiltBy(const vector2D& /*drag*/) {}
  virtual void EndViewChange(bool /*changed*/) {}
  // Refreshes the view rectangle (and the anchor) from the drawing context.
  virtual void SetViewRect() {}
  virtual void UpdateExtent() {}
  virtual void OnSelectRectMove(const RectI& /*r*/) {}
  virtual void OnSelectRectDone(const RectI& /*r*/, const PointI& /*end*/) {}
  // Multiplies the scale by `factor` keeping the anchor at the centre.
  virtual void ZoomBy(double /*factor*/, const TRedrawOptions* /*options*/) {}
  // Scroll position 0..1 and visible fraction; page -1: no scroll bar.
  virtual void SetScrollV(double /*position*/, double /*page*/) {}
  virtual void SetScrollH(double /*position*/, double /*page*/) {}
  virtual void ScreenToPlane(const PointI& screen, vector2D& plane) const = 0;
  virtual void PlaneToScreen(const vector2D& plane, vector2D& screen) const = 0;
  virtual void PlaneToScreenPoint(const vector2D& plane, PointI& screen) const = 0;
  virtual void OnZoomRect(const RectI& /*r*/) {}

  // ---- Pen gestures ----
  void BeginDrag(const PointI& p);
  // False when the pen is up or the mode has no drag.
  bool DragMove(const PointI& p, bool penDown);
  // True when the gesture used the release: a pan that moved the view, a
  // zoom or selection rectangle. A pan that moved nothing was a tap.
  bool EndDrag(const PointI& p);

  // ---- Zoom and scroll ----
  // Fits the view to a screen rectangle (aspect matched to the view). With
  // `minimumSize` a rectangle under 20 px in either direction is refused (false).
  bool ZoomToRect(RectI r, bool minimumSize, bool announce, const TRedrawOptions* options, bool newChange);
  // Zooms by 1/f, about `p` when given: the plane point under p stays under it.
  void ZoomAt(double f, const PointI* p, bool newChange);
  void ZoomIn(const PointI* p = nullptr) { ZoomAt(0.8, p, true); }
  void ZoomOut(const PointI* p = nullptr) { ZoomAt(1.25, p, true); }
  // Moves the offset so that the anchor comes to the centre of the view rectangle.
  void CentreOnAnchor();
  // Recomputes the extent and reports the scroll positions.
  void NotifyScrollPosition();
  // Bit 0: vertical, bit 1: horizontal scroll bar removed (position 0, page -1).
  void ClearScrollPosition(int flags);
  // Pans by d pixels (the content moves by +d).
  void ScrollBy(const PointI& d);

  // ---- The overview ----
  // `used` is the part of `area` that shows the extent in its proportions, from
  // the area's top-left; `view` the view rectangle in overview pixels.
  void OverviewRect(const RectI& area, RectI& used, RectI& view) const;
  // Moves the view to a rectangle picked in the overview area.
  void ScrollToOverviewRect(const RectI& area, const RectI& picked);
  void OverviewPointToExtent(const RectI& area, const PointI& p, PointI& out) const;

  // ---- Feedback drawn on the drawing context ----
  void DrawRubberBand(TColorIG colour);
  void OutlineExtent();

  // ---- State ----
  RectI extent;
  vector2D scroll_offset;
  vector2D anchor;
  RectI view_rect;
  RectI select_rect;
  RectI zoom_rect;
  std::uint8_t pen_down = 0;
  IDC* zoom_dc = nullptr;
  int mode = kModeNone;
  std::uint8_t xor_band = 0;
  vector2D drag_start{kNoDrag, 0.0};
  vector2D last_drag;
  PointI rect_start;
  std::uint8_t notifying = 0;

 private:
  // Moves offset and extent together by d.
  void Pan(const PointI& d);
};
