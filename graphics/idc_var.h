#pragma once
// World transforms and the drawing contexts that use them.
//
// TInterfaceGraficoCVAR holds a world -> device transform as a 3x3 matrix with its
// inverse, optionally projective (the tilted map view), and a stack of saved
// matrices. A world point (x, y) is the column (x, y, 1); the device point is
// (x', y') in the affine case and (x'/w', y'/w') in perspective. Device points are
// pixels (x right, y down) as doubles; the pixel forms round each coordinate as
// trunc(v + 0.5), so 2.5 gives 3 and -2.7 gives -2.
//
// IDCvar joins the transform to the drawing context; IDCvector2D adds the world
// point conversions its subclasses define and draws world polylines and polygons
// with them; IDCdir is the fixed 100 x 100, y-up area of dialogs and panels.
#include <climits>
#include <vector>

#include "core/matriz.h"
#include "core/rect.h"
#include "core/vectores.h"
#include "graphics/idc.h"

// A saved transform: the forward matrix and its inverse.
struct TTransformRecord {
  TMatriz3 forward;
  TMatriz3 inverse;
};

class TInterfaceGraficoCVAR {
 public:
  TInterfaceGraficoCVAR() = default;
  virtual ~TInterfaceGraficoCVAR() = default;

  // World -> device. The return value of the int forms is always 1.
  virtual int WorldToDevice(const vector2D& world, vector2D& device) const;
  virtual int WorldToPixel(const vector2D& world, PointI& pixel) const;
  // The same; false when the point lies behind the viewer (w' <= 0, perspective
  // only), the output then meaningless.
  virtual bool WorldToDeviceFront(const vector2D& world, vector2D& device) const;
  virtual bool WorldToPixelFront(const vector2D& world, PointI& pixel) const;
  virtual int FloatToDevice(const PointF& world, vector2D& device) const;
  virtual int FloatToPixel(const PointF& world, PointI& pixel) const;
  // Device -> world through the inverse matrix. PixelToWorld3D gives z = 0 for an
  // affine transform and z = 1 in perspective.
  virtual int DeviceToWorld(const vector2D& device, vector2D& world) const;
  virtual int PixelToWorld3D(const PointI& pixel, vector3D& world) const;
  virtual int PixelToWorld(const PointI& pixel, vector2D& world) const;

  // Device pixels per world unit.
  virtual double GetScale() const = 0;
  // Pixels per world unit at a screen row (perspective views vary by row).
  virtual double GetScaleAtRow(int /*row*/) const { return GetScale(); }

  // The last matrix pushed by MultiplyMatrix becomes the forward matrix again; an
  // empty stack is a fatal container error.
  virtual void PopMatrix();
  virtual void SetMatrices(const TTransformRecord& record);
  virtual void GetMatrices(TTransformRecord& record) const;

  // Pushes the forward matrix, then forward = m x forward (`before`: m acts on the
  // device coordinates after the current transform) or forward x m (m acts on world
  // coordinates first). The inverse follows; a singular result keeps the old one.
  void MultiplyMatrix(const TMatriz3& m, bool before);
  // (x', y', 1) when affine, the undivided (x', y', w') in perspective.
  vector3D WorldToHomogeneous(const vector2D& world) const;

  bool IsPerspective() const { return perspective_; }
  void SetPerspective(bool on) { perspective_ = on; }
  const TMatriz3& Forward() const { return forward_; }
  const TMatriz3& Inverse() const { return inverse_; }
  int StackDepth() const { return static_cast<int>(matrix_stack_.size()); }

 protected:
  // forward = m; the inverse is recomputed. False (inverse unchanged) when m is
  // singular (|det| < 1e-12).
  bool SetForward(const TMatriz3& m);

  bool perspective_ = false;
  TMatriz3 forward_;
  TMatriz3 inverse_;
  std::vector<TMatriz3> matrix_stack_;
};

// trunc(v + 0.5) per coordinate: the rounding of every world -> pixel conversion.
inline PointI RoundPixel(const vector2D& d) { return {TruncToInt(d.x + 0.5), TruncToInt(d.y + 0.5)}; }

class IDCvar : public IDC, public TInterfaceGraficoCVAR {
 public:
  IDCvar() { matrix_stack_.reserve(5); }

  // The row above which a perspective view draws nothing; INT_MIN for views
  // without a horizon.
  virtual int HorizonRow() const { return INT_MIN; }

  // Draws the segments of n projected points with widths given in world units:
  // each point's width is GetScaleAtRow(its row) x worldWidth, raised to `minimum`
  // and to 1 pixel. Segments lying wholly on or above the horizon row are left out.
  void PolylineWorldWidth(const PointI* points, int n, double worldWidth, double minimum);
  // Moves the points of the point buffer whose flag (flag buffer) is 0 onto
  // `row`, along the line to a visible neighbour (the previous one first); a point
  // with no visible neighbour only gets y = row. Both buffers hold n entries.
  void ClipPointsToRow(int n, int row, bool closed);
  // Homogeneous points (x, y, w) to pixels, truncated. In perspective false, with
  // nothing written, when both ends lie behind the viewer (w < 0).
  bool ProjectSegment(const vector3D& a, const vector3D& b, PointI& pa, PointI& pb) const;
};

class IDCvector2D : public IDCvar {
 public:
  virtual int VectorToDevice(const vector2D& world, vector2D& device) const = 0;
  virtual int VectorToPixel(const vector2D& world, PointI& pixel) const = 0;
  virtual int PixelToVector(const PointI& pixel, vector2D& world) const = 0;

  void MoveToWorld(double x, double y);
  void LineToWorld(double x, double y);
  // The n world points drawn as a polyline of the pen's composite style (n <= 0:
  // nothing); colours as StyledPolyline takes them.
  void StyledPolylineWorld(const vector2D* points, int n, const TColorIG* colours, int width);
  void PolygonWorld(const vector2D* points, int n);

 private:
  // The pixels of n world points plus a copy of the last one.
  std::vector<PointI> ToPixels(const vector2D* points, int n) const;
};

// A fixed drawing area of width x height units with y upwards (100 x 100 unless
// changed); world units are pixels.
class IDCdir : public IDCvector2D {
 public:
  double width = 100.0;
  double height = 100.0;

  void GetSize(int& w, int& h) const override;
  double GetScale() const override { return 1.0; }
  int VectorToDevice(const vector2D& world, vector2D& device) const override;
  int VectorToPixel(const vector2D& world, PointI& pixel) const override;
  int PixelToVector(const PointI& pixel, vector2D& world) const override;
};

// y = scale x + offset.
struct LinearMap {
  double scale = 0.0;
  double offset = 0.0;

  // The map that sends x1 to y1 and x2 to y2; scale and offset 0 when
  // |(y1 - y2)(x1 - x2)| < 1e-5.
  void Set(double x1, double x2, double y1, double y2);
  double operator()(double x) const { return scale * x + offset; }
};

// Four corners of a rectangle that may have been transformed: top-left,
// top-right, bottom-right, bottom-left of the rectangle it was made from.
struct RotatedQuad {
  vector2D corners[4];

  static RotatedQuad FromRect(const RectI& r);
  // The rectangle of the corners each rounded to the nearest integer; right and
  // bottom are the largest coordinates themselves.
  void GetBounds(RectI& out) const;
  void CornersBox(BoxD& out) const;
};
