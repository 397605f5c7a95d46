/*
 * Converts geographic positions to screen pixels and back, and builds the view's boxes, scales and
 * distance line on those conversions. Going out, a position passes through the view projection to
 * plane coordinates and then through the world transform; coming back, a pixel is first mapped to
 * the plane, tested against the horizon and unprojected. The shared state is the projection, which
 * SetProjection must supply before positions can be drawn, and the row scales used in a tilted
 * view. Conversions report failure by their return value, and the box routines rely on it to leave
 * out corners or to search for the edge of the domain.
 */
#include "graphics/idc_coord.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

// A flat view answers INT_MIN, so no row lies above its horizon.
int IDCcoord::HorizonRow() const { return perspective_ ? horizon_row : INT_MIN; }

double IDCcoord::GetScaleAtRow(int row) const {
  // With scale 0.5 at row 0 and gradient 0.001, row 200 gives 0.7. The floor keeps the result
  // positive, so callers can divide by it.
  if (perspective_) return std::max(1e-9, row0_scale_ + row * row_gradient_);
  return row0_scale_ > 0.0001 ? row0_scale_ : GetScale();
}

bool IDCcoord::ToPlane(const TPuntoCoord& position, vector2D& plane) const {
  return projection_ != nullptr && projection_->Proyecta(position, plane, kDatumActual);
}

bool IDCcoord::FromPlane(const vector2D& plane, TPuntoCoord& position) const {
  // Works on a copy, so the caller's position stays as it was when the conversion fails.
  TPuntoCoord p = position;
  if (projection_ == nullptr || !projection_->Desproyecta(plane, p, kDatumActual) || !p.Valida()) return false;
  position = p;
  return true;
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
  // Tested here too because WorldToScreenD would leave d unwritten, and the pixel must stay
  // untouched for an undefined position.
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
  // The third row of the inverse gives the pixel's homogeneous weight, which is positive just on
  // the ground side of the horizon. Beyond it the divide would yield a mirrored plane point, so
  // that result is dropped.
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

// The projection is tested for presence but not applied: the point is already in plane
// coordinates.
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
  // Emptied first, then extended by the corners that convert, so a corner above the horizon is
  // left out without spoiling the other.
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
  // The call stands before "|| any" so that all four corners are converted; the side tests below
  // read every pixel of p.
  for (int i = 0; i < 4; ++i) any = WorldToScreen(corners[i], p[i]) || any;
  if (perspective_) return any;
  const RectI r = GetRect();
  auto all = [&](auto test) { return std::all_of(p, p + 4, test); };
  // Flat view: the box is rejected when its four corners lie beyond one and the same side. A box
  // off a corner of the view, with some corners to the left and the others above, still counts as
  // visible, so the test errs towards drawing.
  return !(all([&](const PointI& q) { return q.x >= r.right; }) || all([&](const PointI& q) { return q.x <= r.left; }) ||
           all([&](const PointI& q) { return q.y <= r.top; }) || all([&](const PointI& q) { return q.y >= r.bottom; }));
}

void IDCcoord::GetVisibleBox(TCajaGrados& box) const {
  int w = 0, h = 0;
  GetSize(w, h);
  constexpr int n = kPasosCajaVisible + 1;
  // Index k is row times n plus column, with n = 17: k = 20 is column 3 of row 1, the pixel
  // (3w/16, h/16), and k = 288 is (w, h).
  const auto pixel = [&](int k) {
    return vector2D(static_cast<double>(w) * (k % n) / kPasosCajaVisible,
                    static_cast<double>(h) * (k / n) / kPasosCajaVisible);
  };
  // The extremes of latitude and longitude over the view lie on its border,
  // unless a pole is inside, which the longitudes winding once round the
  // border tell. The border walked round: top, right side, bottom, left side.
  std::vector<int> borde;
  // Each side stops short of its last corner, which the next side starts with, so the 64 border
  // points appear once each and in walking order, as Longitudes_Borde needs.
  for (int i = 0; i < n - 1; ++i) borde.push_back(i);
  for (int j = 0; j < n - 1; ++j) borde.push_back(j * n + n - 1);
  for (int i = n - 1; i > 0; --i) borde.push_back((n - 1) * n + i);
  for (int j = n - 1; j > 0; --j) borde.push_back(j * n);
  std::vector<TPuntoCoord> p(n * n);
  std::vector<char> ok(n * n, 0);
  bool falla = false;
  // The conversion comes before "|| falla", so the walk goes on after a failure and fills ok for
  // the whole border.
  for (int k : borde) falla = !(ok[k] = ScreenToWorldD(pixel(k), p[k])) || falla;
  double lat_min = 1000, lat_max = -1000;
  const auto latitud = [&](const TPuntoCoord& q) {
    lat_min = std::min(lat_min, q.lat);
    lat_max = std::max(lat_max, q.lat);
  };
  if (falla) {
    // Part of the view lies past the projection's domain (past a pole, across
    // its cut at 180 degrees, above the horizon): a grid over the whole view,
    // and the last positions before the domain's edge.
    for (int k = 0; k < n * n; ++k)
      if (k % n != 0 && k % n != n - 1 && k / n != 0 && k / n != n - 1) ok[k] = ScreenToWorldD(pixel(k), p[k]);
    for (int k = 0; k < n * n; ++k) {
      if (!ok[k]) continue;
      latitud(p[k]);
      // The four neighbours of k. Column ends give -1 so that a row does not run on into the next
      // one; k - n and k + n are held by the range test below.
      for (const int v : {k % n > 0 ? k - 1 : -1, k % n < n - 1 ? k + 1 : -1, k - n, k + n}) {
        TPuntoCoord borde_dominio;
        if (v >= 0 && v < n * n && !ok[v] && Ultima_Posicion(pixel(k), pixel(v), borde_dominio)) latitud(borde_dominio);
      }
    }
  } else {
    for (int k : borde) latitud(p[k]);
  }
  if (lat_min > lat_max) return;  // nothing on view converts
  // The whole range is the default. It stays when part of the border failed, and Longitudes_Borde
  // narrows it when it can.
  double oeste = -180, este = 180;
  if (!falla && !Longitudes_Borde(p, borde, oeste, este)) {
    // A pole inside: every longitude, up to that pole.
    if (lat_max > -lat_min) lat_max = 90;
    else lat_min = -90;
  }
  // A view reaching a pole within a fraction of a degree holds it.
  if (lat_max > 90 - kCercaPolo) lat_max = 90;
  if (lat_min < -90 + kCercaPolo) lat_min = -90;
  box.Extiende(vector2D(oeste, lat_min));
  box.Extiende(vector2D(este, lat_max));
}

bool IDCcoord::Ultima_Posicion(const vector2D& dentro, const vector2D& fuera, TPuntoCoord& posicion) const {
  vector2D a = dentro, b = fuera;
  if (!ScreenToWorldD(a, posicion)) return false;
  // Bisection: a converts throughout and posicion belongs to a, while b is the end that fails.
  // After 24 halvings, a gap of 64 pixels is down to about 0.000004.
  for (int paso = 0; paso < 24; ++paso) {
    const vector2D m((a.x + b.x) / 2, (a.y + b.y) / 2);
    TPuntoCoord q;
    if (ScreenToWorldD(m, q)) a = m, posicion = q;
    else b = m;
  }
  return true;
}

// Needs every border position converted, since the longitudes are read without a check. The caller
// sets oeste and este beforehand, as they are written just when a narrower interval is found.
bool IDCcoord::Longitudes_Borde(const std::vector<TPuntoCoord>& p, const std::vector<int>& borde, double& oeste,
                                double& este) {
  // Each step's longitude taken the shorter way round: a view of many degrees
  // (or across 180) is followed continuously.
  const double inicio = p[borde[0]].lon;
  double lon = inicio, min = lon, max = lon;
  for (size_t k = 1; k <= borde.size(); ++k) {
    // From 179 to -179 the raw difference is -358, which folds to a step of +2. The index wraps at
    // the end so that the last step closes the loop.
    const double paso = std::remainder(p[borde[k % borde.size()]].lon - p[borde[k - 1]].lon, 360.0);
    // Steps too long to tell the way round: every longitude.
    if (std::fabs(paso) > 90) return true;
    lon += paso;
    min = std::min(min, lon);
    max = std::max(max, lon);
  }
  // Round once: a pole inside.
  if (std::fabs(lon - inicio) > 180) return false;
  // Wider than the world, or across 180 degrees (a box of degrees holds no
  // interval across it): every longitude.
  const double giro = 360 * std::floor((min + 180) / 360);
  if (max - min < 360 && max - giro <= 180) {
    oeste = min - giro;
    este = max - giro;
  }
  return true;
}

void IDCcoord::DrawDistanceLine(const TPuntoCoord& a, const TPuntoCoord& b) {
  PointI pa, pb;
  if (!WorldToScreen(a, pa) || !WorldToScreen(b, pb)) return;
  Line(pa, pb);
  double value = Distancia(a, b, kDistanceMethod);
  // A negative distance leaves the line drawn but without a label.
  if (value < 0) return;
  int unit = 0;
  DString text;
  FormatDistance(value, unit, text, true, false, true);
  const PointI extent = GetTextExtent(text.Text());
  TextOut((pa.x + pb.x) / 2 - extent.x / 2, (pa.y + pb.y) / 2 - extent.y / 2, text.Text());
}

// A projection that is held but empty is reported as null too.
TProyeccion* IDCcoord::GetProyeccion() const {
  return projection_ != nullptr && !projection_->Vacia() ? projection_.get() : nullptr;
}

void IDCcoord::SetProjection(const TProyeccion& p) {
  if (projection_ != nullptr && projection_->Igual(p)) return;
  // The copy is made before retired_ changes, because p may refer to a retired projection that
  // pop_front would delete.
  auto holder = std::make_unique<TProyeccion>(p);
  holder->Pon_Unidades_Metros(true);
  if (projection_ != nullptr) {
    // Making room first keeps the queue at kRetiredKept. Moving the holder does not move the
    // projection, so pointers to it stay good until it is dropped.
    if (static_cast<int>(retired_.size()) >= kRetiredKept) retired_.pop_front();
    retired_.push_back(std::move(projection_));
  }
  projection_ = std::move(holder);
}

// Pointers got from GetProyeccion dangle after this; those to retired projections stay good.
void IDCcoord::BorraProyeccion() { projection_.reset(); }

double IDCcoord::MetresPerPixel() const {
  const double s = GetScale();
  return s < 1e-5 ? 0.0 : 1.0 / s;
}

// A flat view answers without looking at the position. A tilted one uses the fractional row, so
// the scale does not jump from pixel to pixel.
double IDCcoord::ScaleAtPosition(const TPuntoCoord& position) const {
  if (!perspective_) return GetScale();
  vector2D d;
  if (!WorldToScreenD(position, d)) return -1.0;
  return row0_scale_ + row_gradient_ * d.y;
}
