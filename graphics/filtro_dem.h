#pragma once
// TFiltroDibDem: the elevation filter. It turns a raster of 16-bit signed
// heights (metres) into an RGB565 picture: each height quantised by the colour
// step and coloured with the hypsometric ramp, darkened or lightened by the
// north-south slope, and with contour lines (black) where a colour band meets a
// lower one. Given the four neighbouring tiles, the lines continue across tile
// edges.
//
// Settings read at each application: DEM/"Salto_Color_Todo_DEM" (colour step),
// DEM/"Sombreado_Todo_DEM" (shading), DEM/"Pintar_Curvas_Nivel_DEM" (contours,
// drawn only with a step above 5).
#include "graphics/dib.h"

class TFiltroDibDem : public TFiltroDib {
 public:
  // Without shading every channel of the ramp's colour is scaled by this / 256.
  static constexpr int kBrilloSinSombreado = 230;

  // byteOrder 1: samples in the machine's little-endian order; 0: each sample's
  // two bytes swapped. spacing: the sample spacing of the shading.
  TFiltroDibDem(bool byteOrder, int spacing, int noData)
      : orden_bytes(byteOrder), espaciado(spacing), sin_dato(noData) {}

  // Whether contour lines are wanted (they need the neighbours).
  bool Usa_Vecinos() const override;
  // Neighbours, by index: 0 the tile before the source's first memory row, 1
  // the one after its last, 2 the one left of its first column, 3 right of its
  // last; null entries are missing. Each has the source's width and layout.
  int Aplica(const TDibIG& source, TDibIG& destination, const std::vector<const TDibIG*>* neighbours) override;
  // The same picture from 16-bit samples held elsewhere: `height` rows of
  // `rowBytes` bytes (negative: top-down, as a bitmap's height), no neighbours.
  int Aplica_Muestras(const std::uint8_t* samples, int rowBytes, int width, int height, TDibIG& destination);
  // 24: the depth the filter announces.
  int Bits_Salida(const TDibIG&) const override { return 24; }

  bool orden_bytes;
  int espaciado;
  int sin_dato;
  // Metres per unit of a sample (a grid in feet: 0.3048...): colours, contours
  // and shading follow the height in metres.
  double metros_muestra = 1.0;

 private:
  int Pinta(const std::uint8_t* samples, int rowBytes, int width, int height, TDibIG& destination,
            const std::vector<const TDibIG*>* neighbours);
};

// The quantised height of a sample for colour and contours: the no-data value
// gives -1; other samples are taken in metres (rounded); with a step above 1
// the height is cut down to a multiple of the step (kept above 0 for heights
// above 0); 1 becomes 2.
int CotaCuantizada(const TFiltroDibDem& filter, int sample, int step);
