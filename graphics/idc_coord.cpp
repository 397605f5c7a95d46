#include "graphics/idc_coord.h"

#include <algorithm>

#include "core/units.h"
#include "geodesy/caja_grados.h"
#include "geodesy/distancias.h"
#include "geodesy/proyeccion.h"
#include "geodesy/rect_proy.h"

namespace {

// Datum index of the view's conversions: the current datum.
constexpr int kDatumActual = -1;

}  // namespace

IDCcoord::IDCcoord() = default;
IDCcoord::~IDCcoord() = default;

int IDCcoord::HorizonRow() const { return perspective_ ? horizon_row : INT_MIN; }

double IDCcoord::GetScaleAtRow(int row) const {
  if (perspective_) return std::max(1e-9, row0_scale_ + row * row_gradient_);
  return row0_scale_ > 0.0001 ? row0_scale_ : GetScale();
}

bool IDCcoord::ToPlane(const TPuntoCoord& position, vector2D& plane) const {
  return projection_ != nullptr && projection_->Proyecta(position, plane, kDatumActual);
}

bool IDCcoord::WorldToScreenD(const TPuntoCoord& position, vector2D& screen) const {
  if (!position.Definida()) return false;
  vector2D plane;
  if (ToPlane(position, plane) && WorldToDeviceFront(plane, screen)) return true;
  screen = {kNoPoint, kNoPoint};
  return false;
}

bool IDCcoord::WorldToScreen(const TPuntoCoord& position, PointI& screen) const {
  vector2D d;
  if (!position.Definida()) return false;
  const bool ok = WorldToScreenD(position, d);
  screen = PointI::FromVector(d);
  return ok;
}

void IDCcoord::CoordToScreen(const TPuntoCoord& position, vector3D& homogeneous) const {
  vector2D plane;
  if (position.Definida() && ToPlane(position, plane))
    homogeneous = WorldToHomogeneous(plane);
  else
    homogeneous = {kNoPoint, kNoPoint, 1.0};
}

bool IDCcoord::ScreenToWorldD(const vector2D& screen, TPuntoCoord& position) const {
  vector2D plane;
  DeviceToWorld(screen, plane);
  const bool ground = !perspective_ || inverse_.Fila(2).Dot(vector3D(screen.x, screen.y, 1.0)) > 0.0;
  if (projection_ == nullptr) {
    if (ground) {
      position.lon = plane.x;
      position.lat = plane.y;
      return true;
    }
  } else {
    TPuntoCoord p = position;
    if (ground && projection_->Desproyecta(plane, p, kDatumActual) && p.Valida()) {
      position = p;
      return true;
    }
  }
  position.Desde_UTM(TPuntoUTM());
  return false;
}

bool IDCcoord::ScreenToWorld(const PointI& screen, TPuntoCoord& position) const {
  return ScreenToWorldD(vector2D(screen.x, screen.y), position);
}

bool IDCcoord::ProjectedToScreen(const vector2D& plane, PointI& screen) const {
  if (projection_ == nullptr) {
    screen = {TruncToInt(kNoPoint), TruncToInt(kNoPoint)};
    return false;
  }
  WorldToPixel(plane, screen);
  return true;
}

bool IDCcoord::DegreesToScreen(const TPuntoGrados& degrees, PointI& screen) const {
  TPuntoCoord p;
  p.Desde_Grados(degrees);
  return WorldToScreen(p, screen);
}

PointI IDCcoord::CornerPixel(const TPuntoCoord& position) const {
  PointI p;
  return WorldToScreen(position, p) ? p : PointI(0, 0);
}

bool IDCcoord::BoxToScreenRect(const TRectProy& box, RectI& rect) const {
  if (!box.valida) return false;
  TPuntoCoord corners[4];
  box.Esquinas(corners);
  rect = RectI::FromPoints(CornerPixel(corners[0]), CornerPixel(corners[2]));
  return true;
}

bool IDCcoord::ScreenRectToBox(const RectI& rect, TRectProy& box) const {
  TPuntoCoord a, b;
  const bool ok_a = ScreenToWorld(PointI(rect.left, rect.top), a);
  const bool ok_b = ScreenToWorld(PointI(rect.right, rect.bottom), b);
  box.Invalida();
  if (ok_a) box.Extiende(a);
  if (ok_b) box.Extiende(b);
  return box.valida != 0;
}

bool IDCcoord::IsBoxVisible(const TRectProy& box) const {
  if (!box.valida) return false;
  TPuntoCoord corners[4];
  box.Esquinas(corners);
  PointI p[4];
  bool any = false;
  for (int i = 0; i < 4; ++i) any = WorldToScreen(corners[i], p[i]) || any;
  if (perspective_) return any;
  const RectI r = GetRect();
  auto all = [&](auto test) { return std::all_of(p, p + 4, test); };
  return !(all([&](const PointI& q) { return q.x >= r.right; }) || all([&](const PointI& q) { return q.x <= r.left; }) ||
           all([&](const PointI& q) { return q.y <= r.top; }) || all([&](const PointI& q) { return q.y >= r.bottom; }));
}

void IDCcoord::GetVisibleBox(TCajaGrados& box) const {
  int w = 0, h = 0;
  GetSize(w, h);
  const PointI corners[4] = {{0, 0}, {w, h}, {0, h}, {w, 0}};
  for (const PointI& c : corners) {
    TPuntoCoord p;
    if (ScreenToWorld(c, p)) box.Extiende(vector2D(p.lon, p.lat));
  }
  // A view across the 180 degree meridian has corners on both sides of it: its
  // box cannot tell which longitudes lie between, so it takes them all.
  if (box.Valida() && box.lon_max - box.lon_min > 180.0f) {
    box.lon_min = -180.0f;
    box.lon_max = 180.0f;
  }
}

void IDCcoord::DrawDistanceLine(const TPuntoCoord& a, const TPuntoCoord& b) {
  PointI pa, pb;
  if (!WorldToScreen(a, pa) || !WorldToScreen(b, pb)) return;
  Line(pa, pb);
  double value = Distancia(a, b, kDistanceMethod);
  if (value < 0) return;
  int unit = 0;
  DString text;
  FormatDistance(value, unit, text, true, false, true);
  const PointI extent = GetTextExtent(text.Text());
  TextOut((pa.x + pb.x) / 2 - extent.x / 2, (pa.y + pb.y) / 2 - extent.y / 2, text.Text());
}

TProyeccion* IDCcoord::GetProyeccion() const {
  return projection_ != nullptr && !projection_->Vacia() ? projection_.get() : nullptr;
}

void IDCcoord::SetProjection(const TProyeccion& p) {
  if (projection_ != nullptr && projection_->Igual(p)) return;
  auto holder = std::make_unique<TProyeccion>(p);
  holder->Pon_Unidades_Metros(true);
  if (projection_ != nullptr) {
    if (static_cast<int>(retired_.size()) >= kRetiredKept) retired_.pop_front();
    retired_.push_back(std::move(projection_));
  }
  projection_ = std::move(holder);
}

void IDCcoord::BorraProyeccion() { projection_.reset(); }

double IDCcoord::MetresPerPixel() const {
  const double s = GetScale();
  return s < 1e-5 ? 0.0 : 1.0 / s;
}

double IDCcoord::ScaleAtPosition(const TPuntoCoord& position) const {
  if (!perspective_) return GetScale();
  vector2D d;
  if (!WorldToScreenD(position, d)) return -1.0;
  return row0_scale_ + row_gradient_ * d.y;
}
