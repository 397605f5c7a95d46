// The scale bar: the round label and fitted length for the distances under the
// bar, the cases that draw nothing, a golden picture of the bar in both corners,
// and the scale texts and choice list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geodesy/distancias.h"
#include "geodesy/proyeccion.h"
#include "graphics/map_view.h"
#include "graphics/memory_dc.h"
#include "graphics/scale_bar.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/common/golden.h"
#include "tests/graphics/map_view_util.h"
#include "tests/geodesy/referencia.h"

namespace {


class ScaleBar : public ::testing::Test {
 protected:
  void SetUp() override {
    Config().Unidad_Distancia.Set(-1);  // kilometres
    Config().Unidad_Anillo.Set(-1);     // metres below 2.1 km
    Config().Map_Scale_Roler.Set(true);
    viewtest::PlaceUtmView(view, RectI(0, 0, 240, 320));
  }
  void TearDown() override {
    Config().Unidad_Anillo.Set(-1);
    Config().Map_Scale_Roler.Set(true);
  }
  // Zooms so that the pixels a..b measure `metres` on the ground.
  void Calibrate(const PointI& a, const PointI& b, double metres) {
    TPuntoCoord pa, pb;
    ASSERT_TRUE(view.ScreenToWorld(a, pa));
    ASSERT_TRUE(view.ScreenToWorld(b, pb));
    view.ZoomBy(Distancia(pa, pb, 1) / metres, nullptr);
    ASSERT_TRUE(view.ScreenToWorld(a, pa));
    ASSERT_TRUE(view.ScreenToWorld(b, pb));
    ASSERT_NEAR(Distancia(pa, pb, 1), metres, 0.01);
  }
  IDC_Tarvolin view;
};

TEST_F(ScaleBar, LabelIsRoundedAndTheBarFittedToIt) {
  struct Case {
    double measured;   // metres under the 50u pixels of the bar
    int short_unit;    // choice of the short-distance unit: -1 metres, 1 kilometres
    int u;             // size unit
    const char* label;
    double distance;
    int length;
  } cases[] = {
      {734, -1, 1, "750 m", 750, 51},     // trunc(50 x 750 / 734)
      {1300, 1, 1, "1.5 Km", 1500, 57},   // trunc(50 x 1500 / 1300)
      {734, -1, 2, "750 m", 750, 102},
      {2600, -1, 1, "3 Km", 3000, 57},    // above 2.1 km the distance unit stays
      {41, -1, 1, "50 m", 50, 60},
      {95, -1, 1, "100 m", 100, 52},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Config().Unidad_Anillo.Set(c.short_unit);
    const PointI start(10, 300);
    PointI end(10 + 50 * c.u, 300);
    Calibrate(start, end, c.measured);
    double distance = 0;
    DString text;
    ASSERT_TRUE(MeasureScaleBar(start, end, distance, text, view));
    EXPECT_STREQ(text.Text(), c.label);
    EXPECT_DOUBLE_EQ(distance, c.distance);
    EXPECT_EQ(end.x - start.x, c.length);
    EXPECT_EQ(end.y, 300);
  }
}

TEST_F(ScaleBar, NothingToMeasureNothingDrawn) {
  PointI end(10, 300);
  double distance = 0;
  DString text;
  EXPECT_FALSE(MeasureScaleBar(PointI(10, 300), end, distance, text, view));  // the same position
  view.ZoomBy(1e-9, nullptr);  // 1 px = 100 km: the bottom rows lie beyond the pole
  end = PointI(60, 300);
  EXPECT_FALSE(MeasureScaleBar(PointI(10, 300), end, distance, text, view));
  EXPECT_EQ(end.x, 60);
}

// The bar in both corners over a grey map, and nothing with the setting off.
TEST_F(ScaleBar, GoldenBarInBothCorners) {
  viewtest::PlaceUtmView(view, RectI(0, 0, 200, 70));
  Calibrate(PointI(10, 56), PointI(60, 56), 734);
  MemoryDC target;
  ASSERT_TRUE(target.Create(200, 70));
  auto draw = [&](bool setting) {
    Config().Map_Scale_Roler.Set(setting);
    EXPECT_EQ(view.BeginBackBuffer(target.GetDC()), 1);
    view.Clear(TColorIG(0xC0, 0xC0, 0xC0));
    DrawScaleBar(view, true);
    DrawScaleBar(view, false);
    view.EndBackBuffer();
  };
  draw(false);
  for (int y = 0; y < 70; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(golden::ScreenPixel(target.Bitmap(), x, y), TColorIG(0xC0, 0xC0, 0xC0));
  draw(true);
  EXPECT_TRUE(golden::MatchesGolden(target.Bitmap(), "graphics/scale_bar"));
  // The cells alternate along the bar and between its two rows.
  EXPECT_EQ(golden::ScreenPixel(target.Bitmap(), 12, 58), TColorIG::Black);
  EXPECT_EQ(golden::ScreenPixel(target.Bitmap(), 12, 62), TColorIG(0xF8, 0xFC, 0xF8));
}

TEST(ScaleTexts, DecimalsRatioAndComparison) {
  geotest::CargaDatums();
  const std::string more = LanguageText("ZarerADE", 145).Text(), less = LanguageText("ZarerADE", 144).Text();
  const std::string view = LanguageText("ZarerADE", 185).Text();
  struct Case {
    int d;
    double reference;
    bool invert, pixel_only;
    std::string expected;
  } cases[] = {
      {25000, 3.0, false, false, "2.5 m/pix   1:25000 (" + more + ")"},
      {25000, 3.0, true, false, "2.5 m/pix   1:25000 (" + less + ")"},
      {50000, 3.0, false, false, "5 m/pix   1:50000 (" + less + ")"},
      {5000, 0.0, false, false, "0.50 m/pix   1:5000"},
      {10000, 1e-5, false, false, "1.00 m/pix   1:10000"},
      {40000, 2.0, false, false, "4.0 m/pix   1:40000 (" + less + ")"},
      {5000, 3.0, false, true, "0.50 m/pix   " + view},
  };
  for (const Case& c : cases) {
    DString out;
    ScaleText(c.d, out, c.reference, c.invert, c.pixel_only);
    EXPECT_EQ(out.Text(), c.expected) << c.d;
  }
}

TEST_F(ScaleBar, ChoiceListOfScales) {
  std::vector<TScaleChoice> list(3);
  bool has_current = true;
  view.scale = 0;  // a view without scale
  FillScaleList(view, list, has_current, 0.0, false);
  EXPECT_FALSE(has_current);
  ASSERT_EQ(list.size(), 13u);
  EXPECT_EQ(list[0].valor, 0.0);
  EXPECT_STREQ(list[0].texto.Text(), LanguageText("ZarerADE", 143).Text());
  const int ratios[] = {5000000, 2000000, 1000000, 500000, 200000, 100000, 50000, 20000, 10000, 5000, 2000, 1000};
  for (int i = 0; i < 12; ++i) {
    EXPECT_DOUBLE_EQ(list[i + 1].valor, ratios[i] * 0.0001);
    EXPECT_NE(std::string(list[i + 1].texto.Text()).find("1:" + std::to_string(ratios[i])), std::string::npos);
  }

  view.scale = 0.25;  // 4 m per pixel
  FillScaleList(view, list, has_current, 2.5, false);
  EXPECT_TRUE(has_current);
  ASSERT_EQ(list.size(), 15u);
  EXPECT_EQ(list[1].valor, 2.5);
  EXPECT_EQ(std::string(list[1].texto.Text()).rfind("2.5 m/pix   1:25000 (", 0), 0u);
  EXPECT_EQ(list[2].valor, 4.0);
  EXPECT_STREQ(list[2].texto.Text(), ("4.0 m/pix   " + std::string(LanguageText("ZarerADE", 185).Text())).c_str());
}

}  // namespace
