// The program's own raster plug-in: PNG images (libpng) and JPEG images
// (libjpeg-turbo) as raster maps. An image is opened by reading its header;
// every zone is decoded straight from the file, scaled to the size asked for
// by nearest sampling (JPEG zones first use the decoder's own 1/2, 1/4 or 1/8
// scaling when the zone is that much reduced).
//
// Images above 4096 x 4096 pixels ask to be shown through the tile cache, and
// keep what was decoded of them: the host's cache holds few tiles, so a zoom
// back to a scale seen before asks for the same zones again. A JPEG keeps its
// overview at 1/8, decoded whole the first time a zone needs it, from which
// every zone reduced 8 times or more is sampled, and the index of its scan
// (jpeg_indice.h), built as deep as the finer zones asked for so far reach
// and, once a zone was served from the overview, on to the scan's end by a
// thread of the image's own while the user looks at it, from which each finer
// zone is decoded from its own part of its own rows of the file instead of
// from its top (a tall zone as two bands at once); the zones decoded at finer
// scales (and PNG zones) are kept, the least recently used going first,
// within a bound.
// The index takes about 1 KiB a row of blocks (640 KiB for a 10,000 x 10,000
// colour JPEG, some 8 MiB at most). A PNG zone is decoded from the top of the
// file: its rows are one zlib stream, each row filtered against the one
// above, with no place to start in the middle.
//
// Zones come out top-down: palette PNGs as 8-bit images with their palette,
// grey images as 8-bit grey, colour images as 24-bit and images with an alpha
// channel as 32-bit (blue, green, red, alpha); 16-bit samples are rounded to
// 8 bits. Every call works on its own file handle, so calls may run at once.
// JPEG tiles of the program's tiled files are decoded from memory.
//
// TarvoPlugIn_Decodificaciones, outside the plug-in interface, counts the
// decodes of image files, so tests can see what a zoom costs.
#include <algorithm>
#include <atomic>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "plugins/raster/jpeg_indice.h"
#include "vector/plugin_abi.h"

using namespace plugin_abi;

namespace {

// Images up to this many pixels are read whole by the program at once.
constexpr long long kPixelesEnteros = 4096LL * 4096LL;
constexpr int kLadoEntero = 32768;
// Columns decoded beyond a JPEG zone on each side (one block of 2 x 2 chroma).
constexpr int kMargenJpeg = 16;

// What a large image keeps: its JPEG overview when it takes at most
// kBytesVista (a 10,000 x 10,000 colour JPEG's takes 4.5 MiB), and decoded
// zones up to kBytesZonas together (21 colour tiles of 512 x 512: the tiles of
// an 800 x 700 window at two scales, of a handheld's screen at three).
constexpr size_t kBytesVista = size_t(8) << 20;
constexpr size_t kBytesZonas = size_t(16) << 20;
// The overview's reduction, the decoder's largest.
constexpr int kEscalaVista = 8;

std::atomic<long long> g_decodificaciones{0};

enum class Formato { kPng, kJpeg };

// A zone as asked for: the rectangle of the image and the size delivered.
struct ClaveZona {
  int left, right, top, bottom, w, h;
  bool operator==(const ClaveZona&) const = default;
};

struct ZonaGuardada {
  ClaveZona clave;
  unsigned long long uso;        // when it was last delivered
  std::vector<uint8_t> pixeles;  // top-down rows of w pixels
};

// The state of one open image.
struct Imagen {
  std::string fichero;
  Formato formato = Formato::kPng;
  int ancho = 0;
  int alto = 0;
  int bits = 24;                  // depth of the zones delivered
  std::vector<uint8_t> paleta;    // palette PNGs: 4 bytes an entry (blue, green, red, 0)
  bool guarda = false;            // a large image: what is decoded is kept
  unsigned recortes_fiables = 0;  // JPEG: bit k when libjpeg-turbo crops right at 1/2^k

  std::mutex cerrojo_zonas;  // guards the kept zones
  std::vector<ZonaGuardada> zonas;
  size_t bytes_zonas = 0;
  unsigned long long usos = 0;

  std::mutex cerrojo_vista;  // held while the overview is decoded, so it is decoded once
  bool vista_intentada = false;
  std::vector<uint8_t> vista;  // the image at 1/8; empty when not kept
  int ancho_vista = 0;

  std::mutex cerrojo_indice;  // held while the scan is indexed, so each row is indexed once
  bool indice_intentado = false;
  std::unique_ptr<jpeg_indice::Indice> indice;  // null when the file has none

  // Indexes the rest of the scan once the overview is shown (IndexaDetras),
  // so a zoom into a finer scale finds its rows indexed; stopped and waited
  // for when the image closes. Last, so it ends before the rest goes.
  std::atomic<bool> parar_indice{false};
  std::once_flag indice_detras;
  std::thread indexador;

  Imagen() = default;
  Imagen(const Imagen&) = delete;
  Imagen& operator=(const Imagen&) = delete;
  ~Imagen() {
    parar_indice = true;
    if (indexador.joinable()) indexador.join();
  }
};

void Texto(TTextoPlugIn* t, const std::string& texto) {
  if (t != nullptr && t->Pon != nullptr) t->Pon(t, texto.c_str());
}

// Which pixels of the zone each output column and row takes.
struct Muestreo {
  std::vector<int> xs;  // source column per output column
  std::vector<int> ys;  // source row per output row (increasing)
  bool seguido = false;  // the columns are one run (a zone at full size)
};

Muestreo Muestrea(int left, int right, int top, int bottom, int w, int h, int escala) {
  Muestreo m;
  m.xs.resize(static_cast<size_t>(w));
  m.ys.resize(static_cast<size_t>(h));
  const long long zw = right - left, zh = bottom - top;
  for (int x = 0; x < w; ++x) m.xs[static_cast<size_t>(x)] = static_cast<int>((left + x * zw / w) / escala);
  for (int y = 0; y < h; ++y) m.ys[static_cast<size_t>(y)] = static_cast<int>((top + y * zh / h) / escala);
  m.seguido = true;
  for (size_t x = 1; x < m.xs.size(); ++x) m.seguido = m.seguido && m.xs[x] == m.xs[x - 1] + 1;
  return m;
}

// Copies the sampled pixels of one decoded row (whose first column is `x0`)
// into every output row that takes it; `siguiente` is the next output row
// still waiting, advanced past the rows filled.
void CopiaFila(const uint8_t* fila, int x0, int fila_fuente, const Muestreo& m, int bpp, uint8_t* salida,
               int bytes_fila, size_t& siguiente) {
  while (siguiente < m.ys.size() && m.ys[siguiente] == fila_fuente) {
    uint8_t* d = salida + static_cast<long long>(bytes_fila) * static_cast<long long>(siguiente);
    if (m.seguido) {
      std::memcpy(d, fila + static_cast<size_t>(m.xs.front() - x0) * static_cast<size_t>(bpp),
                  m.xs.size() * static_cast<size_t>(bpp));
      ++siguiente;
      continue;
    }
    for (size_t x = 0; x < m.xs.size(); ++x)
      std::memcpy(d + x * static_cast<size_t>(bpp), fila + static_cast<size_t>(m.xs[x] - x0) * static_cast<size_t>(bpp),
                  static_cast<size_t>(bpp));
    ++siguiente;
  }
}

// ---- PNG ----

struct ErrorPng {
  std::jmp_buf salto;
  char texto[200];
};

void PngError(png_structp png, png_const_charp mensaje) {
  ErrorPng* e = static_cast<ErrorPng*>(png_get_error_ptr(png));
  std::snprintf(e->texto, sizeof e->texto, "PNG error: %s", mensaje);
  std::longjmp(e->salto, 1);
}

void PngAviso(png_structp, png_const_charp) {}

// The transforms that bring every PNG to the depths delivered.
void TransformaPng(png_structp png, png_infop info) {
  const int tipo = png_get_color_type(png, info);
  png_set_scale_16(png);
  png_set_packing(png);
  if (tipo == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
  if (tipo == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (tipo & PNG_COLOR_MASK_COLOR) png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
}

// A libpng reader reporting to `e`; false, with the text, when out of memory.
bool CreaLectorPng(ErrorPng* e, png_structp* png, png_infop* info) {
  *png = png_create_read_struct(PNG_LIBPNG_VER_STRING, e, PngError, PngAviso);
  *info = *png ? png_create_info_struct(*png) : nullptr;
  if (*info) {
    // Each chunk's CRC, which libpng still checks, catches damaged image data;
    // the zlib stream's own checksum over every decoded byte costs a fifth of
    // the decode and adds only files whose CRCs were computed over bad data.
    png_set_option(*png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    return true;
  }
  png_destroy_read_struct(png, nullptr, nullptr);
  std::snprintf(e->texto, sizeof e->texto, "PNG error: out of memory");
  return false;
}

// Reads the header; false with the error in e->texto. No C++ object lives
// in this frame, so the error jump skips no destructor.
bool CabeceraPng(std::FILE* f, Imagen* img, ErrorPng* e) {
  png_structp png = nullptr;
  png_infop info = nullptr;
  if (!CreaLectorPng(e, &png, &info)) return false;
  if (setjmp(e->salto)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  img->ancho = static_cast<int>(png_get_image_width(png, info));
  img->alto = static_cast<int>(png_get_image_height(png, info));
  const int tipo = png_get_color_type(png, info);
  if (tipo == PNG_COLOR_TYPE_PALETTE) {
    png_colorp colores = nullptr;
    int n = 0;
    png_get_PLTE(png, info, &colores, &n);
    img->bits = 8;
    img->paleta.assign(256u * 4u, 0);
    for (int i = 0; i < n && i < 256; ++i) {
      img->paleta[static_cast<size_t>(i) * 4] = colores[i].blue;
      img->paleta[static_cast<size_t>(i) * 4 + 1] = colores[i].green;
      img->paleta[static_cast<size_t>(i) * 4 + 2] = colores[i].red;
    }
  } else if (tipo == PNG_COLOR_TYPE_GRAY) {
    img->bits = 8;
  } else {
    img->bits = (tipo & PNG_COLOR_MASK_ALPHA) ? 32 : 24;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Decodes the rows the sampling needs into `salida`. `fila` holds one row of
// the transformed image, or the whole image when it is interlaced (`filas`
// then points at each of its rows).
bool DecodificaPng(std::FILE* f, const Muestreo* m, int bpp, uint8_t* salida, int bytes_fila, ErrorPng* e,
                   std::vector<uint8_t>* memoria, std::vector<png_bytep>* filas) {
  png_structp png = nullptr;
  png_infop info = nullptr;
  if (!CreaLectorPng(e, &png, &info)) return false;
  if (setjmp(e->salto)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  TransformaPng(png, info);
  const png_uint_32 alto = png_get_image_height(png, info);
  const size_t bytes = png_get_rowbytes(png, info);
  const bool entrelazada = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  size_t siguiente = 0;
  if (entrelazada) {
    // Every pass touches every row: the whole image is decoded first.
    memoria->resize(bytes * alto);
    filas->resize(alto);
    for (png_uint_32 y = 0; y < alto; ++y) (*filas)[y] = memoria->data() + bytes * y;
    png_read_image(png, filas->data());
    for (png_uint_32 y = 0; y < alto && siguiente < m->ys.size(); ++y)
      CopiaFila((*filas)[y], 0, static_cast<int>(y), *m, bpp, salida, bytes_fila, siguiente);
  } else {
    memoria->resize(bytes);
    // Whole rows taken once each are decoded straight into the image.
    const bool enteras = m->seguido && m->xs.front() == 0 && m->xs.size() * static_cast<size_t>(bpp) == bytes;
    for (png_uint_32 y = 0; y < alto && siguiente < m->ys.size(); ++y) {
      const bool directa = enteras && m->ys[siguiente] == static_cast<int>(y) &&
                           (siguiente + 1 == m->ys.size() || m->ys[siguiente + 1] != static_cast<int>(y));
      if (directa) {
        png_read_row(png, salida + static_cast<long long>(bytes_fila) * static_cast<long long>(siguiente++), nullptr);
        continue;
      }
      png_read_row(png, memoria->data(), nullptr);
      CopiaFila(memoria->data(), 0, static_cast<int>(y), *m, bpp, salida, bytes_fila, siguiente);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// ---- JPEG ----

struct ErrorJpeg {
  jpeg_error_mgr mgr;
  std::jmp_buf salto;
  char texto[JMSG_LENGTH_MAX + 16];
};

void JpegError(j_common_ptr cinfo) {
  ErrorJpeg* e = reinterpret_cast<ErrorJpeg*>(cinfo->err);
  char mensaje[JMSG_LENGTH_MAX];
  cinfo->err->format_message(cinfo, mensaje);
  std::snprintf(e->texto, sizeof e->texto, "JPEG error: %s", mensaje);
  std::longjmp(e->salto, 1);
}

void JpegAviso(j_common_ptr, int) {}

// Where JPEG bytes come from: a file or memory.
struct FuenteJpeg {
  std::FILE* f = nullptr;
  const uint8_t* datos = nullptr;
  unsigned long largo = 0;
};

void Origen(jpeg_decompress_struct* cinfo, const FuenteJpeg* fuente) {
  if (fuente->f != nullptr) jpeg_stdio_src(cinfo, fuente->f);
  else jpeg_mem_src(cinfo, fuente->datos, fuente->largo);
}

// Whether libjpeg-turbo crops this decode right. Its jpeg_crop_scanline sets
// each component's width in the scaled output from its sampling factors alone;
// when a reduction lets a component's blocks be decoded larger than the
// luminance's (4x2 or 2x4 sampling at 1/2 and 1/4: chroma at 8 pixels a block,
// luminance at 4) and that component still needs upsampling either way, the
// width it sets is wrong and the cropped rows come out in coloured stripes
// (djpeg -crop shows the same). Such a decode reads whole rows instead.
bool RecorteFiable(const jpeg_decompress_struct& cinfo) {
  const int luma = cinfo.min_DCT_scaled_size;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& comp = cinfo.comp_info[c];
    const bool mayor = comp.DCT_scaled_size != luma;
    const bool ampliada = comp.h_samp_factor * comp.DCT_scaled_size != cinfo.max_h_samp_factor * luma ||
                          comp.v_samp_factor * comp.DCT_scaled_size != cinfo.max_v_samp_factor * luma;
    if (mayor && ampliada) return false;
  }
  return true;
}

bool CabeceraJpeg(const FuenteJpeg* fuente, Imagen* img, ErrorJpeg* e) {
  jpeg_decompress_struct cinfo;
  cinfo.err = jpeg_std_error(&e->mgr);
  e->mgr.error_exit = JpegError;
  e->mgr.emit_message = JpegAviso;
  if (setjmp(e->salto)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  Origen(&cinfo, fuente);
  jpeg_read_header(&cinfo, TRUE);
  img->ancho = static_cast<int>(cinfo.image_width);
  img->alto = static_cast<int>(cinfo.image_height);
  img->bits = cinfo.jpeg_color_space == JCS_GRAYSCALE ? 8 : 24;
  img->recortes_fiables = 0;
  for (unsigned k = 0; k < 4; ++k) {
    cinfo.scale_num = 1;
    cinfo.scale_denom = 1u << k;
    jpeg_calc_output_dimensions(&cinfo);
    if (RecorteFiable(cinfo)) img->recortes_fiables |= 1u << k;
  }
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// Decodes the rows the sampling needs (in units of the scaled image) into
// `salida`; columns from `x0` to `x1` (exclusive) are all that is decoded.
bool DecodificaJpeg(const FuenteJpeg* fuente, const Muestreo* m, int escala, int x0, int x1, int bpp, uint8_t* salida,
                    int bytes_fila, ErrorJpeg* e, std::vector<uint8_t>* memoria) {
  jpeg_decompress_struct cinfo;
  cinfo.err = jpeg_std_error(&e->mgr);
  e->mgr.error_exit = JpegError;
  e->mgr.emit_message = JpegAviso;
  if (setjmp(e->salto)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  Origen(&cinfo, fuente);
  jpeg_read_header(&cinfo, TRUE);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  if (cinfo.jpeg_color_space == JCS_GRAYSCALE) cinfo.out_color_space = JCS_GRAYSCALE;
  else if (cmyk) cinfo.out_color_space = JCS_CMYK;
  else cinfo.out_color_space = JCS_EXT_BGR;
  cinfo.scale_num = 1;
  cinfo.scale_denom = static_cast<unsigned>(escala);
  jpeg_start_decompress(&cinfo);
  JDIMENSION inicio = static_cast<JDIMENSION>(x0);
  JDIMENSION ancho = static_cast<JDIMENSION>(x1 - x0);
  if ((inicio > 0 || ancho < cinfo.output_width) && RecorteFiable(cinfo)) {
    jpeg_crop_scanline(&cinfo, &inicio, &ancho);
  } else {
    inicio = 0;
    ancho = cinfo.output_width;
  }
  const size_t componentes = static_cast<size_t>(cinfo.output_components);
  memoria->resize(static_cast<size_t>(ancho) * componentes + static_cast<size_t>(ancho) * 3);
  uint8_t* fila = memoria->data();
  uint8_t* bgr = fila + static_cast<size_t>(ancho) * componentes;
  size_t siguiente = 0;
  const JDIMENSION primera = m->ys.empty() ? 0 : static_cast<JDIMENSION>(m->ys.front());
  if (primera > 0) jpeg_skip_scanlines(&cinfo, primera);
  while (siguiente < m->ys.size() && cinfo.output_scanline < cinfo.output_height) {
    const int y = static_cast<int>(cinfo.output_scanline);
    // A row that is one output row as it stands goes straight into the image.
    const bool directa = !cmyk && m->seguido && m->xs.front() == static_cast<int>(inicio) && ancho == m->xs.size() &&
                         m->ys[siguiente] == y && (siguiente + 1 == m->ys.size() || m->ys[siguiente + 1] != y);
    JSAMPROW filas[1] = {directa ? salida + static_cast<long long>(bytes_fila) * static_cast<long long>(siguiente)
                                 : fila};
    jpeg_read_scanlines(&cinfo, filas, 1);
    if (directa) {
      ++siguiente;
      continue;
    }
    const uint8_t* pixeles = fila;
    if (cmyk) {
      // Inverted CMYK as such files store it: each channel times K.
      for (JDIMENSION x = 0; x < ancho; ++x) {
        const unsigned c = fila[x * 4], mm = fila[x * 4 + 1], yy = fila[x * 4 + 2], k = fila[x * 4 + 3];
        bgr[x * 3] = static_cast<uint8_t>((yy * k + 127) / 255);
        bgr[x * 3 + 1] = static_cast<uint8_t>((mm * k + 127) / 255);
        bgr[x * 3 + 2] = static_cast<uint8_t>((c * k + 127) / 255);
      }
      pixeles = bgr;
    }
    CopiaFila(pixeles, static_cast<int>(inicio), y, *m, bpp, salida, bytes_fila, siguiente);
  }
  jpeg_abort_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// The largest of the decoder's reductions (1, 2, 4, 8) that still gives at
// least the pixels asked for.
int EscalaJpeg(int zw, int zh, int w, int h) {
  int escala = 1;
  while (escala < 8 && zw / (escala * 2) >= w && zh / (escala * 2) >= h) escala *= 2;
  return escala;
}

// ---- What large images keep ----

// The kept zone of that key into the request's rows; false when none is kept.
bool Recupera(Imagen* img, const ClaveZona& clave, int bpp, TPeticionZonaPlugIn* peticion) {
  std::lock_guard<std::mutex> l(img->cerrojo_zonas);
  for (ZonaGuardada& z : img->zonas) {
    if (!(z.clave == clave)) continue;
    z.uso = ++img->usos;
    const size_t fila = static_cast<size_t>(clave.w) * static_cast<size_t>(bpp);
    for (int y = 0; y < clave.h; ++y)
      std::memcpy(peticion->pixels + static_cast<long long>(peticion->bytes_fila) * y, z.pixeles.data() + fila * y,
                  fila);
    return true;
  }
  return false;
}

// Keeps a copy of the zone just decoded, the least recently used going first
// while the kept zones would take more than their bound.
void Guarda(Imagen* img, const ClaveZona& clave, int bpp, const TPeticionZonaPlugIn* peticion) {
  const size_t fila = static_cast<size_t>(clave.w) * static_cast<size_t>(bpp);
  const size_t bytes = fila * static_cast<size_t>(clave.h);
  if (bytes > kBytesZonas) return;
  ZonaGuardada nueva{clave, 0, std::vector<uint8_t>(bytes)};
  for (int y = 0; y < clave.h; ++y)
    std::memcpy(nueva.pixeles.data() + fila * y, peticion->pixels + static_cast<long long>(peticion->bytes_fila) * y,
                fila);
  std::lock_guard<std::mutex> l(img->cerrojo_zonas);
  for (const ZonaGuardada& z : img->zonas)
    if (z.clave == clave) return;  // another reader kept it meanwhile
  while (!img->zonas.empty() && img->bytes_zonas + bytes > kBytesZonas) {
    auto vieja = std::min_element(img->zonas.begin(), img->zonas.end(),
                                  [](const ZonaGuardada& a, const ZonaGuardada& b) { return a.uso < b.uso; });
    img->bytes_zonas -= vieja->pixeles.size();
    img->zonas.erase(vieja);
  }
  nueva.uso = ++img->usos;
  img->bytes_zonas += bytes;
  img->zonas.push_back(std::move(nueva));
}

// The JPEG overview, decoded whole at 1/8 the first time it is asked for (a
// second reader waits for that decode); false when it is not kept: too large,
// or the decode failed (the zone's own decode then reports why).
bool Vista(Imagen* img) {
  std::lock_guard<std::mutex> l(img->cerrojo_vista);
  if (img->vista_intentada) return !img->vista.empty();
  img->vista_intentada = true;
  const int ancho = (img->ancho + kEscalaVista - 1) / kEscalaVista, alto = (img->alto + kEscalaVista - 1) / kEscalaVista;
  const int bpp = img->bits / 8;
  const size_t fila = static_cast<size_t>(ancho) * static_cast<size_t>(bpp);
  if (fila * static_cast<size_t>(alto) > kBytesVista) return false;
  Muestreo m;
  m.xs.resize(static_cast<size_t>(ancho));
  m.ys.resize(static_cast<size_t>(alto));
  for (int x = 0; x < ancho; ++x) m.xs[static_cast<size_t>(x)] = x;
  for (int y = 0; y < alto; ++y) m.ys[static_cast<size_t>(y)] = y;
  m.seguido = true;
  std::vector<uint8_t> vista(fila * static_cast<size_t>(alto));
  std::FILE* f = std::fopen(img->fichero.c_str(), "rb");
  if (f == nullptr) return false;
  FuenteJpeg fuente;
  fuente.f = f;
  ErrorJpeg e{};
  std::vector<uint8_t> memoria;
  ++g_decodificaciones;
  const bool ok = DecodificaJpeg(&fuente, &m, kEscalaVista, 0, ancho, bpp, vista.data(), static_cast<int>(fila), &e,
                                 &memoria);
  std::fclose(f);
  if (!ok) return false;
  img->vista.swap(vista);
  img->ancho_vista = ancho;
  return true;
}

// The JPEG's scan index, its header read the first time a zone needs it;
// null when the file cannot be indexed.
jpeg_indice::Indice* IndiceDe(Imagen* img) {
  std::lock_guard<std::mutex> l(img->cerrojo_indice);
  if (img->indice_intentado) return img->indice.get();
  img->indice_intentado = true;
  std::FILE* f = std::fopen(img->fichero.c_str(), "rb");
  if (f == nullptr) return nullptr;
  auto indice = std::make_unique<jpeg_indice::Indice>();
  if (jpeg_indice::Abre(f, indice.get())) img->indice = std::move(indice);
  std::fclose(f);
  return img->indice.get();
}

// Whether the index holds the rows of blocks above `filas`: those not yet
// indexed are indexed from `f` (another reader extending it meanwhile is
// waited for); false when the scan is damaged before.
bool Indexa(Imagen* img, jpeg_indice::Indice* indice, int filas, std::FILE* f) {
  if (indice->Indexadas(filas)) return true;
  std::lock_guard<std::mutex> l(img->cerrojo_indice);
  return jpeg_indice::Extiende(f, indice, filas);
}

// Rows of blocks the background indexing takes at a time, the lock on the
// index released between them so a zone's read waits for at most one step
// (some 3 ms for 16 rows of a 10,000-pixel-wide colour image).
constexpr int kFilasPorPaso = 16;

// Starts, once, a thread that indexes the JPEG's scan on to its end from its
// own handle of the file, a step at a time: the overview is on the screen, and
// the finer zones a zoom asks for next then cost their decode alone. A failed
// open or a damaged scan just ends it (the zones then index or decode as
// before).
void IndexaDetras(Imagen* img) {
  std::call_once(img->indice_detras, [img] {
    jpeg_indice::Indice* indice = IndiceDe(img);
    if (indice == nullptr || indice->Indexadas(indice->Filas())) return;
    img->indexador = std::thread([img, indice] {
      std::FILE* f = std::fopen(img->fichero.c_str(), "rb");
      if (f == nullptr) return;
      std::setvbuf(f, nullptr, _IONBF, 0);
      for (int filas = kFilasPorPaso; !img->parar_indice.load(std::memory_order_relaxed); filas += kFilasPorPaso) {
        const int hasta = std::min(filas, indice->Filas());
        if (!Indexa(img, indice, hasta, f) || hasta == indice->Filas()) break;
      }
      std::fclose(f);
    });
  });
}

// A zone of whole rows starting in the image's first two rows of blocks (the
// index would start it at the first anyway) is decoded from the file's start
// as fast as from the index, whose building reads its rows once more: a whole
// image read once (a conversion, a first look at full size) costs one pass,
// not two.
bool DesdeArribaEntera(const Imagen* img, int left, int right, int top) {
  return top < 32 && left == 0 && right == img->ancho;
}

// The zone sampled from the overview (`m` in the overview's pixels).
void DeLaVista(const Imagen* img, const Muestreo& m, int bpp, uint8_t* salida, int bytes_fila) {
  const size_t fila = static_cast<size_t>(img->ancho_vista) * static_cast<size_t>(bpp);
  size_t siguiente = 0;
  while (siguiente < m.ys.size()) {
    const int y = m.ys[siguiente];
    CopiaFila(img->vista.data() + fila * static_cast<size_t>(y), 0, y, m, bpp, salida, bytes_fila, siguiente);
  }
}

Formato Firma(std::FILE* f, bool* conocida) {
  unsigned char b[8] = {};
  const size_t n = std::fread(b, 1, sizeof b, f);
  std::rewind(f);
  *conocida = true;
  if (n == 8 && png_sig_cmp(b, 0, 8) == 0) return Formato::kPng;
  if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return Formato::kJpeg;
  *conocida = false;
  return Formato::kPng;
}

// Decodes the JPEG zone's rows `m` from a handle of the file of its own into
// `salida` (rows `bytes_fila` bytes apart); false with the text in `texto`.
// With the scan's index the zone is decoded from its own stretches of its own
// rows of blocks, with one more row above and below and the margins on each
// side: chroma is smoothed across rows and columns, so the zone's edge pixels
// then come out as in a decode of the whole image.
bool DecodificaJpegFilas(Imagen* img, const Muestreo& m, int escala, int left, int bpp, jpeg_indice::Indice* indice,
                         uint8_t* salida, int bytes_fila, std::string* texto) {
  std::FILE* f = std::fopen(img->fichero.c_str(), "rb");
  if (f == nullptr) {
    *texto = "Cannot open the file " + img->fichero;
    return false;
  }
  // The index reads a stretch of each row, and indexes in blocks of its own:
  // unbuffered, no more than those bytes.
  if (indice != nullptr) std::setvbuf(f, nullptr, _IONBF, 0);
  // Chroma is smoothed across neighbouring samples, so a block more is
  // decoded on each side: the pixels at the zone's edges then come out as
  // in a decode of the whole image.
  const int ancho_escalado = (img->ancho + escala - 1) / escala;
  int x0 = std::max(0, left / escala - kMargenJpeg);
  int x1 = std::min(ancho_escalado, m.xs.back() + 1 + kMargenJpeg);
  ErrorJpeg e{};
  FuenteJpeg fuente;
  fuente.f = f;
  const Muestreo* filas = &m;
  Muestreo desde_indice;
  std::vector<uint8_t> trozo;
  if (indice != nullptr) {
    // The rows of blocks and the stretches of them that hold the zone and
    // its margins, with a row more above and below.
    const int por_fila = indice->alto_mcu / escala;
    const int a = std::max(0, m.ys.front() / por_fila - 1);
    const int b = std::min(indice->Filas() - 1, m.ys.back() / por_fila + 1);
    // Each row of stretches is led by a flat unit of blocks, also on the
    // image's left edge; the crop then starts just past it, where the
    // library takes the first column for an edge (no neighbour to smooth
    // chroma with), as a decode of the whole image does. Where the crop is
    // not reliable the whole rows are taken, with no unit to lead them.
    const int tramo = indice->mcus_tramo * indice->ancho_mcu;
    const bool recorta = (img->recortes_fiables >> std::countr_zero(static_cast<unsigned>(escala))) & 1u;
    const int t0 = recorta ? x0 * escala / tramo : 0;
    const int t1 = recorta ? std::min(indice->tramos, (x1 * escala + tramo - 1) / tramo) : indice->tramos;
    // A flat unit may lack the codes for its steps: the whole rows then.
    // A scan damaged above the zone's last row: from the top, as the
    // library decodes it.
    jpeg_indice::Desplazamiento d;
    if (Indexa(img, indice, b + 1, f) && (jpeg_indice::Extrae(f, *indice, a, b, t0, t1, &trozo, &d) ||
                                          jpeg_indice::Extrae(f, *indice, a, b, 0, indice->tramos, &trozo, &d))) {
      desde_indice = m;
      for (int& y : desde_indice.ys) y += d.filas / escala;
      for (int& x : desde_indice.xs) x += d.columnas / escala;
      x0 += d.columnas / escala;
      x1 += d.columnas / escala;
      filas = &desde_indice;
      fuente.f = nullptr;
      fuente.datos = trozo.data();
      fuente.largo = trozo.size();
    } else {
      std::rewind(f);  // indexing or extracting moved it; the decode reads from the start
    }
  }
  std::vector<uint8_t> memoria;
  const bool ok = DecodificaJpeg(&fuente, filas, escala, x0, x1, bpp, salida, bytes_fila, &e, &memoria);
  std::fclose(f);
  if (!ok) *texto = e.texto;
  return ok;
}

// What each band of a zone decoded in two at least spans: rows of blocks
// and image pixels. Below that, the row of blocks each band decodes more
// above and below and the thread's start cost more than the second thread
// saves: a zone of a million pixels decodes in a few milliseconds.
constexpr int kFilasBanda = 16;
constexpr long long kPixelesBanda = 1 << 20;

// A large zone read from the scan's index (a tile of a reduced level) is
// decoded as two bands of its rows at once, the lower on a thread of its own: each band is decoded as a zone
// (with its row of blocks above and below), so the pixels are those of one
// decode, and a zoom's new tiles take about half as long on two cores. When
// no thread can be started the bands are decoded one after the other.
bool DecodificaJpegZona(Imagen* img, const Muestreo& m, int escala, int left, int bpp, jpeg_indice::Indice* indice,
                        uint8_t* salida, int bytes_fila, std::string* texto) {
  const int por_fila = indice != nullptr ? std::max(1, indice->alto_mcu / escala) : 1;
  const long long pixeles = static_cast<long long>(m.xs.back() - m.xs.front() + 1) * escala *
                            static_cast<long long>(m.ys.back() - m.ys.front() + 1) * escala;
  if (indice == nullptr || (m.ys.back() - m.ys.front()) / por_fila + 1 < 2 * kFilasBanda ||
      pixeles < 2 * kPixelesBanda)
    return DecodificaJpegFilas(img, m, escala, left, bpp, indice, salida, bytes_fila, texto);
  // Split where a row of blocks begins: the two bands then share only the
  // rows of blocks each decodes beyond its own.
  size_t mitad = m.ys.size() / 2;
  while (mitad + 1 < m.ys.size() && m.ys[mitad] / por_fila == m.ys[mitad - 1] / por_fila) ++mitad;
  Muestreo arriba, abajo;
  arriba.xs = abajo.xs = m.xs;
  arriba.seguido = abajo.seguido = m.seguido;
  arriba.ys.assign(m.ys.begin(), m.ys.begin() + static_cast<long>(mitad));
  abajo.ys.assign(m.ys.begin() + static_cast<long>(mitad), m.ys.end());
  uint8_t* salida_abajo = salida + static_cast<long long>(bytes_fila) * static_cast<long long>(mitad);
  bool ok_abajo = false;
  std::string texto_abajo;
  const auto decodifica_abajo = [&] {
    try {
      ok_abajo = DecodificaJpegFilas(img, abajo, escala, left, bpp, indice, salida_abajo, bytes_fila, &texto_abajo);
    } catch (...) {
      texto_abajo = "Out of memory";
    }
  };
  std::thread hilo;
  try {
    hilo = std::thread(decodifica_abajo);
  } catch (const std::system_error&) {
    // No thread to be had: the lower band follows the upper on this one.
  }
  bool ok = false;
  try {
    ok = DecodificaJpegFilas(img, arriba, escala, left, bpp, indice, salida, bytes_fila, texto);
  } catch (...) {
    *texto = "Out of memory";
  }
  if (hilo.joinable()) hilo.join();
  else decodifica_abajo();
  if (ok && !ok_abajo) *texto = texto_abajo;
  return ok && ok_abajo;
}

// Decodes the zone from the file into the request; false with the text in
// `error`. JPEG zones: DecodificaJpegZona.
bool DecodificaZona(Imagen* img, const Muestreo& m, int escala, int left, int bpp, jpeg_indice::Indice* indice,
                    TPeticionZonaPlugIn* peticion, TTextoPlugIn* error) {
  ++g_decodificaciones;
  bool ok = false;
  std::string texto;
  if (img->formato == Formato::kPng) {
    std::FILE* f = std::fopen(img->fichero.c_str(), "rb");
    if (f == nullptr) {
      Texto(error, "Cannot open the file " + img->fichero);
      return false;
    }
    std::vector<uint8_t> memoria;
    std::vector<png_bytep> filas;
    ErrorPng e{};
    ok = DecodificaPng(f, &m, bpp, peticion->pixels, peticion->bytes_fila, &e, &memoria, &filas);
    texto = e.texto;
    std::fclose(f);
  } else {
    ok = DecodificaJpegZona(img, m, escala, left, bpp, indice, peticion->pixels, peticion->bytes_fila, &texto);
  }
  if (!ok) Texto(error, texto);
  return ok;
}

int Zona(TRasterPlugIn* raster, int left, int right, int top, int bottom, int* pw, int* ph,
         TPeticionZonaPlugIn* peticion, TTextoPlugIn* error) {
  Imagen* img = raster ? static_cast<Imagen*>(raster->propio) : nullptr;
  if (img == nullptr || peticion == nullptr || pw == nullptr || ph == nullptr) {
    Texto(error, "The image is not open");
    return TARVO_ZONA_ERROR;
  }
  const long long pedido_w = static_cast<long long>(right) - left, pedido_h = static_cast<long long>(bottom) - top;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (right > img->ancho) right = img->ancho;
  if (bottom > img->alto) bottom = img->alto;
  const int zw = right - left, zh = bottom - top;
  if (zw < 1 || zh < 1) return TARVO_ZONA_SIN_DATOS;
  // A zone reaching past the image is cut at its border and delivered at the
  // reduction asked for the whole zone: an edge tile is no finer than its
  // neighbours (whose reduction may come from the overview), and never
  // enlarged beyond the zone's own pixels.
  int w = *pw, h = *ph;
  if (w >= 1 && pedido_w > zw) w = std::max(1, static_cast<int>(w * static_cast<long long>(zw) / pedido_w));
  if (h >= 1 && pedido_h > zh) h = std::max(1, static_cast<int>(h * static_cast<long long>(zh) / pedido_h));
  if (w < 1 || w > zw) w = zw;
  if (h < 1 || h > zh) h = zh;
  peticion->ancho = w;
  peticion->alto = -h;
  peticion->bits = img->bits;
  peticion->num_colores = img->paleta.empty() ? 0 : 256;
  peticion->paleta = img->paleta.empty() ? nullptr : img->paleta.data();
  peticion->CrearImagen(peticion);
  if (peticion->pixels == nullptr) {
    Texto(error, "The program could not make an image of that size");
    return TARVO_ZONA_ERROR;
  }
  const int bpp = img->bits / 8;
  const ClaveZona clave{left, right, top, bottom, w, h};
  const int escala = img->formato == Formato::kJpeg ? EscalaJpeg(zw, zh, w, h) : 1;
  const Muestreo m = Muestrea(left, right, top, bottom, w, h, escala);
  if (img->guarda && escala == kEscalaVista && Vista(img)) {
    DeLaVista(img, m, bpp, peticion->pixels, peticion->bytes_fila);
    if (img->formato == Formato::kJpeg) IndexaDetras(img);
  } else if (!img->guarda || !Recupera(img, clave, bpp, peticion)) {
    jpeg_indice::Indice* indice =
        img->guarda && img->formato == Formato::kJpeg && !DesdeArribaEntera(img, left, right, top) ? IndiceDe(img)
                                                                                                    : nullptr;
    if (!DecodificaZona(img, m, escala, left, bpp, indice, peticion, error)) return TARVO_ZONA_ERROR;
    if (img->guarda) Guarda(img, clave, bpp, peticion);
  }
  *pw = w;
  *ph = h;
  return TARVO_ZONA_OK;
}

}  // namespace

extern "C" {

TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Version(void) { return TARVO_PLUGIN_VERSION; }

TARVO_PLUGIN_EXPORT const char* TarvoPlugIn_VersionStr(void) { return "PNG and JPEG maps 1.0"; }

TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Init(int32_t* valor) {
  if (valor) *valor = 0;
  return 1;
}

TARVO_PLUGIN_EXPORT const char* TarvoPlugIn_GetTipoArchivos(void) {
  return "1001|PNG image|png|1001|JPEG image|jpg|1001|JPEG image|jpeg";
}

TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Abre_Raster(const char* fichero, TRasterPlugIn* raster, TTextoPlugIn* error) {
  if (fichero == nullptr || raster == nullptr || raster->size < static_cast<int32_t>(sizeof(TRasterPlugIn))) {
    Texto(error, "Bad call");
    return 0;
  }
  try {
    std::FILE* f = std::fopen(fichero, "rb");
    if (f == nullptr) {
      Texto(error, std::string("Cannot open the file ") + fichero);
      return 0;
    }
    Imagen* img = new Imagen();
    img->fichero = fichero;
    bool conocida = false;
    img->formato = Firma(f, &conocida);
    bool ok = false;
    std::string texto = "Not a PNG or JPEG image";
    if (conocida && img->formato == Formato::kPng) {
      ErrorPng e{};
      ok = CabeceraPng(f, img, &e);
      texto = e.texto;
    } else if (conocida) {
      ErrorJpeg e{};
      FuenteJpeg fuente;
      fuente.f = f;
      ok = CabeceraJpeg(&fuente, img, &e);
      texto = e.texto;
    }
    std::fclose(f);
    if (ok && (img->ancho < 1 || img->alto < 1)) {
      ok = false;
      texto = "The image has no pixels";
    }
    if (!ok) {
      delete img;
      Texto(error, texto);
      return 0;
    }
    raster->ancho = img->ancho;
    raster->alto = -img->alto;  // zone rows count from the top
    raster->bits_pixel = img->bits;
    raster->pequena = static_cast<long long>(img->ancho) * img->alto <= kPixelesEnteros && img->ancho <= kLadoEntero &&
                      img->alto <= kLadoEntero;
    img->guarda = !raster->pequena;
    raster->propio = img;
    // Each zone reads the file on its own: calls may overlap. A large image
    // is shown through the tile cache, its tiles read by reader threads, so
    // the map draws while they load; tiles are large because every zone is
    // decoded from the top of the file, and those on the image's edges stop
    // at the edge (cut border).
    if (raster->opciones)
      Texto(raster->opciones, raster->pequena ? "concurrent=1"
                                              : "concurrent=2\ncache_it=1\ncache_dx=512\ncache_dy=512\n"
                                                "cache_multithread=1\ncutsburder=1");
    return 1;
  } catch (...) {
    Texto(error, "Out of memory");
    return 0;
  }
}

TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Abre_Zona(TRasterPlugIn* raster, int32_t left, int32_t right, int32_t top,
                                                  int32_t bottom, int32_t* width, int32_t* height,
                                                  TPeticionZonaPlugIn* peticion, TTextoPlugIn* error,
                                                  TMonitorProcessPlugIn*) {
  try {
    return Zona(raster, left, right, top, bottom, width, height, peticion, error);
  } catch (...) {
    Texto(error, "Out of memory");
    return TARVO_ZONA_ERROR;
  }
}

TARVO_PLUGIN_EXPORT int32_t TarvoPlugIn_Abre_Jpeg_Memoria(const uint8_t* datos, uint64_t largo,
                                                          TPeticionZonaPlugIn* peticion, TTextoPlugIn* error) {
  if (datos == nullptr || peticion == nullptr) {
    Texto(error, "Bad call");
    return TARVO_ZONA_ERROR;
  }
  try {
    FuenteJpeg fuente;
    fuente.datos = datos;
    fuente.largo = static_cast<unsigned long>(largo);
    Imagen img;
    ErrorJpeg e{};
    if (!CabeceraJpeg(&fuente, &img, &e)) {
      Texto(error, e.texto);
      return TARVO_ZONA_ERROR;
    }
    peticion->ancho = img.ancho;
    peticion->alto = -img.alto;
    peticion->bits = img.bits;
    peticion->num_colores = 0;
    peticion->paleta = nullptr;
    peticion->CrearImagen(peticion);
    if (peticion->pixels == nullptr) {
      Texto(error, "The program could not make an image of that size");
      return TARVO_ZONA_ERROR;
    }
    const Muestreo m = Muestrea(0, img.ancho, 0, img.alto, img.ancho, img.alto, 1);
    std::vector<uint8_t> memoria;
    if (!DecodificaJpeg(&fuente, &m, 1, 0, img.ancho, img.bits / 8, peticion->pixels, peticion->bytes_fila, &e,
                        &memoria)) {
      Texto(error, e.texto);
      return TARVO_ZONA_ERROR;
    }
    return TARVO_ZONA_OK;
  } catch (...) {
    Texto(error, "Out of memory");
    return TARVO_ZONA_ERROR;
  }
}

// Not of the plug-in interface: the decodes of image files so far, for tests.
TARVO_PLUGIN_EXPORT int64_t TarvoPlugIn_Decodificaciones(void) { return g_decodificaciones.load(); }

TARVO_PLUGIN_EXPORT void TarvoPlugIn_Cierra_Raster(TRasterPlugIn* raster) {
  if (raster == nullptr) return;
  delete static_cast<Imagen*>(raster->propio);
  raster->propio = nullptr;
}

}  // extern "C"
