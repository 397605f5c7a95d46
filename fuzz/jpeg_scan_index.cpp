// The raster plug-in's index of a JPEG's scan and the short JPEGs made from it
// (the way a zone of a large image is decoded), on images small enough to
// decode whole here: any bytes are indexed or refused, and every short JPEG
// made from an index decodes to the whole image's pixels, away from the edges
// where the flat blocks leading it stand in for the image's neighbours.
#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "plugins/raster/jpeg_indice.h"

namespace {

// Columns and rows beside a cut whose upsampled chroma may differ from the whole
// decode's (the plug-in decodes as many beyond a zone for the same reason).
constexpr int kMargen = 16;
constexpr long long kPixelesMaximos = 1 << 20;

struct Error {
  jpeg_error_mgr mgr;
  std::jmp_buf salto;
};

void Salta(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<Error*>(cinfo->err)->salto, 1); }
void Calla(j_common_ptr, int) {}

struct Imagen {
  int ancho = 0, alto = 0, componentes = 0;
  std::vector<uint8_t> pixeles;
};

// The whole decode of a JPEG in memory (colour as RGB, grey as grey); false
// when it fails or is larger than this target decodes.
bool Decodifica(const uint8_t* datos, size_t largo, Imagen* img) {
  jpeg_decompress_struct cinfo;
  Error e;
  cinfo.err = jpeg_std_error(&e.mgr);
  e.mgr.error_exit = Salta;
  e.mgr.emit_message = Calla;
  if (setjmp(e.salto)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, datos, static_cast<unsigned long>(largo));
  jpeg_read_header(&cinfo, TRUE);
  if (static_cast<long long>(cinfo.image_width) * cinfo.image_height > kPixelesMaximos ||
      (cinfo.jpeg_color_space != JCS_GRAYSCALE && cinfo.jpeg_color_space != JCS_YCbCr)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  cinfo.out_color_space = cinfo.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  img->ancho = static_cast<int>(cinfo.output_width);
  img->alto = static_cast<int>(cinfo.output_height);
  img->componentes = cinfo.output_components;
  const size_t fila = static_cast<size_t>(img->ancho) * static_cast<size_t>(img->componentes);
  img->pixeles.assign(fila * static_cast<size_t>(img->alto), 0);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW p = img->pixeles.data() + fila * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// Makes the short JPEG of rows of blocks a..b and stretches t0..t1 and checks
// its pixels against the whole decode.
void Compara(std::FILE* f, const jpeg_indice::Indice& indice, const Imagen& entera, int a, int b, int t0, int t1) {
  std::vector<uint8_t> trozo;
  jpeg_indice::Desplazamiento d;
  if (!jpeg_indice::Extrae(f, indice, a, b, t0, t1, &trozo, &d)) return;
  Imagen corta;
  // The library refuses nothing the whole file's decode took.
  if (!Decodifica(trozo.data(), trozo.size(), &corta) || corta.componentes != entera.componentes) std::abort();
  const int tramo = indice.mcus_tramo * indice.ancho_mcu;
  // A short JPEG of part of a row leads each row with a flat unit, on the
  // image's left edge too, where the whole decode has no neighbour.
  const bool fila_entera = t0 == 0 && t1 == indice.tramos;
  const int x0 = t0 * tramo + (fila_entera ? 0 : kMargen);
  const int x1 = std::min(entera.ancho, t1 * tramo) - (t1 < indice.tramos ? kMargen : 0);
  const int y0 = a * indice.alto_mcu + (a > 0 ? kMargen : 0);
  const int y1 = std::min(entera.alto, (b + 1) * indice.alto_mcu) - (b + 1 < indice.Filas() ? kMargen : 0);
  const int n = entera.componentes;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const int cx = x + d.columnas, cy = y + d.filas;
      if (cx < 0 || cy < 0 || cx >= corta.ancho || cy >= corta.alto) std::abort();
      const uint8_t* p = &entera.pixeles[(static_cast<size_t>(y) * entera.ancho + x) * n];
      const uint8_t* q = &corta.pixeles[(static_cast<size_t>(cy) * corta.ancho + cx) * n];
      for (int c = 0; c < n; ++c)
        if (p[c] != q[c]) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (f == nullptr) return 0;
  jpeg_indice::Indice indice;
  Imagen entera;
  if (jpeg_indice::Abre(f, &indice) && indice.Filas() > 0 && Decodifica(data, size, &entera)) {
    const int filas = indice.Filas(), tramos = indice.tramos;
    // Indexed in two steps, as a zone reaching deeper than those before
    // extends the index from its last mark.
    const int mitad = (filas + 1) / 2;
    if (jpeg_indice::Extiende(f, &indice, mitad)) {
      Compara(f, indice, entera, 0, mitad - 1, 0, tramos);
      if (jpeg_indice::Extiende(f, &indice, filas)) {
        // The whole image, its lower half, a middle row, and the stretches
        // of each side and of the middle.
        Compara(f, indice, entera, 0, filas - 1, 0, tramos);
        Compara(f, indice, entera, filas / 2, filas - 1, 0, tramos);
        Compara(f, indice, entera, filas / 2, filas / 2, 0, tramos);
        Compara(f, indice, entera, 0, filas - 1, 0, std::max(1, tramos / 2));
        Compara(f, indice, entera, filas / 3, filas - 1, tramos / 2, tramos);
        Compara(f, indice, entera, filas / 3, (2 * filas) / 3, tramos / 3,
                std::max(tramos / 3 + 1, (2 * tramos) / 3));
      }
    }
  }
  std::fclose(f);
  return 0;
}
