#pragma once
// The drawing tests' map view: a flat view of `escala` pixels per metre centred
// on (kLon0, kLat0), drawing into an in-memory picture.
#include <cmath>

#include "elements/pantalla.h"
#include "geodesy/caja_grados.h"
#include "geodesy/puntos.h"
#include "graphics/canvas.h"
#include "graphics/idc.h"
#include "graphics/memory_dc.h"

namespace prueba {

constexpr double kLon0 = 1.5, kLat0 = 42.5;

class ContextoPrueba : public IDC {
 public:
  ContextoPrueba(int w, int h) : w_(w), h_(h) {}
  void GetSize(int& w, int& h) const override { w = w_, h = h_; }

 private:
  int w_, h_;
};

class PantallaPrueba : public TPantalla {
 public:
  PantallaPrueba(int w, int h, double escala, TColorIG fondo = TColorIG(235, 235, 225))
      : escala_(escala), idc_(w, h) {
    dc_.Create(w, h);
    dc_.GetDC()->FillRect(RectI(0, 0, w, h), fondo);
    fondo_ = dc_.GetDC()->GetPixel(0, 0);  // as the 16-bit picture holds it
    idc_.PushDC(dc_.GetDC());
  }
  IDC& Contexto() override { return idc_; }
  double Pixeles_Por_Metro(int) const override { return escala_; }
  bool A_Pantalla(const TPuntoCoord& p, PointI& out) const override {
    out.x = dc_.Width() / 2 + static_cast<int>(std::lround((p.lon - kLon0) * MetrosLon() * escala_));
    out.y = dc_.Height() / 2 - static_cast<int>(std::lround((p.lat - kLat0) * kMetrosLat * escala_));
    return true;
  }
  TCajaGrados Caja_Visible() const override {
    TCajaGrados c;
    const double dlon = dc_.Width() / 2.0 / escala_ / MetrosLon();
    const double dlat = dc_.Height() / 2.0 / escala_ / kMetrosLat;
    c.Extiende(vector2D(kLon0 - dlon, kLat0 - dlat));
    c.Extiende(vector2D(kLon0 + dlon, kLat0 + dlat));
    return c;
  }
  bool En_Movimiento() const override { return moving; }
  // The position of a screen point (no altitude).
  TPuntoCoord En(double x, double y) const {
    TPuntoCoord p;
    p.lon = kLon0 + (x - dc_.Width() / 2) / escala_ / MetrosLon();
    p.lat = kLat0 - (y - dc_.Height() / 2) / escala_ / kMetrosLat;
    p.altitud = -9999.0f;
    return p;
  }
  const TDibIG& Picture() { return dc_.Bitmap(); }
  TColorIG Pixel(int x, int y) { return dc_.GetDC()->GetPixel(x, y); }
  TColorIG Fondo() const { return fondo_; }
  // Pixels of the rectangle (default: the whole view) that differ from the background.
  int Inked(const RectI& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += dc_.GetDC()->GetPixel(x, y) != fondo_;
    return n;
  }
  int Inked() { return Inked(RectI(0, 0, dc_.Width(), dc_.Height())); }
  bool moving = false;

 private:
  static constexpr double kMetrosLat = 110574.0;
  static double MetrosLon() { return 111320.0 * std::cos(kLat0 * M_PI / 180.0); }
  MemoryDC dc_;
  double escala_;
  ContextoPrueba idc_;
  TColorIG fondo_;
};

}  // namespace prueba
