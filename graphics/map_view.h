#pragma once
// IDC_Tarvolin: the map view state. The plane -> screen transform is composed as
//   forward = [perspective x] shift x offset x scale x rotation x axis
// applied to columns (x, y, 1): a plane point is flipped by the axis matrix (the
// viewer sets the y flip, plane y north, screen y down), rotated about the plane
// origin, scaled to pixels, moved by the scroll offset and the accumulated shifts,
// and last bent by the perspective of the tilt. Zooms recentre on the anchor, so
// rotation and tilt turn the map about the view centre.
//
// Scale is pixels per plane unit (metres), kept within 1e-5..5000; rotation in
// radians; tilt in radians within 0..0.87, used only with perspective on.
#include <cstdint>

#include "core/temps.h"
#include "geodesy/rect_proy.h"
#include "graphics/idc_coord.h"
#include "graphics/zoom_scrolls.h"

class IDC_Tarvolin : public IDCcoord, public TZoomScrolls {
 public:
  static constexpr double kMinScale = 1e-5;
  static constexpr double kMaxScale = 5000.0;
  static constexpr double kMaxTilt = 0.87;

  IDC_Tarvolin();

  // The size of the fixed drawing rectangle (0 x 0 while none is set).
  void GetSize(int& width, int& height) const override;
  RectI GetRect() const override;
  double GetRotation() const override { return rotation; }
  double GetScale() const override { return scale; }
  // Called after every zoom with the new scale; -1 when the viewer closes the view.
  virtual void ScaleChanged(double /*scale*/) {}

  // Rebuilds the matrices and the row scales; false when the transform has no
  // inverse (the forward matrix is then the new one, the inverse the old one).
  bool UpdateTransform();
  // The scroll offset and the accumulated shifts back to none (the plane origin
  // at the screen origin). Always both: a shift kept without its offset grows
  // with every later zoom (maps opened one after another reached 1e18 pixels,
  // whose rounding put the view off the map).
  void Unscroll();
  // Brings the position to the centre at scale s (pixels per metre); in
  // perspective the position is pinned to the centre and s is not used.
  void CentreAt(const TPuntoCoord& position, double s);
  // Moves the map until the position lies on `target` (within 0.01 px).
  void PinPointToScreen(const TPuntoCoord& position, const PointI& target, const TRedrawOptions* options);
  // Fits the box into the view (nine tenths of it with the margin).
  void ZoomToBox(const TRectProy& box, bool margin);
  // Centres on the position when its pixel lies outside the drawing area.
  void EnsureVisible(const TPuntoCoord& position);
  // The position at the centre of the view rectangle (as of the last
  // SetViewRect) and the scale; false (scale 0) without a projection.
  bool GetCentreAndScale(TPuntoCoord& position, double& s) const;
  // The window's drawing area was `before` and has its new size now: the
  // point at the middle of `before` comes to the new middle, at the same scale.
  void Resized(const RectI& before);
  // Marks a recent zoom: the deadline is now + 10 s.
  void MarkZoomChanged();
  // The drawing rectangle used instead of the window's (the viewer's paint rectangle).
  void SetFixedRect(const RectI& r) { fixed_rect = r; fixed_rect_set = 1; }
  void ClearFixedRect() { fixed_rect_set = 0; }

  // ---- TZoomScrolls ----
  void ViewMoved(const PointI& offset) override;
  void RotateBy(const vector2D& drag) override;
  void TiltBy(const vector2D& drag) override;
  void EndViewChange(bool changed) override;
  void SetViewRect() override;
  void UpdateExtent() override;
  void ZoomBy(double factor, const TRedrawOptions* options) override;
  void ScreenToPlane(const PointI& screen, vector2D& plane) const override;
  void PlaneToScreen(const vector2D& plane, vector2D& screen) const override;
  void PlaneToScreenPoint(const vector2D& plane, PointI& screen) const override;

  std::uint8_t zoom_changed = 0;
  TTempsUTC zoom_deadline;
  TMatriz3 axis;
  TMatriz3 scale_matrix, shift_matrix, offset_matrix, rotation_matrix, perspective_matrix;
  double scale = 1.0;
  double rotation = 0.0;
  double tilt = kMaxTilt;
  std::uint8_t needs_redraw = 1;
  // The view is slow to draw: a drag moves the last picture by drag_offset
  // instead of asking for a new one.
  std::uint8_t blit_drag = 0;
  PointI drag_offset;
  TRectProy data_box;
  std::uint8_t fixed_rect_set = 0;
  RectI fixed_rect;

 private:
  // shift = shift x T(-d): the map moves by -d pixels.
  void Shift(const vector2D& d);
  // One step of PinPointToScreen; the screen distance left before the step.
  vector2D PinStep(const TPuntoCoord& position, const vector2D& target, vector2D& q);
  // A screen point before the perspective bends it; false above the horizon.
  bool Unbend(const vector2D& screen, vector2D& flat) const;
  void ComputeRowScales(int cx, int cy);
};
