#pragma once
// Maps drawn through the map view into a picture, and GDAL's warp of the same
// map file to the view's grid as the reference picture.
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/map_view.h"
#include "graphics/memory_dc.h"
#include "raster/mapa.h"

namespace maptest {

// An RGB picture, rows top first; `alfa` 255 where the picture has data.
struct Imagen {
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  std::vector<uint8_t> alfa;
};

// A view of w x h pixels on the projection (its text form), y flipped,
// centred on `centro` at `escala` pixels per metre and turned by `giro` radians.
void Coloca_Vista(IDC_Tarvolin& vista, const char* proyeccion, int w, int h, const TPuntoCoord& centro,
                  double escala, double giro = 0.0);
// Makes `destino` the view's size and starts drawing into it over white.
void Empieza_Dibujo(IDC_Tarvolin& vista, MemoryDC& destino);
// Draws the map's content into `destino` (the view's size) over white.
void Dibuja_Mapa(TMapa& mapa, IDC_Tarvolin& vista, MemoryDC& destino);
Imagen Captura(MemoryDC& destino);
// gdalwarp of the map file, as GDAL opens it (its image and control points,
// a first-order fit), to `srs` (PROJ text) on the view's grid, nearest
// neighbour; empty when gdalwarp fails.
Imagen Gdalwarp(const std::string& mapa, const std::string& srs, const IDC_Tarvolin& vista);
// PSNR in dB of `a` against `ref` where the reference has data, after both
// are averaged over blocks of `bloque` x `bloque` pixels and the reference is
// taken to the 16-bit colours of the view; `cubiertos` gets the share of
// pixels compared.
// Writes the picture as a PPM file (to look at when a comparison fails).
void Guarda_PPM(const Imagen& im, const std::string& ruta);
double PSNR(const Imagen& a, const Imagen& ref, int bloque, double* cubiertos = nullptr);

}  // namespace maptest
