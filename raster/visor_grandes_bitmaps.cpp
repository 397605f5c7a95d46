#include "raster/visor_grandes_bitmaps.h"

#include <algorithm>
#include <cstdlib>

#include "graphics/dib.h"

TVisorGrandesBitmaps::TVisorGrandesBitmaps() = default;

TVisorGrandesBitmaps::~TVisorGrandesBitmaps() = default;

int TVisorGrandesBitmaps::Lee_Zona(const RectI&, const RectI&, TParamsLeeRaster&) { return 0; }

bool TVisorGrandesBitmaps::Es_Pequena() const { return width < kLadoPequeno && std::abs(height) < kLadoPequeno; }

TVisorGrandesBitmaps* TVisorGrandesBitmaps::Pon_Filtro(TFiltroDib* filtro) {
  filtro_ = filtro;
  return this;
}

TVisorGrandesBitmaps* TVisorGrandesBitmaps::Filtro_Cambiado() {
  filtro_ = nullptr;
  return this;
}

bool TVisorGrandesBitmaps::ReadRegion(const RectI& source, const RectI& destination, TParamsLeeRaster& params) {
  RectI d = destination;
  if (d.Width() > source.Width() || d.Height() > source.Height())
    d = RectI(0, 0, std::min(d.Width(), source.Width()), std::min(d.Height(), source.Height()));
  return Lee_Zona(source, d, params) != 0;
}

int TVisorGrandesBitmaps::FilasTira(int ancho) { return std::max(1, kPixelesTira / std::max(1, ancho)); }

void TVisorGrandesBitmaps::OlvidaTira() { tira_.reset(); }

// The strip covers rows y to y + n - 1 of every column, clamped to the image's
// last row and column (the rectangle's bounds are inclusive).
bool TVisorGrandesBitmaps::CargaTira(int y, TParamsLeeRaster& peticion, bool conserva_ultima) {
  const int filas = FilasTira(width), alto = std::abs(height);
  tira_ = std::make_unique<TDibIG>();
  const int ultima = std::min(y + filas - 1, alto - 1);
  rect_tira_ = RectI(0, y, width - 1, ultima);
  peticion.target = tira_.get();
  // A sample is the image's pixel, never a stand-in: the strip waits for its tiles.
  peticion.multithread = false;
  const bool leida = Lee_Zona(RectI(0, y, width, ultima + 1), RectI(0, 0, width, ultima + 1 - y), peticion) != 0;
  peticion.target = nullptr;
  // The next strip starts on this one's last row, so a walk downwards
  // reloads one row early (the colour read keeps that habit).
  if (!conserva_ultima && rect_tira_.bottom < alto - 1) --rect_tira_.bottom;
  return leida;
}

TColorIG TVisorGrandesBitmaps::ColorTira(int x, int y) const {
  return tira_->GetPixel(x - rect_tira_.left, y - rect_tira_.top);
}

TColorIG TVisorGrandesBitmaps::Color_Pixel(int x, int y, double) {
  TParamsLeeRaster peticion;
  return Color_Pixel_Params(x, y, peticion);
}

TColorIG TVisorGrandesBitmaps::Color_Pixel_Params(int x, int y, TParamsLeeRaster& dada) {
  if (x < 0 || y < 0 || x >= width || y >= std::abs(height)) return TColorIG();
  if (!tira_ || !rect_tira_.Contains(PointI(x, y))) {
    TParamsLeeRaster peticion;
    peticion.monitor = dada.monitor;
    peticion.transparent = dada.transparent;
    CargaTira(y, peticion, false);
  }
  return ColorTira(x, y);
}

int TVisorGrandesBitmaps::Valor_Pixel(int x, int y, double) {
  if (x < 0 || y < 0 || x >= width || y >= std::abs(height)) return 0;
  if (!tira_ || !rect_tira_.Contains(PointI(x, y))) {
    TParamsLeeRaster peticion;
    CargaTira(y, peticion, true);
  }
  return tira_->GetPixelValue(x - rect_tira_.left, y - rect_tira_.top);
}
