#pragma once
// IDCcoord: a drawing context in geographic coordinates. It owns the view
// projection (position -> plane coordinates) and turns positions into screen
// points through the world transform of IDCvar and back; it answers the scale
// (pixels per metre on the ground) at a screen row, which varies in a tilted view.
//
// Failure convention: a position without projection, outside the projection or
// behind the viewer gives the screen point (-10000, -10000) and false; drawing
// code skips such points.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "geodesy/puntos.h"
#include "graphics/idc_var.h"
#include "graphics/zoom_scrolls.h"

class TCajaGrados;
class TProyeccion;
class TRectProy;

class IDCcoord : public IDCvar {
 public:
  // The screen point of a position that cannot be drawn.
  static constexpr double kNoPoint = -10000.0;
  // Projections replaced by SetProjection that stay alive (elements may still
  // point at them), oldest deleted first.
  static constexpr int kRetiredKept = 10;
  // The distance method of the view's measurements (the exact one).
  static constexpr int kDistanceMethod = 1;

  IDCcoord();
  ~IDCcoord() override;

  virtual double GetRotation() const { return 0.0; }
  virtual void Invalidate(const TRedrawOptions* /*options*/) {}
  virtual void RequestRedraw(const TRedrawOptions* /*options*/) {}
  virtual void PostToWindow(int /*message*/, std::intptr_t /*parameter*/) {}

  int HorizonRow() const override;
  // Perspective: the scale at row 0 plus row x gradient (never below 1e-9). Flat:
  // the ground scale measured at row 0 when above 0.0001, else GetScale.
  double GetScaleAtRow(int row) const override;

  // ---- Positions and screen points ----
  // [in] position, [out] screen point in pixels (doubles). False with the output
  // untouched for an undefined position; false with (-10000, -10000) without a
  // projection, when the projection refuses the position, or when the point lies
  // behind the viewer of a tilted view.
  bool WorldToScreenD(const TPuntoCoord& position, vector2D& screen) const;
  // The same truncated toward zero.
  bool WorldToScreen(const TPuntoCoord& position, PointI& screen) const;
  // The forward transform without the perspective divide; (-10000, -10000, 1) on
  // failure.
  void CoordToScreen(const TPuntoCoord& position, vector3D& homogeneous) const;
  // [in] screen point in pixels, [out] position. Without a projection the plane
  // x, y become longitude and latitude (true). False when the projection fails,
  // the position is not valid or the pixel lies above the horizon; the position
  // is then that of an empty UTM point.
  bool ScreenToWorldD(const vector2D& screen, TPuntoCoord& position) const;
  bool ScreenToWorld(const PointI& screen, TPuntoCoord& position) const;
  // Plane coordinates to a pixel (rounded); (-10000, -10000) and false without a
  // projection.
  bool ProjectedToScreen(const vector2D& plane, PointI& screen) const;
  bool DegreesToScreen(const TPuntoGrados& degrees, PointI& screen) const;
  // The normalised rectangle of the south-west and north-east corners' pixels (a
  // corner that does not convert counts as (0, 0)); false for an unset box.
  bool BoxToScreenRect(const TRectProy& box, RectI& rect) const;
  // The box of the valid positions under the top-left and bottom-right pixels.
  bool ScreenRectToBox(const RectI& rect, TRectProy& box) const;
  bool IsBoxVisible(const TRectProy& box) const;
  // Extends the box by the positions shown in the drawing area: the latitudes
  // and longitudes of a grid over it, up to the edge of the projection's domain
  // where the view passes it (a pole, the cut at 180 degrees); every longitude
  // when the view goes across the 180 degree meridian or past the domain, and
  // up to a pole that is inside it. Unchanged when nothing on view converts.
  void GetVisibleBox(TCajaGrados& box) const;
  // The segment between the two positions' pixels with their distance (metres,
  // in the user's units) written at its middle, in the current pen, font and
  // text colours; nothing when either position has no pixel.
  void DrawDistanceLine(const TPuntoCoord& a, const TPuntoCoord& b);

  // ---- Projection and scale ----
  // The view projection, null when none.
  TProyeccion* GetProyeccion() const;
  // Takes a copy of `p` (geographic projections then work in metres) unless the
  // view already has an equal one; the replaced holder is retired, not deleted.
  void SetProjection(const TProyeccion& p);
  // Deletes the current holder (not retired): the view has no projection.
  void BorraProyeccion();
  int RetiredCount() const { return static_cast<int>(retired_.size()); }
  const TProyeccion* Retired(int i) const { return retired_[i].get(); }
  // Metres per pixel: 1 / GetScale, 0 when the scale is below 1e-5.
  double MetresPerPixel() const;
  // Pixels per metre at the position's row; -1 when it cannot be projected.
  double ScaleAtPosition(const TPuntoCoord& position) const;

  int horizon_row = 0;           // rows above it show nothing (perspective)
  std::uint8_t view_moving = 0;  // the map is being dragged: draw a lighter picture
  int map_mix_mode = 0;          // 2 while raster and vector maps are drawn together
  int drawing_mode = 0;          // vector maps draw 0 everything, 1 only filled areas, 2 all but areas
  std::uint8_t quick_repaint = 0;  // an inner repaint: vector maps draw only what they hold already
  // A zoom step's first picture: long tracks may be drawn from a coarser level
  // of detail (zoom_draft), and one that was sets draft_drawn: a full draw is owed.
  std::uint8_t zoom_draft = 0;
  std::uint8_t draft_drawn = 0;

 protected:
  // Plane coordinates of a position; false without projection or when refused.
  bool ToPlane(const TPuntoCoord& position, vector2D& plane) const;
  // The position of plane coordinates; false without projection, when refused or
  // not a valid position.
  bool FromPlane(const vector2D& plane, TPuntoCoord& position) const;
  // Pixel of a position for the extent rectangles: (0, 0) when it does not convert.
  PointI CornerPixel(const TPuntoCoord& position) const;
  // Grid steps per side of GetVisibleBox's grid, and how near a pole (degrees)
  // counts as reaching it.
  static constexpr int kPasosCajaVisible = 16;
  static constexpr double kCercaPolo = 0.01;
  // The position under the last pixel that converts on the way from `dentro`
  // (which converts) to `fuera` (which does not), to a 2^-24 of the way; false
  // when `dentro` does not convert.
  bool Ultima_Posicion(const vector2D& dentro, const vector2D& fuera, TPuntoCoord& posicion) const;
  // The west and east longitudes along the border `borde` (indexes of the
  // converted positions `p`, walked round), left at -180 and 180 when every
  // longitude shows; false when the border winds round a pole.
  static bool Longitudes_Borde(const std::vector<TPuntoCoord>& p, const std::vector<int>& borde, double& oeste,
                               double& este);

  std::unique_ptr<TProyeccion> projection_;
  double row0_scale_ = 0.0;    // pixels per metre at row 0
  double row_gradient_ = 0.0;  // its change per row
  std::deque<std::unique_ptr<TProyeccion>> retired_;
};
