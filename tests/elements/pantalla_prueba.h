#pragma once
// A flat test view for element drawing: a memory picture, a drawing context over
// it and a plain transform of `escala` pixels per metre around (kLon0, kLat0).
#include <cmath>

#include "elements/baliza.h"
#include "elements/pantalla.h"
#include "geodesy/caja_grados.h"
#include "graphics/idc.h"
#include "graphics/memory_dc.h"

namespace {

constexpr double kLon0 = 1.5, kLat0 = 42.5;

// A flat view: `escala` pixels per metre around (kLon0, kLat0) at the centre.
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
    out.y = dc_.Height() / 2 - static_cast<int>(std::lround((p.lat - kLat0) * 110574.0 * escala_));
    return true;
  }
  TCajaGrados Caja_Visible() const override {
    TCajaGrados c;
    const double dlon = dc_.Width() / 2.0 / escala_ / MetrosLon();
    const double dlat = dc_.Height() / 2.0 / escala_ / 110574.0;
    c.Extiende(vector2D(kLon0 - dlon, kLat0 - dlat));
    c.Extiende(vector2D(kLon0 + dlon, kLat0 + dlat));
    return c;
  }
  bool En_Movimiento() const override { return moving; }
  // The position of a screen point.
  TPuntoCoord En(double x, double y) const {
    TPuntoCoord p;
    p.lon = kLon0 + (x - dc_.Width() / 2) / escala_ / MetrosLon();
    p.lat = kLat0 - (y - dc_.Height() / 2) / escala_ / 110574.0;
    p.altitud = TBaliza::kSinAltitud;
    return p;
  }
  const TDibIG& Picture() { return dc_.Bitmap(); }
  Canvas* Lienzo() { return dc_.GetDC(); }
  TColorIG Pixel(int x, int y) { return dc_.GetDC()->GetPixel(x, y); }
  TColorIG Fondo() const { return fondo_; }
  // Pixels of the rectangle (without one: the whole view) that differ from the background.
  int Inked(const RectI& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += dc_.GetDC()->GetPixel(x, y) != fondo_;
    return n;
  }
  int Inked() { return Inked(RectI(0, 0, dc_.Width(), dc_.Height())); }
  bool moving = false;

 private:
  static double MetrosLon() { return 111320.0 * std::cos(kLat0 * M_PI / 180.0); }
  MemoryDC dc_;
  double escala_;
  ContextoPrueba idc_;
  TColorIG fondo_;
};

}  // namespace
