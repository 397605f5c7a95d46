#pragma once
// The drawing tests' map view: the program's map view on UTM zone 31 (WGS 84)
// at `escala` pixels per metre, centred on (kLon0, kLat0), drawing into an
// in-memory picture, and the element's view of it (TPantalla).
#include <gtest/gtest.h>

#include "elements/pantalla.h"
#include "geodesy/puntos.h"
#include "graphics/canvas.h"
#include "graphics/map_view.h"
#include "graphics/memory_dc.h"
#include "services/config.h"
#include "tests/graphics/map_view_util.h"

namespace prueba {

constexpr double kLon0 = 1.5, kLat0 = 42.5;

// The view and its picture, made before the TPantalla that refers to them.
struct VistaEnMemoria {
  IDC_Tarvolin vista;
  MemoryDC dc;
};

class PantallaPrueba : private VistaEnMemoria, public TPantalla {
 public:
  PantallaPrueba(int w, int h, double escala, TColorIG fondo = TColorIG(235, 235, 225))
      : TPantalla(VistaEnMemoria::vista) {
    dc.Create(w, h);
    dc.GetDC()->FillRect(RectI(0, 0, w, h), fondo);
    fondo_ = dc.GetDC()->GetPixel(0, 0);  // as the 16-bit picture holds it
    vista.PushDC(dc.GetDC());
    geotest::CargaProyecciones();
    Config().Datum.Set(0);
    vista.SetFixedRect(RectI(0, 0, w, h));
    vista.axis = TMatriz3(1, 0, 0, 0, -1, 0, 0, 0, 1);
    vista.SetProjection(viewtest::Projection("0,UTM,31,N,"));
    vista.UpdateTransform();
    vista.CentreAt(viewtest::Pos(kLon0, kLat0), escala);
    vista.SetViewRect();
  }
  // Puts the view on another projection, centred on `centro` (a view of a
  // place far from the default one).
  void Centra(const char* proyeccion, const TPuntoCoord& centro, double escala) {
    vista.SetProjection(viewtest::Projection(proyeccion));
    vista.UpdateTransform();
    vista.CentreAt(centro, escala);
    vista.SetViewRect();
  }
  // The position under the middle of pixel (x, y) (no altitude), so that the
  // view's truncating transform brings it back to that pixel.
  TPuntoCoord En(double x, double y) const {
    TPuntoCoord p;
    EXPECT_TRUE(vista.ScreenToWorldD(vector2D(x + 0.5, y + 0.5), p));
    p.altitud = -9999.0f;
    return p;
  }
  PointI Punto(const TPuntoCoord& p) const {
    PointI s;
    EXPECT_TRUE(vista.WorldToScreen(p, s));
    return s;
  }
  const TDibIG& Picture() { return dc.Bitmap(); }
  Canvas* Lienzo() { return dc.GetDC(); }
  TColorIG Pixel(int x, int y) { return dc.GetDC()->GetPixel(x, y); }
  TColorIG Fondo() const { return fondo_; }
  // Pixels of the rectangle (default: the whole view) that differ from the background.
  int Inked(const RectI& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += dc.GetDC()->GetPixel(x, y) != fondo_;
    return n;
  }
  int Inked() { return Inked(RectI(0, 0, dc.Width(), dc.Height())); }

 private:
  TColorIG fondo_;
};

}  // namespace prueba
