// The map view on real projections: positions to pixels and back over zooms,
// rotations and tilts; plane coordinates against PROJ's cs2cs; zoom limits and
// zooms about a pixel; perspective horizons, pinning and points behind the
// viewer; fitting boxes; projections replaced and retired; and the window-bound
// view's throttled invalidation on a test clock.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "geodesy/distancias.h"
#include "geodesy/proyeccion.h"
#include "geodesy/rect_proy.h"
#include "graphics/map_view.h"
#include "geodesy/caja_grados.h"
#include "graphics/map_view_window.h"
#include "graphics/memory_dc.h"
#include "platform/clock.h"
#include "platform/display_headless.h"
#include "platform/window_system.h"
#include "services/config.h"
#include "tests/graphics/map_view_util.h"
#include "tests/geodesy/referencia.h"

namespace {

using viewtest::kCentre;
using viewtest::Pos;
using viewtest::Projection;

// A 240 x 320 view on UTM zone 31 (WGS 84), y flipped, centred on 3E 45N.
class MapView : public ::testing::Test {
 protected:
  void SetUp() override { viewtest::PlaceUtmView(view, RectI(0, 0, 240, 320)); }
  // Flat view, rotation r, centred at kCentre with scale s, then tilted.
  void Arrange(double s, double r, double tilt) {
    view.SetPerspective(false);
    view.rotation = r;
    view.CentreAt(kCentre, s);
    if (tilt > 0) {
      view.SetPerspective(true);
      view.tilt = tilt;
      view.UpdateTransform();
    }
  }
  IDC_Tarvolin view;
};

TEST_F(MapView, WorldToScreenThenBackOverZoomsRotationsAndTilts) {
  int checked = 0;
  for (double s : {0.002, 0.05, 1.0, 20.0})
    for (double r : {0.0, 0.7, -2.5})
      for (double tilt : {0.0, 0.3, 0.6, 0.87}) {
        Arrange(s, r, tilt);
        const double span = 300.0 / s / 111000.0;  // about the view's size in degrees
        int front = 0;
        for (int i = -4; i <= 4; ++i)
          for (int j = -4; j <= 4; ++j) {
            const TPuntoCoord p = Pos(3.0 + i * span / 8, 45.0 + j * span / 8);
            vector2D screen;
            if (!view.WorldToScreenD(p, screen)) continue;
            ++front;
            TPuntoCoord back;
            ASSERT_TRUE(view.ScreenToWorldD(screen, back)) << s << " " << r << " " << tilt;
            EXPECT_NEAR(back.lon, p.lon, 1e-7) << s << " " << r << " " << tilt << " " << i << "," << j;
            EXPECT_NEAR(back.lat, p.lat, 1e-7) << s << " " << r << " " << tilt << " " << i << "," << j;
          }
        EXPECT_GE(front, tilt > 0 ? 40 : 81) << s << " " << r << " " << tilt;
        checked += front;
      }
  EXPECT_GT(checked, 3000);
}

// The plane coordinates of the view, through its projection and through the
// pixels, equal cs2cs's to the millimetre, for UTM and a Lambert conic.
TEST_F(MapView, PlaneCoordinatesMatchCs2cs) {
  REQUIRE_PROJ_TOOL("cs2cs");
  struct Case {
    const char* ours;
    const char* proj;
    double lon0, lat0, dlon, dlat;
  } cases[] = {
      {"0,UTM,31,N,", "+proj=utm +zone=31", 0.2, 0.5, 0.65, 8.5},
      {"4,Lambert 2SP,33,45,39,-96,100,200,", "+proj=lcc +lat_1=33 +lat_2=45 +lat_0=39 +lon_0=-96 +x_0=100 +y_0=200",
       -120, 25, 5.0, 2.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ours);
    view.SetProjection(Projection(c.ours));
    view.rotation = 0.3;
    view.scale = 0.01;
    view.UpdateTransform();
    std::vector<TPuntoCoord> points;
    std::vector<std::string> lines;
    for (int i = 0; i < 10; ++i)
      for (int j = 0; j < 10; ++j) {
        points.push_back(Pos(c.lon0 + i * c.dlon, c.lat0 + j * c.dlat));
        lines.push_back(geotest::Linea(points.back().lon, points.back().lat));
      }
    const auto ref = geotest::Ejecuta(
        std::string("cs2cs -f %.6f +proj=longlat +ellps=WGS84 +to ") + c.proj + " +ellps=WGS84", lines);
    ASSERT_EQ(ref.size(), points.size());
    for (size_t k = 0; k < points.size(); ++k) {
      vector2D plane, screen, through_pixels;
      ASSERT_TRUE(view.GetProyeccion()->Proyecta(points[k], plane, -1));
      EXPECT_NEAR(plane.x, ref[k][0], 0.001) << points[k].lon << " " << points[k].lat;
      EXPECT_NEAR(plane.y, ref[k][1], 0.001) << points[k].lon << " " << points[k].lat;
      ASSERT_TRUE(view.WorldToScreenD(points[k], screen));
      view.DeviceToWorld(screen, through_pixels);
      EXPECT_NEAR(through_pixels.x, ref[k][0], 0.001);
      EXPECT_NEAR(through_pixels.y, ref[k][1], 0.001);
    }
  }
}

TEST_F(MapView, ZoomByClampsTheScale) {
  struct Case {
    double factor, expected;
  } cases[] = {{1e9, 5000}, {1e-9, 1e-5}, {2.0, 2.0}};
  for (const Case& c : cases) {
    view.scale = 1.0;
    view.ZoomBy(c.factor, nullptr);
    EXPECT_DOUBLE_EQ(view.scale, c.expected) << c.factor;
  }
}

TEST_F(MapView, CentreAtAndZoomInAboutAPixel) {
  Arrange(0.1, 0.6, 0);
  vector2D c;
  ASSERT_TRUE(view.WorldToScreenD(kCentre, c));
  EXPECT_NEAR(c.x, 120, 1.0);
  EXPECT_NEAR(c.y, 160, 1.0);
  TPuntoCoord centre;
  double s = 0;
  ASSERT_TRUE(view.GetCentreAndScale(centre, s));
  EXPECT_DOUBLE_EQ(s, 0.1);
  EXPECT_NEAR(Distancia(centre, kCentre, 1), 0, 15.0);  // within a pixel and a half

  for (const PointI& p : {PointI(30, 40), PointI(200, 290), PointI(121, 161)}) {
    vector2D plane;
    view.ScreenToPlane(p, plane);
    view.ZoomIn(&p);
    vector2D after;
    view.PlaneToScreen(plane, after);
    EXPECT_NEAR(after.x, p.x, 1.0) << p.x << "," << p.y;
    EXPECT_NEAR(after.y, p.y, 1.0) << p.x << "," << p.y;
  }
  EXPECT_NEAR(view.scale, 0.1 * 1.25 * 1.25 * 1.25, 0.01);
}

// Zooming about a pixel keeps the point under it exactly, so zooming in and out
// any number of times brings the view back instead of walking it a pixel a step.
TEST_F(MapView, ZoomsInAndOutAboutAPixelComeBackToTheSameView) {
  for (const double r : {0.0, 0.6}) {
    for (const PointI& p : {PointI(120, 160), PointI(119, 161), PointI(30, 40), PointI(239, 319)}) {
      Arrange(0.1, r, 0);
      vector2D centre_before, under;
      view.ScreenToPlane(PointI(120, 160), centre_before);
      view.ScreenToPlane(p, under);
      for (int i = 0; i < 20; ++i) {
        view.ZoomIn(&p);
        vector2D q;
        view.PlaneToScreen(under, q);
        ASSERT_NEAR(q.x, p.x, 1e-6) << "rotation " << r << ", pixel " << p.x << "," << p.y;
        ASSERT_NEAR(q.y, p.y, 1e-6) << "rotation " << r << ", pixel " << p.x << "," << p.y;
        view.ZoomOut(&p);
      }
      vector2D centre_after;
      view.ScreenToPlane(PointI(120, 160), centre_after);
      EXPECT_NEAR(centre_after.x, centre_before.x, 1e-6) << "rotation " << r << ", pixel " << p.x << "," << p.y;
      EXPECT_NEAR(centre_after.y, centre_before.y, 1e-6) << "rotation " << r << ", pixel " << p.x << "," << p.y;
    }
  }
}

TEST_F(MapView, ZoomToRectOnTheViewKeepsTheAspectAndTheMinimum) {
  Arrange(0.1, 0, 0);
  EXPECT_FALSE(view.ZoomToRect(RectI(10, 10, 29, 200), true, false, nullptr, true));
  EXPECT_DOUBLE_EQ(view.scale, 0.1);
  EXPECT_TRUE(view.ZoomToRect(RectI(-30, 100, 270, 150), true, false, nullptr, true));
  EXPECT_DOUBLE_EQ(view.scale, 0.1 * 0.8);
}

TEST_F(MapView, RotateAndTiltDrags) {
  Arrange(0.1, 0, 0);
  view.RotateBy(vector2D(157, 0));
  EXPECT_DOUBLE_EQ(view.rotation, 1.57);
  vector2D c;
  ASSERT_TRUE(view.WorldToScreenD(kCentre, c));  // turned about the view centre
  EXPECT_NEAR(c.x, 120, 1.5);
  EXPECT_NEAR(c.y, 160, 1.5);

  struct Case {
    bool perspective;
    double from, drag, expected;
  } cases[] = {{false, 0.5, 1000, 0.5}, {true, 0.5, 1000, 0.87}, {true, 0.5, -1000, 0.0}, {true, 0.5, 100, 0.6}};
  for (const Case& k : cases) {
    view.SetPerspective(k.perspective);
    view.tilt = k.from;
    view.TiltBy(vector2D(0, k.drag));
    EXPECT_NEAR(view.tilt, k.expected, 1e-12) << k.perspective << " " << k.drag;
  }
}

TEST_F(MapView, PerspectiveHorizonPinningAndPointsBehindTheViewer) {
  struct Case {
    double tilt;
    int horizon;
  } cases[] = {{0.3, 0}, {0.5, 0}, {0.6, 8}, {0.87, 32}};
  for (const Case& c : cases) {
    Arrange(0.01, 0.4, c.tilt);
    EXPECT_EQ(view.horizon_row, c.horizon) << c.tilt;
    EXPECT_EQ(view.HorizonRow(), c.horizon);
    // Farther rows show more ground per pixel.
    EXPECT_LT(view.GetScaleAtRow(0), view.GetScaleAtRow(319)) << c.tilt;
    EXPECT_GT(view.ScaleAtPosition(kCentre), view.GetScaleAtRow(0));

    for (const PointI& target : {PointI(120, 160), PointI(50, 250), PointI(200, 60)}) {
      view.PinPointToScreen(kCentre, target, nullptr);
      vector2D s;
      ASSERT_TRUE(view.WorldToScreenD(kCentre, s));
      EXPECT_NEAR(s.x, target.x, 0.01) << c.tilt;
      EXPECT_NEAR(s.y, target.y, 0.01) << c.tilt;
    }
  }
  view.PinPointToScreen(kCentre, PointI(120, 160), nullptr);
  // 80 km south of the centre at 0.01 px/m lies behind the viewer at this tilt.
  TPuntoCoord south;
  Punto_A_Distancia_Rumbo(kCentre, south, kPi, 80000);
  vector2D s(1, 1);
  EXPECT_FALSE(view.WorldToScreenD(south, s));
  EXPECT_EQ(s.x, IDCcoord::kNoPoint);
  PointI p;
  EXPECT_FALSE(view.WorldToScreen(south, p));
  vector3D h;
  view.CoordToScreen(south, h);
  EXPECT_LT(h.z, 0);
  // A pixel far above the horizon shows no ground.
  TPuntoCoord sky;
  EXPECT_FALSE(view.ScreenToWorldD(vector2D(120, -400), sky));
  // Flat again, the same position has a pixel (off screen).
  view.SetPerspective(false);
  view.UpdateTransform();
  EXPECT_TRUE(view.WorldToScreenD(south, s));
  EXPECT_GT(s.y, 320);
}

TEST_F(MapView, ZoomToBoxFitsTheLongerSide) {
  TPuntoCoord north, corner;
  Punto_A_Distancia_Rumbo(kCentre, north, 0, 2000);
  Punto_A_Distancia_Rumbo(north, corner, kPi / 2, 0.5);
  TRectProy box;
  box.Extiende(kCentre);
  box.Extiende(corner);
  ASSERT_LT(box.Ancho(), 1.0);
  view.ZoomToBox(box, false);
  TPuntoCoord no, se;
  box.Esquina_NO(no);
  box.Esquina_SE(se);
  vector2D a, b;
  ASSERT_TRUE(view.GetProyeccion()->Proyecta(no, a, -1));
  ASSERT_TRUE(view.GetProyeccion()->Proyecta(se, b, -1));
  EXPECT_NEAR(view.scale, 320.0 / std::fabs(a.y - b.y), 1e-9);
  EXPECT_NEAR(view.scale, 0.16, 1e-4);
  view.ZoomToBox(box, true);
  EXPECT_NEAR(view.scale, 0.144, 1e-4);
  EXPECT_TRUE(view.IsBoxVisible(box));
  TRectProy far;
  far.Extiende(Pos(5.5, 45));
  far.Extiende(Pos(5.6, 45.1));
  EXPECT_FALSE(view.IsBoxVisible(far));
  EXPECT_FALSE(view.IsBoxVisible(TRectProy()));
  TRectProy empty;
  const double before = view.scale;
  view.ZoomToBox(empty, true);
  EXPECT_EQ(view.scale, before);
}

// The scale counts pixels per plane unit: on a Mercator plane at 60N a box
// 2 km high on the ground is 4 km high, and fills the view all the same.
TEST_F(MapView, ZoomToBoxFitsOnTheViewsPlane) {
  view.SetProjection(Projection("2,Mercator,"));
  view.UpdateTransform();
  TRectProy box;
  box.Extiende(Pos(10.0, 60.0));
  box.Extiende(Pos(10.01, 60.018));
  view.ZoomToBox(box, false);
  vector2D s, n;
  ASSERT_TRUE(view.WorldToScreenD(Pos(10.0, 60.0), s));
  ASSERT_TRUE(view.WorldToScreenD(Pos(10.01, 60.018), n));
  EXPECT_NEAR(s.y - n.y, 320.0, 0.5);
}

TEST_F(MapView, ProjectionsEqualAreKeptReplacedAreRetired) {
  TProyeccion* first = view.GetProyeccion();
  view.SetProjection(Projection("0,UTM,31,N,"));
  EXPECT_EQ(view.GetProyeccion(), first);
  EXPECT_EQ(view.RetiredCount(), 0);
  for (int i = 0; i < 11; ++i) view.SetProjection(Projection(i % 2 ? "0,UTM,31,N," : "0,UTM,30,N,"));
  EXPECT_EQ(view.RetiredCount(), IDCcoord::kRetiredKept);
  EXPECT_NE(view.Retired(0), first);  // the 11th replacement deleted the first
  view.BorraProyeccion();
  EXPECT_EQ(view.GetProyeccion(), nullptr);
  EXPECT_EQ(view.RetiredCount(), IDCcoord::kRetiredKept);

  // Without a projection, plane coordinates stand for longitude and latitude.
  view.scale = 2;
  view.rotation = 0;
  view.UpdateTransform();
  TPuntoCoord p;
  vector2D plane;
  view.ScreenToPlane(PointI(40, 60), plane);
  ASSERT_TRUE(view.ScreenToWorld(PointI(40, 60), p));
  EXPECT_EQ(p.lon, plane.x);
  EXPECT_EQ(p.lat, plane.y);
  PointI q;
  EXPECT_FALSE(view.WorldToScreen(Pos(1, 2), q));
  EXPECT_EQ(q, PointI(-10000, -10000));
  EXPECT_FALSE(view.ProjectedToScreen(plane, q));
  TPuntoCoord centre;
  double s = 1;
  EXPECT_FALSE(view.GetCentreAndScale(centre, s));
  EXPECT_EQ(s, 0);
}

// ---- The window-bound view ----

class RecordingHost : public TMapWindowHost {
 public:
  bool ClientSize(std::intptr_t window, int& w, int& h) override {
    if (window != 7) return false;
    w = 480, h = 640;
    return true;
  }
  void Invalidate(std::intptr_t) override { log += "I"; }
  void Update(std::intptr_t) override { log += "U"; }
  void Post(std::intptr_t window, int message, std::intptr_t wparam, std::intptr_t lparam) override {
    log += "P" + std::to_string(window) + ":" + std::to_string(message) + ":" + std::to_string(wparam) + ":" +
           std::to_string(lparam);
  }
  std::string log;
};

class Viewer : public TViewerCallbacks {
 public:
  void Actualiza_Vista_General() override { ++overview; }
  void Dibuja_Rectangulo_Seleccion() override { ++band; }
  int overview = 0, band = 0;
};

TEST(MapWindowView, InvalidateIsThrottledOnTheClock) {
  platform::ManualClock clock(1700000000000);
  platform::ScopedClock use(clock);
  RecordingHost host;
  InstallMapWindowHost(&host);
  IDC_VevuduRAD view;
  TRedrawOptions throttled;
  throttled.throttled = 1;
  view.Invalidate(&throttled);  // right after construction: long ago
  EXPECT_EQ(host.log, "I");
  EXPECT_TRUE(view.last_immediate_repaint.IsUnset());

  struct Step {
    double since;  // seconds since the last immediate repaint
    const char* expected;
    bool recorded;
  } steps[] = {{0.5, "IU", true}, {1.0, "IU", true}, {1.5, "", false}, {2.0, "", false}, {2.5, "I", false}};
  for (const Step& s : steps) {
    TTempsUTC now;
    now.SetNow();
    view.last_immediate_repaint = now - TDifTemps(s.since);
    const TTempsUTC before = view.last_immediate_repaint;
    host.log.clear();
    view.Invalidate(&throttled);
    EXPECT_EQ(host.log, s.expected) << s.since;
    EXPECT_EQ(view.last_immediate_repaint == now, s.recorded) << s.since;
    if (!s.recorded) {
      EXPECT_TRUE(view.last_immediate_repaint == before);
    }
  }
  host.log.clear();
  view.Invalidate(nullptr);
  TRedrawOptions plain;
  view.Invalidate(&plain);
  EXPECT_EQ(host.log, "II");
  InstallMapWindowHost(nullptr);
}

TEST(MapWindowView, BindingSizeMessagesAndViewerCallbacks) {
  RecordingHost host;
  InstallMapWindowHost(&host);
  Viewer viewer;
  IDC_VevuduRAD view;
  int w = 0, h = 0;
  view.GetSize(w, h);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 100);
  view.BindToWindow(7, &viewer);
  EXPECT_EQ(view.mode, TZoomScrolls::kModePan);
  view.GetSize(w, h);
  EXPECT_EQ(w, 480);
  EXPECT_EQ(h, 640);
  view.PostToWindow(5202, 3);
  EXPECT_EQ(host.log, "P7:5202:3:0");

  view.extent = RectI(-100, -100, 900, 900);
  view.data_box.Invalida();
  view.NotifyScrollPosition();
  EXPECT_EQ(viewer.overview, 1);
  view.mode = TZoomScrolls::kModeZoomRect;
  view.BeginDrag(PointI(10, 10));
  view.DragMove(PointI(50, 60), true);
  EXPECT_EQ(viewer.band, 1);
  InstallMapWindowHost(nullptr);
}

}  // namespace

namespace {

// The view on a window of the program's window system.
TEST(MapWindowView, OnTheWindowSystem) {
  platform::ManualClock clock(1700000000000);
  platform::ScopedClock use(clock);
  platform::HeadlessDisplay display;
  platform::WindowSystem windows({240, 320, 96}, display);
  int paints = 0;
  std::vector<uint32_t> posted;
  windows.RegisterClass({"map", [&](platform::WindowSystem& ws, platform::Message& m) -> intptr_t {
                           if (m.code == platform::kMsgPaint) ++paints;
                           if (m.code == 5202) posted.push_back(static_cast<uint32_t>(m.wparam));
                           return platform::WindowSystem::DefaultProc(ws, m);
                         }});
  const platform::WinHandle window =
      windows.CreateWindow("map", "", platform::kStyleVisible, platform::Rect{0, 0, 200, 150}, 0, 0);
  windows.RunUntilIdle();
  paints = 0;
  TWindowSystemMapHost host(windows);
  InstallMapWindowHost(&host);
  IDC_VevuduRAD view;
  view.BindToWindow(window, nullptr);
  int w = 0, h = 0;
  view.GetSize(w, h);
  EXPECT_EQ(w, 200);
  EXPECT_EQ(h, 150);

  view.Invalidate(nullptr);  // marked, painted by the loop
  EXPECT_FALSE(windows.DirtyRect(window).IsEmpty());
  EXPECT_EQ(paints, 0);
  windows.RunUntilIdle();
  EXPECT_EQ(paints, 1);

  TRedrawOptions throttled;
  throttled.throttled = 1;
  TTempsUTC recent;
  recent.SetNow();
  view.last_immediate_repaint = recent - TDifTemps(0.5);
  view.Invalidate(&throttled);  // painted at once
  EXPECT_EQ(paints, 2);
  EXPECT_TRUE(windows.DirtyRect(window).IsEmpty());

  view.PostToWindow(5202, 3);
  windows.RunUntilIdle();
  EXPECT_EQ(posted, std::vector<uint32_t>{3});
  InstallMapWindowHost(nullptr);
}

}  // namespace

namespace {

TEST_F(MapView, BoxesExtentAndVisibleArea) {
  Arrange(0.1, 0, 0);  // 2400 x 3200 m on screen
  TPuntoCoord sw, ne;
  Punto_A_Distancia_Rumbo(kCentre, sw, kPi * 1.25, 1000);
  Punto_A_Distancia_Rumbo(kCentre, ne, kPi * 0.25, 1000);
  TRectProy box;
  box.Extiende(sw);
  box.Extiende(ne);
  RectI r;
  ASSERT_TRUE(view.BoxToScreenRect(box, r));
  EXPECT_NEAR(r.left, 120 - 71, 2);
  EXPECT_NEAR(r.right, 120 + 71, 2);
  EXPECT_NEAR(r.top, 160 - 71, 2);
  EXPECT_NEAR(r.bottom, 160 + 71, 2);
  EXPECT_FALSE(view.BoxToScreenRect(TRectProy(), r));

  TRectProy back;
  ASSERT_TRUE(view.ScreenRectToBox(r, back));
  EXPECT_NEAR(back.Ancho(), box.Ancho(), 25);
  EXPECT_NEAR(back.Alto(), box.Alto(), 25);

  // The extent follows the data box; the view in its middle scrolls to 0.5.
  view.data_box = box;
  view.UpdateExtent();
  EXPECT_EQ(view.extent, r);
  view.data_box.Invalida();
  view.data_box.Extiende(Pos(2.9, 44.9));
  view.data_box.Extiende(Pos(3.1, 45.1));
  view.UpdateExtent();
  EXPECT_LT(view.extent.left, 0);
  EXPECT_GT(view.extent.bottom, 320);

  TCajaGrados visible;
  view.GetVisibleBox(visible);
  EXPECT_NEAR(visible.lon_min, 3.0 - 1200 / 78700.0, 0.002);
  EXPECT_NEAR(visible.lat_max, 45.0 + 1600 / 111100.0, 0.002);

  EXPECT_NEAR(view.MetresPerPixel(), 10, 1e-12);
  view.scale = 1e-6;
  EXPECT_EQ(view.MetresPerPixel(), 0);
}

// The geographic box of what the view shows holds every position under its
// pixels, on views wider than 180 degrees across the 180 degree meridian, past
// a pole, round a pole and of the whole world, and stays a few degrees for a
// view of a few degrees. It went the wrong way round across 180 degrees (a view
// of 320 degrees had a box of 40) and lost the side past a pole (a view whose
// top corners lie past 90 degrees had the latitude of its bottom ones).
TEST_F(MapView, TheVisibleBoxHoldsEveryPositionOnView) {
  struct Caso {
    const char* que;
    const char* proyeccion;
    double lon, lat;   // centre
    double ancho;      // the view's width on the plane, metres
    double lon_mayor;  // the box's most degrees of longitude
  };
  const Caso casos[] = {
      {"UTM, 24 km", "0,UTM,31,N,", 3, 45, 24000, 1},
      {"Mercator about -145.5, 166 degrees", "2,Mercator,-145.5,", -145.5, 0, 18.5e6, 360},
      {"Mercator about 180, 320 degrees", "2,Mercator,180,", 180, 0, 35.6e6, 360},
      {"Mercator about 180, 20 degrees", "2,Mercator,180,", 180, 0, 2.2e6, 360},
      {"Mercator, 30 degrees", "2,Mercator,", 20, 0, 3.3e6, 31},
      {"Mercator, the whole world and more", "2,Mercator,", 0, 0, 60e6, 360},
      {"geographic, past the north pole", "1,Lat/Long,", -25, 80.5, 4e6, 360},
      {"geographic about -160.6, past the south pole", "1,Lat/Long,-160.6,", -160.6, -73, 14e6, 360},
      {"geographic, the whole world and more", "1,Lat/Long,", 0, 0, 90e6, 360},
      {"UTM round the north pole", "0,UTM,31,X,", 3, 89.5, 400000, 360},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.que);
    view.SetProjection(Projection(c.proyeccion));
    view.UpdateTransform();
    view.CentreAt(Pos(c.lon, c.lat), 240 / c.ancho);
    TCajaGrados caja;
    view.GetVisibleBox(caja);
    ASSERT_TRUE(caja.Valida());
    int vistos = 0;
    for (int j = 0; j <= 64; ++j)
      for (int i = 0; i <= 48; ++i) {
        TPuntoCoord q;
        if (!view.ScreenToWorldD(vector2D(240.0 * i / 48, 320.0 * j / 64), q)) continue;
        ++vistos;
        EXPECT_TRUE(caja.Contiene(vector2D(q.lon, q.lat), 1e-4))
            << q.lon << " " << q.lat << " outside " << caja.lon_min << ".." << caja.lon_max << ", " << caja.lat_min
            << ".." << caja.lat_max;
      }
    EXPECT_GT(vistos, 100);
    EXPECT_LE(caja.lon_max - caja.lon_min, c.lon_mayor);
  }
}

TEST_F(MapView, DragsMarkTheViewAndEnsureVisibleRecentres) {
  platform::ManualClock clock(1700000000000);
  platform::ScopedClock use(clock);
  Arrange(0.1, 0, 0);
  view.mode = TZoomScrolls::kModePan;
  view.blit_drag = 1;
  view.needs_redraw = 0;
  view.BeginDrag(PointI(100, 100));
  view.DragMove(PointI(130, 90), true);
  EXPECT_EQ(view.view_moving, 1);
  EXPECT_EQ(view.drag_offset, PointI(30, -10));
  EXPECT_EQ(view.needs_redraw, 0);  // a blit drag only moves the picture
  EXPECT_EQ(view.zoom_changed, 1);
  TTempsUTC now;
  now.SetNow();
  EXPECT_NEAR(SecondsBetween(view.zoom_deadline, now).value, 10, 1e-3);
  vector2D c;
  ASSERT_TRUE(view.WorldToScreenD(kCentre, c));
  EXPECT_NEAR(c.x, 150, 1.0);  // the map followed the pen
  view.EndDrag(PointI(130, 90));
  EXPECT_EQ(view.view_moving, 0);
  EXPECT_EQ(view.drag_offset, PointI(0, 0));
  EXPECT_EQ(view.needs_redraw, 1);

  TPuntoCoord east;
  Punto_A_Distancia_Rumbo(kCentre, east, kPi / 2, 5000);  // 500 px to the east
  view.EnsureVisible(east);
  ASSERT_TRUE(view.WorldToScreenD(east, c));
  EXPECT_NEAR(c.x, 120, 1.0);
  EXPECT_NEAR(c.y, 160, 1.0);
  TPuntoCoord near;
  Punto_A_Distancia_Rumbo(east, near, 0, 500);  // 50 px north of the centre: visible, nothing moves
  view.EnsureVisible(near);
  ASSERT_TRUE(view.WorldToScreenD(east, c));
  EXPECT_NEAR(c.x, 120, 1.0);
  const TPuntoCoord outside = Pos(120, 0);  // beyond the projection's domain: moves nothing
  PointI none;
  ASSERT_FALSE(view.WorldToScreen(outside, none));
  view.EnsureVisible(outside);
  ASSERT_TRUE(view.WorldToScreenD(east, c));
  EXPECT_NEAR(c.x, 120, 1.0);
}

TEST_F(MapView, DistanceLineIsDrawnBetweenItsPixels) {
  Arrange(0.1, 0, 0);
  MemoryDC target;
  ASSERT_TRUE(target.Create(240, 320));
  ASSERT_EQ(view.BeginBackBuffer(target.GetDC()), 1);
  view.Clear(TColorIG::White);
  view.SetPen(TColorIG::Black, 1, 0);
  TPuntoCoord east;
  Punto_A_Distancia_Rumbo(kCentre, east, kPi / 2, 1000);
  view.DrawDistanceLine(kCentre, east);
  view.DrawDistanceLine(kCentre, TPuntoCoord());  // no pixel: nothing
  view.EndBackBuffer();
  int black_on_row = 0;
  for (int x = 0; x < 240; ++x) black_on_row += target.GetDC()->GetPixel(x, 160) == TColorIG::Black;
  EXPECT_GE(black_on_row, 40);  // the segment, partly under its label
  EXPECT_EQ(target.GetDC()->GetPixel(121, 160), TColorIG::Black);
  EXPECT_EQ(target.GetDC()->GetPixel(219, 160), TColorIG::Black);
  int black_elsewhere = 0;
  for (int y = 0; y < 140; ++y)
    for (int x = 0; x < 240; ++x) black_elsewhere += target.GetDC()->GetPixel(x, y) == TColorIG::Black;
  EXPECT_EQ(black_elsewhere, 0);
}

}  // namespace
