// The satellites page and the GPS status cells drawn through the drawing context,
// compared with golden pictures, and the sky plot's geometry checked on pixels.
#include <gtest/gtest.h>

#include "devices/datos_gps_actual.h"
#include "devices/vista_satelites.h"
#include "graphics/idc.h"
#include "graphics/memory_dc.h"
#include "services/idioma.h"
#include "tests/common/golden.h"

namespace {

class ContextoPrueba : public IDC {
 public:
  explicit ContextoPrueba(MemoryDC& m) : m_(m) { PushDC(m.GetDC()); }
  ~ContextoPrueba() override { PopDC(); }
  void GetSize(int& w, int& h) const override { w = m_.Width(), h = m_.Height(); }

 private:
  MemoryDC& m_;
};

void CargaIdioma() {
  DString error;
  ASSERT_TRUE(Idioma().Configure(0, error)) << error.Text();
}

const char* kCielo =
    "$GPGSV,3,1,10,01,90,000,45,03,00,090,40,07,45,180,30,09,30,270,50*00\r\n"
    "$GPGSV,3,2,10,12,60,045,22,14,15,315,00,17,70,225,18,22,05,135,38*00\r\n"
    "$GLGSV,3,3,10,65,50,010,41,66,20,200,*00\r\n"
    "$GNGSA,A,3,01,03,09,12,65,,,,,,,,2.4,1.3,2.0*00\r\n";  // both systems

TEST(SatelitesGolden, PaginaVertical) {
  CargaIdioma();
  MemoryDC m;
  ASSERT_TRUE(m.Create(240, 320));
  ContextoPrueba dc(m);
  TVistaSatelites v;
  v.Lee_NMEA(kCielo, false, true);
  v.Dibuja(dc, RectI(0, 0, 240, 320));
  EXPECT_TRUE(golden::MatchesGolden(m.Bitmap(), "devices/satelites_vertical"));
}

TEST(SatelitesGolden, PaginaApaisadaSinFix) {
  CargaIdioma();
  MemoryDC m;
  ASSERT_TRUE(m.Create(320, 240));
  ContextoPrueba dc(m);
  TVistaSatelites v;
  v.Lee_NMEA("$GPGSV,1,1,02,05,40,120,00,08,10,300,20*00\r\n", false, true);
  v.Dibuja(dc, RectI(0, 0, 320, 240));
  EXPECT_TRUE(golden::MatchesGolden(m.Bitmap(), "devices/satelites_apaisada"));
}

// Four sources side by side: connecting, receiving with a fix (differential, vario),
// receiving without a fix, data lost; under them the status texts.
TEST(SatelitesGolden, CeldasDeEstado) {
  CargaIdioma();
  MemoryDC m;
  ASSERT_TRUE(m.Create(200, 45));
  ContextoPrueba dc(m);
  TDatosGPSActual f[4];
  for (TDatosGPSActual& x : f) x.protocol_code = "NMEA";
  f[1].status = kEstadoRecibiendo;
  f[1].fix_valid = 1;
  f[1].differential = 1;
  f[1].vario_ok = 1;
  f[1].satellites = 9;
  f[2].status = kEstadoRecibiendo;
  f[2].satellites = 3;
  f[3].status = kEstadoSinDatos;
  for (int i = 0; i < 4; ++i) {
    const RectI r(i * 50, 0, i * 50 + 50, 45);
    Dibuja_Estado_GPS(dc, r, f[i], i % 2);
    Dibuja_Texto_Estado(dc, r, i == 3 ? "Lost" : "OK", i == 3 ? "!" : "");
  }
  EXPECT_TRUE(golden::MatchesGolden(m.Bitmap(), "devices/celdas_estado"));
}

// A satellite overhead is drawn at the centre of the plot, one on the horizon on
// the outer circle: its label's dark background sits there.
TEST(Satelites, PosicionEnElCielo) {
  MemoryDC m;
  ASSERT_TRUE(m.Create(210, 210));
  ContextoPrueba dc(m);
  // The centre of the label's dark background.
  auto centro_etiqueta = [&]() {
    RectI caja(1000, 1000, -1, -1);
    for (int y = 0; y < 210; ++y)
      for (int x = 0; x < 210; ++x)
        if (golden::ScreenPixel(m.Bitmap(), x, y) == TColorIG(0xA00000u)) caja.Extend(PointI(x, y));
    return caja.Centre();
  };
  TVistaSatelites v;
  // Sky square 200 x 200 from (5, 5): centre (105, 105), radius 93; the label is
  // centred 3 pixels right of and below the satellite.
  v.Lee_NMEA("$GPGSV,1,1,01,04,90,000,40*00", true, true);
  v.Dibuja(dc, RectI(0, 0, 210, 420));  // portrait: the sky in the upper half
  PointI c = centro_etiqueta();
  EXPECT_NEAR(c.x, 105 + 3, 1);
  EXPECT_NEAR(c.y, 105 + 3, 1);
  v.Lee_NMEA("$GPGSV,1,1,01,04,00,090,40*00", true, true);
  v.Dibuja(dc, RectI(0, 0, 210, 420));
  c = centro_etiqueta();
  EXPECT_NEAR(c.x, 105 + 93 + 3, 1);
  EXPECT_NEAR(c.y, 105 + 3, 1);
}

}  // namespace

namespace {

// Rectangles too small for the layout, empty or inverted, draw nothing outside and
// never fail.
TEST(Satelites, RectangulosDiminutos) {
  MemoryDC m;
  ASSERT_TRUE(m.Create(64, 64));
  ContextoPrueba dc(m);
  TVistaSatelites v;
  v.Lee_NMEA(kCielo, true, true);
  TDatosGPSActual f;
  for (int w = -3; w <= 40; w += 1)
    for (int h : {-2, 0, 1, 7, 13, 40}) {
      v.Dibuja(dc, RectI(10, 10, 10 + w, 10 + h));
      Dibuja_Estado_GPS(dc, RectI(10, 10, 10 + w, 10 + h), f, 2);
      Dibuja_Texto_Estado(dc, RectI(10, 10, 10 + w, 10 + h), "x", "");
    }
}

}  // namespace
