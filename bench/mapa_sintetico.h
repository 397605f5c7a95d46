#pragma once
// The large map images of the benchmarks: 10000 x 10000 pixels that look like a
// map (colour fields, grid lines and a little noise), written by libjpeg-turbo
// and libpng themselves (not by the program, whose reading is what is timed),
// once, into a folder the benchmarks keep between runs.
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bench {

constexpr int kLadoMapa = 10000;

// Row y of the picture, RGB.
inline void Fila_Mapa(int y, std::vector<uint8_t>& rgb, unsigned& ruido) {
  for (int x = 0; x < kLadoMapa; ++x) {
    ruido = ruido * 1103515245u + 12345u;
    const int n = static_cast<int>(ruido >> 28);
    const bool linea = x % 250 < 2 || y % 250 < 2 || (x + y) % 731 < 3;
    const int campo = (x / 97 * 31 + y / 113 * 57) & 0xFF;
    uint8_t* p = &rgb[static_cast<size_t>(x) * 3];
    p[0] = static_cast<uint8_t>(linea ? 40 : 150 + (campo & 0x3F) + n);
    p[1] = static_cast<uint8_t>(linea ? 40 : 120 + (campo >> 2) + n);
    p[2] = static_cast<uint8_t>(linea ? 160 : 100 + (campo & 0x7F) + n);
  }
}

inline bool Escribe_Jpeg_Mapa(const std::string& ruta) {
  std::FILE* f = std::fopen(ruta.c_str(), "wb");
  if (!f) return false;
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = kLadoMapa;
  c.image_height = kLadoMapa;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 85, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> rgb(kLadoMapa * 3);
  unsigned ruido = 1;
  for (int y = 0; y < kLadoMapa; ++y) {
    Fila_Mapa(y, rgb, ruido);
    JSAMPROW fila = rgb.data();
    jpeg_write_scanlines(&c, &fila, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return std::fclose(f) == 0;
}

inline bool Escribe_Png_Mapa(const std::string& ruta) {
  std::FILE* f = std::fopen(ruta.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, kLadoMapa, kLadoMapa, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> rgb(kLadoMapa * 3);
  unsigned ruido = 1;
  for (int y = 0; y < kLadoMapa; ++y) {
    Fila_Mapa(y, rgb, ruido);
    png_write_row(png, rgb.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

// Writes the file through a temporary name unless it is there.
inline bool Prepara_Una_Vez(const std::string& ruta, const std::function<bool(const std::string&)>& escribe) {
  if (std::filesystem::exists(ruta)) return true;
  const std::string temporal = ruta + ".part";
  if (!escribe(temporal)) return false;
  std::error_code e;
  std::filesystem::rename(temporal, ruta, e);
  return !e;
}

}  // namespace bench
